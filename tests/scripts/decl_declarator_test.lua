-- Declarators: splitting and normalising (fields before the type pass), the errors,
-- the type pass, namespace qualification and the generated-name counter.
local T = require "ombixtest"

local function fresh ()
  classContainer.curr = nil
  local p = _Package(_Container { name = "pkg", code = "" })
  push(p)
  return p
end

-- The declarator as the package reader leaves it (pseudo-types for char*, void*, ...).
local function preprocessed (s)
  local p = _Package(_Container { name = "pre", code = "\n" .. s })
  p:preprocess()
  return (string.gsub(p.code, "^%s*(.-)%s*$", "%1"))
end

local function declare (s, kind)
  return Declaration(preprocessed(s), kind, kind == "var")
end

local function raises (f, msg)
  local ok, err = pcall(f)
  assert(not ok, "no error, wanted " .. msg)
  -- the message without the position of the raising script line
  T.eq((string.gsub(err, "^[^#]-:%d+: ", "")), msg, "error")
end

local GEN = "<generated>"

-- declarator, kind, mod, type, ptr, name, dim, def, ret
local declarators = {
  { "int a = 5", "var", "", "int", "", "a", "", "5", "" },
  { "unsigned int", "var", "unsigned", "int", "", GEN, "", "", "" },
  { "const char* name", "var", "const", "char*", "", "name", "", "", "" },
  { "void* data", "var", "", "void*", "", "data", "", "", "" },
  { "lua_State* L", "var", "", "lua_State*", "", "L", "", "", "" },
  { "Foo*", "var", "", "Foo", "*", GEN, "", "", "" },
  { "const Foo& r", "var", "const", "Foo", "&", "r", "", "", "" },
  { "int* n", "var", "", "int", "", "n", "", "", "*" },
  { "int& n", "var", "", "int", "", "n", "", "", "&" },
  { "Foo*& p", "var", "", "Foo", "*", "p", "", "", "&" },
  { "Foo** p", "var", "", "Foo", "*", "p", "", "", "*" },
  { "int*& p", "var", "", "int", "", "p", "", "", "*" },
  { "double a[n*2]", "var", "", "double", "", "a", "n*2", "", "" },
  { "Foo* a[n]", "var", "", "Foo", "*", "a", "n", "", "" },
  { "int a [10]", "var", "", "int", "", "a", "10", "", "" },
  { "int [4]", "var", "", "int", "", GEN, "4", "", "" },
  { "x", "var", "", "x", "", GEN, "", "", "" },
  { "void", "var", "", "void", "", "", "", "", "" },
  { "", "var", "", "void", "", "", "", "", "" },
  { "static int f", "func", "static", "int", "", "f", "", "", "" },
  { "Foo", "func", "", "", "", "Foo", "", "", "" },
  { "const Foo& get", "func", "const", "Foo", "&", "get", "", "", "" },
}

local fields = { "mod", "type", "ptr", "name", "dim", "def", "ret" }

T.cases {
  { "declarators_split_into_fields", function ()
      fresh()
      for _, row in ipairs(declarators) do
        local before = _varnumber
        local d = declare(row[1], row[2])
        assert(d.kind == row[2], row[1] .. ": kind " .. tostring(d.kind))
        for i, f in ipairs(fields) do
          local want = row[i + 2]
          if want == GEN then
            want = "ombix_var_" .. (before + 1)
          end
          T.eq(d[f], want, row[1] .. ": " .. f)
        end
      end
    end },

  { "lua_name_after_at_sign", function ()
      fresh()
      local d = declare("unsigned long x@count", "var")
      T.eq(d.name, "x")
      T.eq(d.lname, "count")
      T.eq(d.mod, "unsigned")
      T.eq(d.type, "long")
    end },

  { "detached_dimension_gives_the_same_record", function ()
      fresh()
      local a, b = declare("char buf [10]", "var"), declare("char buf[10]", "var")
      for _, f in ipairs { "mod", "type", "ptr", "name", "dim", "lname" } do
        T.eq(a[f], b[f], f)
      end
      T.eq(a.lname, "buf")
    end },

  { "invalid_declarators_raise_user_errors", function ()
      fresh()
      raises(function () declare("int* a[3]", "var") end,
             "#invalid parameter: cannot return an array of values")
      raises(function () declare("Foo** make", "func") end,
             "#invalid function return type: Foo** make")
      raises(function () declare("Foo*& make", "func") end,
             "#invalid function return type: Foo*& make")
      -- the result would be a pointer pushed as a number
      raises(function () declare("int* make", "func") end,
             "#invalid function return type: int* make (a pointer to a basic type cannot be returned)")
      raises(function () declare("lua_Function f[3]", "var") end,
             "#invalid parameter: arrays of lua_Function or lua_State* are not supported")
      raises(function () declare("lua_State* s[2]", "var") end,
             "#invalid parameter: arrays of lua_Function or lua_State* are not supported")
    end },

  { "basic_results_by_reference_and_strings_are_not_pointers", function ()
      fresh()
      local r = declare("int& count", "func")
      T.eq(r.type, "int")
      T.eq(r.ptr, "")
      T.eq(r.ret, "&")
      local s = declare("const char* title", "func")
      T.eq(s.type, "char*")
      T.eq(s.ret, "")
    end },

  { "type_pass_moves_const_and_registers_unknown_types", function ()
      fresh()
      local s = declare("const char* name", "var")
      s:decltype()
      T.eq(s.type, "const char*")
      T.eq(s.mod, "")
      local u = declare("const unsigned int x", "var")
      u:decltype()
      T.eq(u.type, "const int")
      T.eq(u.mod, "unsigned")
      _usertype.Handle = nil
      local h = declare("Handle* h", "var")
      h:decltype()
      T.eq(h.type, "Handle")
      T.eq(_usertype.Handle, "Handle")
    end },

  { "typedef_known_when_parsed_names_the_type", function ()
      fresh()
      Typedef("unsigned int uint")
      -- a lone known type is a type, not a name
      local d = declare("uint", "var")
      T.eq(d.type, "uint")
      T.eq(d.name, "ombix_var_" .. _varnumber)
      -- a name that is a known type goes into the type
      local e = declare("unsigned uint", "var")
      T.eq(e.type, "uint")
      T.eq(e.mod, "unsigned")
    end },

  { "parameters_are_not_qualified_in_namespaces", function ()
      local p = fresh()
      Namespace("ns", "{ int v; void f (int a); void g (); void h (double a [3]); }")
      pop()
      local ns = p[1]
      T.eq(ns[1].name, "ns::v")
      T.eq(ns[2].name, "ns::f")
      T.eq(ns[2].args[1].name, "a")
      T.eq(ns[3].args[1].type, "void")
      T.eq(ns[3].args[1].name, "")
      T.eq(ns[4].args[1].name, "a")
      T.eq(ns[4].args[1].dim, "3")
    end },

  { "generated_names_share_one_counter", function ()
      fresh()
      local n = _varnumber
      local a = declare("int", "var")
      local b = declare("double [4]", "var")
      local c = declare("Foo*", "var")
      T.eq(a.name, "ombix_var_" .. (n + 1))
      T.eq(b.name, "ombix_var_" .. (n + 2))
      T.eq(c.name, "ombix_var_" .. (n + 3))
    end },
}
