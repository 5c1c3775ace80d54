-- Unit tests of the class, operator and variable entities: the names and
-- types they settle on while parsing and in the type pass.
local T = require "ombixtest"

-- Parses a package text into a fresh package and runs the type pass.
local function typed (text)
  classContainer.curr = nil
  local p = _Package(_Container { name = "pkg", code = text })
  push(p)
  p:parse(text)
  pop()
  p:decltype()
  return p
end

T.cases {
  -- A class in a namespace keeps its written name: its type gets the path
  -- once, and the namespace finds it by the short name.
  { "namespace_class_type_found_by_short_name", function ()
      local p = typed("namespace geo { struct Area { Area(); ~Area(); Area* self(); }; Area* make(); }")
      local ns = p[1]
      local class = ns[1]
      T.eq(class.name, "Area")
      T.eq(class.lname, "Area")
      T.eq(class.type, "geo::Area")
      assert(_usertype["geo::Area"] and not _usertype["Area"] and not _usertype["geo::geo::Area"])
      T.eq(ns.usertypes.Area, "geo::Area")
      T.eq(class[1].name, "new")
      T.eq(class[1].type, "geo::Area")
      assert(class._delete, "~Area is the destructor")
      T.eq(class[3].type, "geo::Area")
      T.eq(ns[2].type, "geo::Area")
      T.eq(ns[2].name, "geo::make")
    end },

  { "nested_scopes_qualify_class_types", function ()
      -- package text, path of indices to the class, expected type
      local cases = {
        { "struct Outer1 { struct Inner { }; };", { 1, 1 }, "Outer1::Inner" },
        { "namespace a { namespace b { struct Deep { }; } }", { 1, 1, 1 }, "a::b::Deep" },
        { "namespace n1 { struct Out { struct In { }; }; }", { 1, 1, 1 }, "n1::Out::In" },
        { "module m1 { struct Modular { }; }", { 1, 1 }, "Modular" },
        { "class Fwd1; struct Fwd1 { };", { 2 }, "Fwd1" },
      }
      for _, c in ipairs(cases) do
        local e = typed(c[1])
        for _, i in ipairs(c[2]) do e = e[i] end
        T.eq(e.type, c[3], c[1])
        T.eq(e.ctype, "const " .. c[3], c[1])
      end
    end },

  { "base_clause_resolves_in_scope", function ()
      local p = typed("namespace shapes1 { struct Base { }; struct Derived : public Base { }; }")
      T.eq(p[1][2].btype, "shapes1::Base")
      T.eq(typed("struct Lone { };")[1].btype, "")
    end },

  -- float& operator[] makes the write function first, then the read function.
  { "indexing_operator_entities", function ()
      local cases = {
        { "float& operator[] (int i);", { { "&[]", ".seti", 2 }, { "[]", ".geti", 1 } } },
        { "float& operator[] (int i) const;", { { "[]", ".geti", 1 } } },
        { "float operator[] (int i);", { { "[]", ".geti", 1 } } },
        { "Op1 operator+ (const Op1& o) const;", { { "+", ".add", 1 } } },
      }
      for _, c in ipairs(cases) do
        local class = typed("struct Op1 { " .. c[1] .. " };")[1]
        T.eq(tostring(class.n), tostring(table.getn(c[2])), c[1])
        for i, want in ipairs(c[2]) do
          local op = class[i]
          assert(getmetatable(op) == classOperator, c[1])
          T.eq(op.kind, want[1], c[1])
          T.eq(op.lname, want[2], c[1])
          T.eq(op.name, "operator" .. want[1], c[1])
          T.eq(tostring(op.args.n), tostring(want[3]), c[1])
          T.eq(op.cname, "ombix_pkg_Op1_operator_" .. string.sub(want[2], 2) .. "00", c[1])
        end
      end
      local write = typed("struct Op2 { Op2& operator[] (int i); };")[1][1]
      T.eq(write.args[2].name, "ombix_value")
      T.eq(write.args[2].type, "Op2")
      T.eq(write.args[2].ptr, "")
    end },

  { "operator_overloads_number_per_key", function ()
      local class = typed("struct Op3 { Op3 operator+ (int k); Op3 operator+ (const Op3& o); bool operator< (const Op3& o); };")[1]
      T.eq(class[1].cname, "ombix_pkg_Op3_operator_add00")
      T.eq(class[2].cname, "ombix_pkg_Op3_operator_add01")
      T.eq(class[3].cname, "ombix_pkg_Op3_operator_lt00")
    end },

  { "variables_and_arrays_answer_isvariable", function ()
      local m = typed("module vm { int v; int a[2]; int f(); }")[1]
      assert(m[1]:isvariable() and m[2]:isvariable() and not m[3]:isvariable())
      T.eq(tostring(m:hasvar()), "1")
    end },
}
