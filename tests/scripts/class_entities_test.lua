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

  -- A statement goes to the first rule that matches it among those that can
  -- match what it begins with: a keyword (struct, typedef) still lets the rules
  -- of any statement have a declaration that begins with it, a mark ($, #, ;,
  -- the block bytes) or a "~" goes to its own rules, and under private or
  -- protected access only the rules that count there apply.
  { "statements_become_the_entities_of_the_rule_that_matches_first", function ()
      local kinds = {
        [classFunction] = "function", [classVariable] = "variable", [classArray] = "array",
        [classClass] = "class", [classVerbatim] = "verbatim", [classCode] = "code", [classDefine] = "define",
        [classEnumerate] = "enum", [classTypedef] = "typedef", [classModule] = "module",
        [classNamespace] = "namespace",
      }
      -- the entities of a container in order, then its type aliases
      local function entities (c)
        local list = {}
        for i = 1, c.n do
          local e = c[i]
          local text = (kinds[getmetatable(e)] or "?") .. " " .. (rawget(e, "lname") or rawget(e, "name") or "")
          if e.typedefs then
            text = text .. " { " .. entities(e) .. " }"
          end
          list[i] = text
        end
        for i = 1, c.typedefs.ombix_n do
          table.insert(list, "alias " .. c.typedefs[i].utype)
        end
        return table.concat(list, ", ")
      end
      local cases = {
        { "struct Sr1* make1 (); union Un1* pick1 (); class Cl1* any1 (); enum En1 which1 (); struct Sb1 { };",
          "function make1, function pick1, function any1, function which1, class Sb1 {  }" },
        { "typedef struct { int x1; } Pt1; typedef struct Tg1 { int y1; } *Tp1; typedef int Count1;",
          "class Pt1 { variable x1 }, class Tg1 { variable y1 }, alias Tp1, alias Count1" },
        { "$#include \"a1.h\"\n#define Size1 3\n;\1 x1 = 1 \2\3 int c1; \4",
          "verbatim , define Size1, code , verbatim " },
        { "class Kp1 { private : int hidden1 (); typedef int Kt1; public: ~Kp1 (); int shown1; " ..
          "protected: int also1 (); $// kept\n };",
          "class Kp1 { function delete, variable shown1, verbatim , alias Kt1 }" },
        { "static int count1; const char* name1 (); unsigned long total1 (int n); int rows1[3];",
          "variable count1, function name1, function total1, array rows1" },
        { "namespace Ns1 { int f1 (); } module Md1 { int g1; } enum Ec1 { Red1, Blue1 };",
          "namespace Ns1 { function f1 }, module Md1 { variable g1 }, enum Ec1, alias Ec1" },
      }
      for _, c in ipairs(cases) do
        T.eq(entities(typed(c[1])), c[2], c[1])
      end
    end },

  { "variables_and_arrays_answer_isvariable", function ()
      local m = typed("module vm { int v; int a[2]; int f(); }")[1]
      assert(m[1]:isvariable() and m[2]:isvariable() and not m[3]:isvariable())
      T.eq(tostring(m:hasvar()), "1")
    end },
}
