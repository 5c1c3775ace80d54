-- Exact text of array accessors and registrations.
package.path = "./?.lua;" .. package.path
local T = require "ombixtest"
local C = require "classtext"

-- The index checks; a read (get function) is kept inside the array in every
-- build, and its end is where an iteration stops.
local function checks (dim, read)
  local range
  if read then
    range = {
      " if (ombix_index<0 || ombix_index>=" .. dim .. ")",
      " return ombix_arrayend(ombix_S,ombix_index," .. dim .. ");",
    }
  else
    range = {
      "#ifndef OMBIX_RELEASE",
      " if (ombix_index<0 || ombix_index>=" .. dim .. ")",
      ' ombix_error(ombix_S,"array indexing out of range.",NULL);',
      "#endif",
    }
  end
  local lines = {
    "#ifndef OMBIX_RELEASE",
    " {",
    " ombix_Error ombix_err;",
    " if (!ombix_isnumber(ombix_S,2,0,&ombix_err))",
    ' ombix_error(ombix_S,"#vinvalid type in array indexing.",&ombix_err);',
    " }",
    "#endif",
    " ombix_index = ombix_toindex(ombix_S,2);",
  }
  for _, l in ipairs(range) do table.insert(lines, l) end
  return lines
end

local function join (...)
  local all = {}
  for _, list in ipairs(arg) do
    for _, l in ipairs(list) do table.insert(all, l) end
  end
  return C.lines(all)
end

-- The object of a member array of C, which the runtime takes from the array's
-- table in the first argument: Lua code can call the accessor itself with
-- anything, or with a table it made, or after the object was deleted.
local function proxy (name)
  return {
    "  C* self = (C*)  ombix_toarrayobject(ombix_S,1,\"C\");",
    "#ifndef OMBIX_RELEASE",
    " if (!self) ombix_error(ombix_S,\"invalid 'self' in accessing array '" .. name .. "'\",NULL);",
    "#endif",
  }
end

