-- Exact registration text of modules, namespaces and classes.
package.path = "./?.lua;" .. package.path
local T = require "ombixtest"
local C = require "classtext"

-- The registration of a class: in C++ with its collector, the generated one
-- when given, else the one ombix_collector picks at compile time, and each of
-- its public bases with the conversions of a pointer to it and back; in C with
-- its first base only. bases is a name (empty: none) or a list.
local function cclass (lname, ctype, bases, collector, ccollector)
  if type(bases) ~= "table" then
    bases = bases ~= "" and { bases } or {}
  end
  local head = ' ombix_cclass(ombix_S,"' .. lname .. '","' .. ctype .. '","' .. (bases[1] or "") .. '",'
  local links = ""
  for _, b in ipairs(bases) do
    local pair = "<" .. ctype .. "," .. b .. ">"
    links = links .. ' ombix_base(ombix_S,"' .. ctype .. '","' .. b .. '",ombix_upcast' .. pair ..
            ",ombix_downcast" .. pair .. ");\n"
  end
  return '#ifdef __cplusplus\n' .. head .. (collector or "ombix_collector<" .. ctype .. ">()") .. ');\n' ..
         links .. '#else\n' .. head .. (ccollector or "NULL") .. ');\n#endif'
end

T.cases {
  { "module_holding_class_registers_nested_blocks", function ()
      local text = C.binding("module geo { struct Vec { Vec(); ~Vec(); double len() const; }; }\n")
      T.eq(C.registrations(text), C.lines {
        ' ombix_module(ombix_S,"geo",0);',
        ' ombix_beginmodule(ombix_S,"geo");',
        '#ifdef __cplusplus',
        ' ombix_cclass(ombix_S,"Vec","Vec","",ombix_collect_Vec);',
        '#else',
        ' ombix_cclass(ombix_S,"Vec","Vec","",NULL);',
        '#endif',
        ' ombix_beginmodule(ombix_S,"Vec");',
        ' ombix_function(ombix_S,"new",ombix_pkg_geo_Vec_new00);',
        ' ombix_function(ombix_S,"delete",ombix_pkg_geo_Vec_delete00);',
        ' ombix_function(ombix_S,"len",ombix_pkg_geo_Vec_len00);',
        ' ombix_endmodule(ombix_S);',
        ' ombix_endmodule(ombix_S);',
      })
      assert(T.has(text, ' ombix_usertype(ombix_S,"Vec");\n'))
      T.eq(T.section(text, "static int ombix_collect_Vec (lua_State* ombix_S)", "}"), table.concat({
        "static int ombix_collect_Vec (lua_State* ombix_S)",
        "{",
        " Vec* self = (Vec*) ombix_tousertype(ombix_S,1,0);",
        " OMBIX_TRY {",
        " delete self;",
        " return 0;",
        " } OMBIX_CATCH(ombix_S)",
        "}" }, "\n"))
    end },

  { "class_header_line_per_declaration_form", function ()
      local cases = {
        { "struct Vec@Vector { Vec(); };", cclass("Vector", "Vec", ""), "ombix_pkg_Vector_new00" },
        { "struct Base { }; struct Derived : public Base { };", cclass("Derived", "Derived", "Base") },
        { "struct A { }; struct B { }; struct D : public A, public B { };", cclass("D", "D", { "A", "B" }) },
        -- only public bases count; a class's bases are private unless said, in a header bound whole
        { "struct A { }; struct B { }; struct C { }; struct D : public A, protected B, private C { };",
          cclass("D", "D", "A") },
        { "struct A { }; struct B { }; class D : private A, virtual public B { };", cclass("D", "D", "B") },
        { "struct A { }; struct B { }; struct D : A, B { };", cclass("D", "D", { "A", "B" }) },
        { "struct Outer { struct Inner { }; };",
          cclass("Outer", "Outer", "") .. '\n ombix_beginmodule(ombix_S,"Outer");\n' ..
          cclass("Inner", "Outer::Inner", "") .. '\n ombix_beginmodule(ombix_S,"Inner");\n' ..
          ' ombix_endmodule(ombix_S);\n ombix_endmodule(ombix_S);' },
        { "typedef struct tag { int x; } Point;", cclass("Point", "Point", "") },
        { "union U { int i; double d; };", cclass("U", "U", "") },
        { "typedef union { int i; } W;", cclass("W", "W", "") },
        { "class Fwd; struct Fwd { int f(); };",
          cclass("Fwd", "Fwd", "") .. '\n ombix_beginmodule(ombix_S,"Fwd");\n' ..
          ' ombix_endmodule(ombix_S);\n' .. cclass("Fwd", "Fwd", "") },
        { "struct Plain { }; Plain make();", cclass("Plain", "Plain", "", "ombix_collect_Plain") },
        { "struct Elem { }; struct Holder { Elem items[4]; };", cclass("Elem", "Elem", "", "ombix_collect_Elem") },
      }
      for _, c in ipairs(cases) do
        local text = C.binding(c[1] .. "\n")
        assert(T.has(C.registrations(text), c[2] .. "\n"), c[1] .. ":\n" .. C.registrations(text))
        if c[3] then
          assert(T.has(text, "static int " .. c[3] .. "(lua_State* ombix_S)"), c[1])
        end
      end
    end },

  -- a C binding (a .c file) keeps a class's first base only: it says so
  { "several_bases_in_a_c_binding_are_reported", function ()
      local pkg = "struct A { };\nstruct B { };\nstruct D : public A, public B { };\n"
      local _, err = C.binding(pkg)
      T.eq(err, "pkg.pkg:3: warning: class 'D' has several public bases: a C binding keeps the first one ('A') only\n")
      local dir = T.scratch()
      T.writeall(dir .. "/pkg.pkg", pkg)
      local _, cxxerr, status = T.run({ "-o", "out.cpp", "pkg.pkg" }, nil, dir)
      assert(status == 0)
      T.eq(cxxerr, "")
    end },

  -- in a header bound whole, a class's bases are private unless it says
  -- otherwise, as in C++; a struct's are public
  { "bases_of_a_header_bound_whole_follow_cpp_access", function ()
      local dir = T.scratch()
      T.writeall(dir .. "/h.h", "struct A { };\nstruct B { };\nclass C : A, public B { };\nstruct S : A { };\n")
      T.writeall(dir .. "/pkg.pkg", "$include \"h.h\"\n")
      local _, err, status = T.run({ "-o", "out.cpp", "pkg.pkg" }, nil, dir)
      assert(status == 0, err)
      local reg = C.registrations(T.readall(dir .. "/out.cpp"))
      -- each has its implicit constructor, whose objects C releases with free
      assert(T.has(reg, cclass("C", "C", "B", nil, "ombix_free_collect") .. "\n"), reg)
      assert(T.has(reg, cclass("S", "S", "A", nil, "ombix_free_collect") .. "\n"), reg)
    end },

  { "forward_declared_class_registers_its_type_once", function ()
      local text = C.binding("class Fwd;\nvoid use(Fwd* f);\nstruct Fwd { };\n")
      local _, n = string.gsub(text, ' ombix_usertype%(ombix_S,"Fwd"%);', "")
      assert(n == 1, text)
    end },

  { "module_flag_says_whether_it_holds_variables", function ()
      local cases = {
        { "module m { int v; }", ' ombix_module(ombix_S,"m",1);' },
        { "module m { int a[3]; }", ' ombix_module(ombix_S,"m",1);' },
        { "module m { int f(); }", ' ombix_module(ombix_S,"m",0);' },
        { "module m { module inner { int v; } }", ' ombix_module(ombix_S,"m",0);\n' ..
          ' ombix_beginmodule(ombix_S,"m");\n ombix_module(ombix_S,"inner",1);' },
        { "namespace ns { int count; }", ' ombix_module(ombix_S,"ns",1);\n' ..
          ' ombix_beginmodule(ombix_S,"ns");\n ombix_variable(ombix_S,"count",ombix_get_ns_count,ombix_set_ns_count);' },
      }
      for _, c in ipairs(cases) do
        local reg = C.registrations(C.binding(c[1] .. "\n"))
        assert(T.has(reg, c[2] .. "\n"), c[1] .. ":\n" .. reg)
      end
      local text = C.binding("namespace ns { int count; }\n")
      assert(T.has(text, " ombix_pushinteger(ombix_S,(long long)ns::count);\n"))
    end },

  -- an empty declaration (as after a namespace's brace in real headers) is legal
  { "semicolon_after_module_and_namespace_is_an_empty_declaration", function ()
      local text = C.binding("module m { } ;\nnamespace n { int f (); };\n;\n")
      assert(T.has(text, ' ombix_beginmodule(ombix_S,"m");') and T.has(text, "n::f("), text)
    end },

  -- A class declared in a namespace: one full type, found by its short name in
  -- the namespace, constructors by the name as written, no "::" in C names.
  { "namespace_class_has_one_qualified_type", function ()
      local text = C.binding([[
namespace geo {
  struct Vec { Vec(); ~Vec(); int x; static int n; Vec* twin(); };
  Vec* origin();
}
geo::Vec* lookup(int i);
]])
      local _, n = string.gsub(text, " ombix_usertype%(ombix_S,\"[^\"]*Vec\"%);", "")
      assert(n == 1 and T.has(text, ' ombix_usertype(ombix_S,"geo::Vec");'), text)
      assert(T.has(C.registrations(text),
        '#ifdef __cplusplus\n ombix_cclass(ombix_S,"Vec","geo::Vec","",ombix_collect_geo_Vec);\n'))
      assert(T.has(text, "  geo::Vec* ombix_ret = (geo::Vec*)  new geo::Vec();\n"))
      assert(T.has(text, ' ombix_function(ombix_S,"delete",ombix_pkg_geo_Vec_delete00);'))
      assert(T.has(text, ' ombix_pushusertype(ombix_S,(void*)ombix_ret,"geo::Vec");'))
      assert(T.has(text, "  geo::Vec* ombix_ret = (geo::Vec*)  self->twin();\n"))
      assert(T.has(text, "  geo::Vec* ombix_ret = (geo::Vec*)  geo::origin();\n"))
      assert(T.has(text, "  geo::Vec* self = (geo::Vec*)  ombix_toobject(ombix_S,1,\"geo::Vec\",0);\n"))
      assert(T.has(text, " ombix_pushinteger(ombix_S,(long long)geo::Vec::n);\n"))
      for _, name in ipairs(C.funcnames(text)) do
        assert(string.find(name, "^[_%a][_%w]*$"), "not a C identifier: " .. name)
      end
    end },

  { "namespace_class_accessors_are_unique", function ()
      local text = C.binding([[
namespace a { namespace in { struct C { int x; }; } }
namespace b { namespace in { struct C { int x; }; } }
struct C { int x; };
]])
      local seen = {}
      for _, name in ipairs(C.funcnames(text)) do
        assert(not seen[name], "defined twice: " .. name)
        seen[name] = true
      end
      assert(seen.ombix_get_a_in_C_in_x and seen.ombix_set_b_in_C_in_x and seen.ombix_get_C_C_x, text)
    end },
}
