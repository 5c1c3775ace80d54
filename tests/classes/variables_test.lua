-- Exact text of variable accessors and registrations, and the variable errors.
package.path = "./?.lua;" .. package.path
local T = require "ombixtest"
local C = require "classtext"

T.cases {
  { "global_int_worked_example", function ()
      local text, err = C.binding("int x;\n")
      T.eq(C.func(text, "ombix_get_x"), C.lines {
        "/* get function: x */",
        "static int ombix_get_x(lua_State* ombix_S)",
        "{",
        " ombix_pushinteger(ombix_S,(long long)x);",
        " return 1;",
        "}",
        "",
      })
      T.eq(C.func(text, "ombix_set_x"), C.lines {
        "/* set function: x */",
        "static int ombix_set_x(lua_State* ombix_S)",
        "{",
        "#ifndef OMBIX_RELEASE",
        " ombix_Error ombix_err;",
        " long long ombix_arg2;",
        ' if (!ombix_checkinteger(ombix_S,2,"int",OMBIX_RANGE(int),&ombix_err,&ombix_arg2))',
        ' ombix_error(ombix_S,"#vinvalid type in variable assignment.",&ombix_err);',
        "#endif",
        "  x = ((int)  OMBIX_CHECKED(ombix_arg2,ombix_tointeger(ombix_S,2,OMBIX_RANGE(int),0)));",
        " return 0;",
        "}",
        "",
      })
      T.eq(C.registrations(text), ' ombix_variable(ombix_S,"x",ombix_get_x,ombix_set_x);\n')
      T.eq(err, "pkg.pkg:1: warning: Mapping variable to global may degrade performance\n")
    end },

  { "global_variable_warning_is_given_once", function ()
      local cases = {
        { "int a;\nint b;\nint c[2];\n", 1 },
        { "module m { int a; }\nstruct K { int b; };\nnamespace n { int c; }\n", 0 },
        { "module m { int a; }\nint b;\nint c;\n", 1 },
      }
      for _, c in ipairs(cases) do
        local _, err = C.binding(c[1])
        local _, n = string.gsub(err, "Mapping variable to global", "")
        assert(n == c[2], c[1] .. err)
      end
    end },

  -- A member's accessors come in pairs: the one the class events run, given
  -- the object's address (its value at 3, where the newindex event has it), and
  -- Lua's, which reads and checks the object first.
  { "member_of_class_reads_through_self", function ()
      local text = C.binding("struct C { Point* pp; };\n")
      T.eq(C.func(text, "ombix_getself_C_C_pp_ptr"), C.lines {
        "/* get function: pp of class  C, for its object */",
        "static int ombix_getself_C_C_pp_ptr(lua_State* ombix_S, void* ombix_self)",
        "{",
        "  C* self = (C*) ombix_self;",
        ' ombix_pushusertype(ombix_S,(void*)self->pp,"Point");',
        " return 1;",
        "}",
        "",
      })
      T.eq(C.func(text, "ombix_get_C_C_pp_ptr"), C.lines {
        "/* get function: pp of class  C */",
        "static int ombix_get_C_C_pp_ptr(lua_State* ombix_S)",
        "{",
        "  C* self = (C*)  ombix_toobject(ombix_S,1,\"C\",0);",
        "#ifndef OMBIX_RELEASE",
        " if (!self) ombix_error(ombix_S,\"invalid 'self' in accessing variable 'pp'\",NULL);",
        "#endif",
        " return ombix_getself_C_C_pp_ptr(ombix_S,self);",
        "}",
        "",
      })
      T.eq(C.func(text, "ombix_setself_C_C_pp_ptr"), C.lines {
        "/* set function: pp of class  C, for its object */",
        "static int ombix_setself_C_C_pp_ptr(lua_State* ombix_S, void* ombix_self)",
        "{",
        "  C* self = (C*) ombix_self;",
        "#ifndef OMBIX_RELEASE",
        " ombix_Error ombix_err;",
        " void* ombix_arg3;",
        ' if (!ombix_checkself(ombix_S,3,"Point",&ombix_err,&ombix_arg3))',
        ' ombix_error(ombix_S,"#vinvalid type in variable assignment.",&ombix_err);',
        "#endif",
        "  self->pp = ((Point*)  OMBIX_CHECKED(ombix_arg3,ombix_toobject(ombix_S,3,\"Point\",0)));",
        " return 0;",
        "}",
        "",
      })
      T.eq(C.func(text, "ombix_set_C_C_pp_ptr"), C.lines {
        "/* set function: pp of class  C */",
        "static int ombix_set_C_C_pp_ptr(lua_State* ombix_S)",
        "{",
        "  C* self = (C*)  ombix_toobject(ombix_S,1,\"C\",0);",
        "#ifndef OMBIX_RELEASE",
        " if (!self) ombix_error(ombix_S,\"invalid 'self' in accessing variable 'pp'\",NULL);",
        "#endif",
        " ombix_assignmentlayout(ombix_S);",
        " return ombix_setself_C_C_pp_ptr(ombix_S,self);",
        "}",
        "",
      })
      assert(T.has(C.registrations(text), ' ombix_beginmodule(ombix_S,"C");\n' ..
                   ' ombix_member(ombix_S,"pp","C",ombix_get_C_C_pp_ptr,ombix_set_C_C_pp_ptr,' ..
                   'ombix_getself_C_C_pp_ptr,ombix_setself_C_C_pp_ptr);\n'), text)
    end },

  -- An object held by value is copied from the Lua value; nil must raise the
  -- assignment error rather than be copied through a null pointer.
  { "object_member_setter_refuses_nil", function ()
      local text = C.binding("struct C { Point p; };\n")
      T.eq(C.func(text, "ombix_setself_C_C_p"), C.lines {
        "/* set function: p of class  C, for its object */",
        "static int ombix_setself_C_C_p(lua_State* ombix_S, void* ombix_self)",
        "{",
        "  C* self = (C*) ombix_self;",
        "#ifndef OMBIX_RELEASE",
        " ombix_Error ombix_err;",
        " void* ombix_arg3;",
        ' if (!ombix_checkobject(ombix_S,3,"Point",&ombix_err,&ombix_arg3))',
        ' ombix_error(ombix_S,"#vinvalid type in variable assignment.",&ombix_err);',
        "#endif",
        " if (!OMBIX_CHECKED(ombix_arg3,ombix_toobject(ombix_S,3,\"Point\",0)))",
        " {",
        ' ombix_Error ombix_nil = {3,0,"Point"};',
        ' ombix_error(ombix_S,"#vinvalid type in variable assignment.",&ombix_nil);',
        " }",
        " OMBIX_TRY {",
        "  self->p = *((Point*)  OMBIX_CHECKED(ombix_arg3,ombix_toobject(ombix_S,3,\"Point\",0)));",
        " return 0;",
        " } OMBIX_CATCH(ombix_S)",
        "}",
        "",
      })
      assert(T.has(text, ' ombix_pushmember(ombix_S,(void*)&self->p,"Point",1);'))
    end },

  -- A text too long for the array is cut and the array stays terminated; nil
  -- stores the empty text.
  { "char_array_setter_terminates", function ()
      local text = C.binding("char s[32];\nstruct K { unsigned char tag[4]; };\n")
      T.eq(C.func(text, "ombix_set_s"), C.lines {
        "/* set function: s */",
        "static int ombix_set_s(lua_State* ombix_S)",
        "{",
        "#ifndef OMBIX_RELEASE",
        " ombix_Error ombix_err;",
        " if (!ombix_isstring(ombix_S,2,0,&ombix_err))",
        ' ombix_error(ombix_S,"#vinvalid type in variable assignment.",&ombix_err);',
        "#endif",
        " if (!lua_isstring(ombix_S,2)) s[0] = 0;",
        " else",
        " strncpy(s,ombix_tostring(ombix_S,2,0),32-1);",
        " s[32-1] = 0;",
        " return 0;",
        "}",
        "",
      })
      assert(T.has(text, " ombix_pushstring(ombix_S,(const char*)s);\n"))
      assert(T.has(C.func(text, "ombix_setself_K_K_unsigned_tag"),
                   " strncpy((char*)self->tag,ombix_tostring(ombix_S,3,0),4-1);\n"), text)
      assert(T.has(text, "static int ombix_set_K_K_unsigned_tag(lua_State* ombix_S)"))
    end },

  { "accessor_names_and_value_expressions", function ()
      -- package text, accessor name, line that must be in that accessor
      local cases = {
        { "const int k;", "ombix_get_k", " ombix_pushinteger(ombix_S,(long long)k);" },
        { "const char s[8];", "ombix_get_s", " ombix_pushstring(ombix_S,(const char*)s);" },
        { "char* name;", "ombix_set_name", "  name = ((char*)  OMBIX_CHECKED(ombix_arg2,ombix_tostring(ombix_S,2,0)));" },
        { "void* data;", "ombix_set_data", "  data = ((void*)  ombix_touserdata(ombix_S,2,0));" },
        { "bool on;", "ombix_set_on", "  on = ((bool)  OMBIX_CHECKED(ombix_arg2,ombix_toboolean(ombix_S,2,0)));" },
        { "enum Color { RED }; Color c;", "ombix_set_c",
          "  c = ((Color)  OMBIX_CHECKED(ombix_arg2,ombix_tointeger(ombix_S,2,ombix_enum_Color,0)));" },
        { "struct C { static unsigned int n; };", "ombix_set_C_C_unsigned_n",
          "  C::n = ((unsigned int)  OMBIX_CHECKED(ombix_arg2,ombix_tounsigned(ombix_S,2,OMBIX_RANGE(unsigned int),0)));" },
        { "struct Outer { struct Inner { int x; static int n; }; };", "ombix_get_Inner_Inner_x",
          "  Outer::Inner* self = (Outer::Inner*)  ombix_toobject(ombix_S,1,\"Outer::Inner\",0);" },
        { "struct Outer { struct Inner { static int n; }; };", "ombix_get_Inner_Inner_n",
          " ombix_pushinteger(ombix_S,(long long)Outer::Inner::n);" },
        { "module M { struct C { int x; }; }", "ombix_getself_C_M_x", " ombix_pushinteger(ombix_S,(long long)self->x);" },
        { "module M { unsigned int u; }", "ombix_get_M_unsigned_u",
          " ombix_pushunsigned(ombix_S,(unsigned long long)u);" },
        { "namespace N { int x; }", "ombix_get_N_x", " ombix_pushinteger(ombix_S,(long long)N::x);" },
        { "struct C { Point& r; };", "ombix_setself_C_C_r_ref",
          "  self->r = *((Point*)  OMBIX_CHECKED(ombix_arg3,ombix_toobject(ombix_S,3,\"Point\",0)));" },
        { "int& count;", "ombix_set_count",
          "  count = ((int)  OMBIX_CHECKED(ombix_arg2,ombix_tointeger(ombix_S,2,OMBIX_RANGE(int),0)));" },
      }
      for _, c in ipairs(cases) do
        local text = C.binding(c[1] .. "\n")
        assert(T.has(C.func(text, c[2]), c[3] .. "\n"), c[1] .. ":\n" .. text)
      end
    end },

  { "constant_types_get_no_setter", function ()
      local cases = {
        { "const int k;", ' ombix_variable(ombix_S,"k",ombix_get_k,NULL);' },
        { "const char s[8];", ' ombix_variable(ombix_S,"s",ombix_get_s,NULL);' },
        { "struct C { const Point origin; };",
          ' ombix_member(ombix_S,"origin","C",ombix_get_C_C_origin,NULL,ombix_getself_C_C_origin,NULL);' },
        { "int x@y;", ' ombix_variable(ombix_S,"y",ombix_get_x,ombix_set_x);' },
      }
      for _, c in ipairs(cases) do
        local text = C.binding(c[1] .. "\n")
        assert(T.has(C.registrations(text), c[2] .. "\n"), c[1] .. ":\n" .. text)
        if string.find(c[1], "const") then
          assert(not string.find(text, "static int ombix_set_", 1, true), c[1])
        end
      end
    end },

  -- What has no accessor form that compiles is refused with the statement shown.
  { "unsupported_variables_are_user_errors", function ()
      local cases = {
        -- statement, message, statement as the report shows it
        { "int* p;", "unsupported type 'int*' of variable 'p'" },
        { "char** names;", "unsupported type 'char**' of variable 'names'", "char* * names;" },
        { "struct Foo {\n  Foo** pp;\n};", "unsupported type 'Foo**' of variable 'pp'", "Foo** pp;" },
        { "lua_State* L;", "unsupported type 'lua_State*' of variable 'L'", "lua_State*  L;" },
        { "lua_Function f;", "unsupported type 'lua_Function' of variable 'f'" },
        { "void v;", "unsupported type 'void' of variable 'v'" },
      }
      for _, c in ipairs(cases) do
        local _, err = C.failure("int ok;\n" .. c[1] .. "\nint later;\n")
        local line = string.find(c[1], "\n", 1, true) and 3 or 2
        T.eq(err, "pkg.pkg:" .. line .. ": error: " .. c[2] .. "\n    " .. (c[3] or c[1]) .. "\n", c[1])
      end
    end },

  -- Members of nested classes are named after the plain class name; a second
  -- nested class of that name takes its full type, so no name is written twice.
  { "nested_classes_of_one_name_get_distinct_accessors", function ()
      local text = C.binding("struct A { struct Inner { int x; }; };\nstruct B { struct Inner { int x; }; };\n")
      assert(T.has(text, "\nstatic int ombix_get_Inner_Inner_x(lua_State* ombix_S)\n"), text)
      assert(T.has(text, "\nstatic int ombix_get_B_Inner_Inner_x(lua_State* ombix_S)\n"), text)
      assert(T.has(text, "\nstatic int ombix_set_B_Inner_Inner_x(lua_State* ombix_S)\n"), text)
      assert(T.has(text, ' ombix_member(ombix_S,"x","B::Inner",ombix_get_B_Inner_Inner_x,ombix_set_B_Inner_Inner_x,' ..
                         'ombix_getself_B_Inner_Inner_x,ombix_setself_B_Inner_Inner_x);'), text)
      local _, count = string.gsub(text, "static int ombix_get_Inner_Inner_x", "")
      assert(count == 1, "written twice")
    end },

  -- several declarators share the type but not the pointer; initialisers,
  -- brace initialisers and bit fields go
  { "several_names_in_one_declaration", function ()
      local text = C.binding("struct Q { };\n" ..
                             "struct P { float x, z[2]; Q q, *y; int a = 3, b{4}; unsigned f : 2, g : 3; };\n")
      local members = {}
      for l in string.gfind(C.registrations(text), "( ombix_[am][re][rm][^\n]*)") do table.insert(members, l) end
      local function member (name, suffix)
        local get, set = "ombix_get_P_P_" .. name .. (suffix or ""), "ombix_set_P_P_" .. name .. (suffix or "")
        return ' ombix_member(ombix_S,"' .. name .. '","P",' .. get .. "," .. set .. "," ..
               string.gsub(get, "_get_", "_getself_") .. "," .. string.gsub(set, "_set_", "_setself_") .. ");"
      end
      T.eq(table.concat(members, "\n"), table.concat({
        member("x"),
        ' ombix_array(ombix_S,"z",ombix_get_pkg_P_z,ombix_set_pkg_P_z,2);',
        member("q"), member("y", "_ptr"), member("a"), member("b"), member("f"), member("g"),
      }, "\n"))
    end },
}