T.cases {
  { "global_int_array_worked_example", function ()
      local text = C.binding("int a[10];\n")
      T.eq(C.func(text, "ombix_get_pkg_a"), join(
        { "/* get function: a */", "static int ombix_get_pkg_a(lua_State* ombix_S)", "{", " int ombix_index;" },
        checks(10, true),
        { " ombix_pushinteger(ombix_S,(long long)a[ombix_index]);", " return 1;", "}", "" }))
      -- the new value is checked as a variable's is: a number an int holds, which
      -- the check gives to the store
      T.eq(C.func(text, "ombix_set_pkg_a"), join(
        { "/* set function: a */", "static int ombix_set_pkg_a(lua_State* ombix_S)", "{", " int ombix_index;" },
        checks(10),
        { "#ifndef OMBIX_RELEASE",
          " long long ombix_arg3;",
          " {",
          " ombix_Error ombix_err;",
          ' if (!ombix_checkinteger(ombix_S,3,"int",OMBIX_RANGE(int),&ombix_err,&ombix_arg3))',
          ' ombix_error(ombix_S,"#vinvalid type in array assignment.",&ombix_err);',
          " }",
          "#endif",
          "  a[ombix_index] = ((int)  OMBIX_CHECKED(ombix_arg3,ombix_tointeger(ombix_S,3,OMBIX_RANGE(int),0)));",
          " return 0;", "}", "" }))
      T.eq(C.registrations(text), ' ombix_array(ombix_S,"a",ombix_get_pkg_a,ombix_set_pkg_a,10);\n')
    end },

  { "member_array_reaches_object_through_proxy", function ()
      local text = C.binding("struct C { double w[3]; };\n")
      T.eq(C.func(text, "ombix_get_pkg_C_w"), join(
        { "/* get function: w of class  C */", "static int ombix_get_pkg_C_w(lua_State* ombix_S)", "{",
          " int ombix_index;" },
        proxy("w"), checks(3, true),
        { " ombix_pushnumber(ombix_S,(lua_Number)self->w[ombix_index]);", " return 1;", "}", "" }))
      assert(T.has(C.func(text, "ombix_set_pkg_C_w"),
                   " if (!ombix_checknumber(ombix_S,3,&ombix_err,&ombix_arg3))\n" ..
                   ' ombix_error(ombix_S,"#vinvalid type in array assignment.",&ombix_err);\n' ..
                   " }\n#endif\n" ..
                   "  self->w[ombix_index] = ((double)  OMBIX_CHECKED(ombix_arg3,ombix_tonumber(ombix_S,3,0)));\n"))
    end },

  -- Elements held by value are copied from the new value, which must be an
  -- object of the element type in every build.
  { "object_element_setter_checks_value", function ()
      local text = C.binding("struct C { Point pts[3]; };\n")
      T.eq(C.func(text, "ombix_set_pkg_C_pts"), join(
        { "/* set function: pts of class  C */", "static int ombix_set_pkg_C_pts(lua_State* ombix_S)", "{",
          " int ombix_index;" },
        proxy("pts"), checks(3),
        { "#ifndef OMBIX_RELEASE",
          " void* ombix_arg3;",
          " {",
          " ombix_Error ombix_err;",
          ' if (!ombix_checkobject(ombix_S,3,"Point",&ombix_err,&ombix_arg3))',
          ' ombix_error(ombix_S,"#vinvalid type in array assignment.",&ombix_err);',
          " }",
          "#endif",
          ' if (!OMBIX_CHECKED(ombix_arg3,ombix_toobject(ombix_S,3,"Point",0)))',
          " {",
          ' ombix_Error ombix_nil = {3,0,"Point"};',
          ' ombix_error(ombix_S,"#vinvalid type in array assignment.",&ombix_nil);',
          " }",
          " OMBIX_TRY {",
          '  self->pts[ombix_index] = *((Point*)  OMBIX_CHECKED(ombix_arg3,ombix_toobject(ombix_S,3,"Point",0)));',
          " return 0;",
          " } OMBIX_CATCH(ombix_S)",
          "}", "" }))
      -- an element is part of the object: it keeps it alive, and goes with it
      assert(T.has(C.func(text, "ombix_get_pkg_C_pts"),
                   ' ombix_pushmember(ombix_S,(void*)&self->pts[ombix_index],"Point",1);\n'))
    end },

  { "array_variants", function ()
      -- package text, accessor, line that must be in it
      local cases = {
        { "struct C { static int s[4]; };", "ombix_get_pkg_C_s", " ombix_pushinteger(ombix_S,(long long)C::s[ombix_index]);" },
        { "struct C { static int s[4]; };", "ombix_set_pkg_C_s",
          "  C::s[ombix_index] = ((int)  OMBIX_CHECKED(ombix_arg3,ombix_tointeger(ombix_S,3,OMBIX_RANGE(int),0)));" },
        { "struct Outer { struct Inner { int v[2]; }; };", "ombix_get_pkg_Outer_Inner_v",
          ' Outer::Inner* self = (Outer::Inner*)  ombix_toarrayobject(ombix_S,1,"Outer::Inner");' },
        { "struct Outer { struct Inner { static int s[2]; }; };", "ombix_get_pkg_Outer_Inner_s",
          " ombix_pushinteger(ombix_S,(long long)Outer::Inner::s[ombix_index]);" },
        { "char* names[5];", "ombix_set_pkg_names", "  names[ombix_index] = ((char*)  OMBIX_CHECKED(ombix_arg3,ombix_tostring(ombix_S,3,0)));" },
        { "char* names[5];", "ombix_get_pkg_names", " ombix_pushstring(ombix_S,(const char*)names[ombix_index]);" },
        { "int m[MAX];", "ombix_get_pkg_m", " if (ombix_index<0 || ombix_index>=MAX)" },
        { "Point* refs[2];", "ombix_get_pkg_refs", ' ombix_pushusertype(ombix_S,(void*)refs[ombix_index],"Point");' },
        { "Point* refs[2];", "ombix_set_pkg_refs", '  refs[ombix_index] = ((Point*)  OMBIX_CHECKED(ombix_arg3,ombix_toobject(ombix_S,3,"Point",0)));' },
        { "Point pts[2];", "ombix_get_pkg_pts", ' ombix_pushusertype(ombix_S,(void*)&pts[ombix_index],"Point");' },
        { "module geo { int a[2]@alias; }", "ombix_get_pkg_geo_alias", " ombix_pushinteger(ombix_S,(long long)a[ombix_index]);" },
        { "namespace ns { int t[2]; }", "ombix_get_pkg_ns_t", " ombix_pushinteger(ombix_S,(long long)ns::t[ombix_index]);" },
      }
      for _, c in ipairs(cases) do
        local text = C.binding(c[1] .. "\n")
        assert(T.has(C.func(text, c[2]), c[3] .. "\n"), c[1] .. ":\n" .. text)
      end
      local static = C.func(C.binding("struct C { static int s[4]; };\n"), "ombix_get_pkg_C_s")
      assert(not T.has(static, "self"), "a static member array reaches no object")
    end },

  { "constant_array_registers_without_setter", function ()
      local text = C.binding("const int ca[2];\nmodule m { int b[3]@bee; }\n")
      assert(not T.has(text, "ombix_set_pkg_ca"))
      T.eq(C.registrations(text), C.lines {
        ' ombix_array(ombix_S,"ca",ombix_get_pkg_ca,NULL,2);',
        ' ombix_module(ombix_S,"m",1);',
        ' ombix_beginmodule(ombix_S,"m");',
        ' ombix_array(ombix_S,"bee",ombix_get_pkg_m_bee,ombix_set_pkg_m_bee,3);',
        ' ombix_endmodule(ombix_S);',
      })
    end },

  { "char_array_is_a_string_variable", function ()
      local text = C.binding("char name[5];\n")
      assert(T.has(C.registrations(text), ' ombix_variable(ombix_S,"name",ombix_get_name,ombix_set_name);'))
    end },

  { "unsupported_arrays_are_user_errors", function ()
      local cases = {
        { "int grid[2][3];", "unsupported array 'int grid[2][3]': only one dimension can be bound" },
        { "lua_Function handlers[2];", "unsupported type 'lua_Function' of array 'handlers'" },
        { "int* ptrs[2];", "invalid parameter: cannot return an array of values" },
      }
      for _, c in ipairs(cases) do
        local _, err = C.failure(c[1] .. "\n")
        T.eq(err, "pkg.pkg:1: error: " .. c[2] .. "\n    " .. c[1] .. "\n", c[1])
      end
    end },
}
