-- Function entities: constructors and destructors, wrapper names, the type pass and
-- the collectors that results returned by value need.
local T = require "ombixtest"

local function fresh ()
  classContainer.curr = nil
  local p = _Package(_Container { name = "pkg", code = "" })
  push(p)
  return p
end

local function raises (f, msg)
  local ok, err = pcall(f)
  assert(not ok, "no error, wanted " .. msg)
  T.eq((string.gsub(err, "^[^#]-:%d+: ", "")), msg, "error")
end

T.cases {
  { "constructor_and_destructor_take_fixed_names", function ()
      local p = fresh()
      Class("Vec", "", "{ Vec (double x); ~Vec (); double len () const; }")
      pop()
      local class = p[1]
      local new, delete, len = class[1], class[2], class[3]
      T.eq(new.name, "new")
      T.eq(new.lname, "new")
      T.eq(new.type, "Vec")
      T.eq(new.ptr, "*")
      T.eq(new.cname, "ombix_pkg_Vec_new00")
      T.eq(delete.name, "delete")
      T.eq(delete.cname, "ombix_pkg_Vec_delete00")
      assert(class._delete, "a destructor marks its class")
      T.eq(len.const, "const")
      T.eq(len.cname, "ombix_pkg_Vec_len00")
    end },

  { "class_without_destructor_is_not_marked", function ()
      local p = fresh()
      Class("Bag", "", "{ Bag (); int size (); }")
      pop()
      assert(not p[1]._delete)
    end },

  { "const_capture_other_than_const_is_refused", function ()
      fresh()
      raises(function () Function("int f", "()", "cnst") end, "#invalid 'const' specification")
      raises(function () Function("int g", "()", "con") end, "#invalid 'const' specification")
    end },

  { "type_pass_resolves_results_and_parameters", function ()
      local p = fresh()
      Typedef("unsigned int uint")
      local f = Function("const Vec make", "(uint n, const _cstring name)", "")
      pop()
      p:decltype()
      T.eq(f.type, "const Vec")
      T.eq(f.mod, "")
      T.eq(f.args[1].type, "uint")
      T.eq(f.args[2].type, "const char*")
      T.eq(_usertype.Vec, "Vec")
    end },

  { "results_by_value_need_a_collector", function ()
      local p = fresh()
      Namespace("geo", "{ struct Vec { }; }")
      Function("const Vec copy", "(const Vec& v)", "")
      Function("Vec* find", "(int i)", "")
      Function("Vec& at", "(int i)", "")
      Function("int count", "(Vec v[3])", "")
      Function("void reset", "()", "")
      pop()
      p:decltype()
      local t = {}
      push(p)
      local copy = p[2]:requirecollection(t)
      T.eq(t.Vec, "ombix_collect_Vec")
      assert(copy, "a result by value enters its type")
      assert(not p[3]:requirecollection(t), "pointer result")
      assert(not p[4]:requirecollection(t), "reference result")
      assert(p[5]:requirecollection({}), "an array parameter of objects by value")
      assert(not p[6]:requirecollection(t), "no result")
      pop()
      local ns = {}
      push(p)
      local origin = Function("geo::Vec origin", "()", "")
      origin:decltype()
      origin:requirecollection(ns)
      pop()
      T.eq(ns["geo::Vec"], "ombix_collect_geo_Vec")
    end },
}
