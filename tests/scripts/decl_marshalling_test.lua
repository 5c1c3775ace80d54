-- Marshalling text of parameters: checks, locals, array fill, write-back and release,
-- argument expressions, extra results, and the collectors arrays of objects need.
local T = require "ombixtest"

local function fresh ()
  classContainer.curr = nil
  _collect = {}
  local p = _Package(_Container { name = "pkg", code = "" })
  push(p)
  Enumerate("Color", "{ RED, GREEN }")
  return p
end

local function preprocessed (s)
  local p = _Package(_Container { name = "pre", code = "\n" .. s })
  p:preprocess()
  return (string.gsub(p.code, "^%s*(.-)%s*$", "%1"))
end

-- A parameter after the type pass.
local function param (s)
  local d = Declaration(preprocessed(s), "var", true)
  d:decltype()
  return d
end

local function captured (f)
  local path = os.tmpname()
  local saved = _OUTPUT
  _OUTPUT = assert(io.open(path, "w"))
  _cont = nil
  local r = f()
  flushoutput()
  _OUTPUT:close()
  _OUTPUT = saved
  local text = T.readall(path)
  os.remove(path)
  return text, r
end

local function lines (l)
  return table.concat(l, "\n") .. "\n"
end

-- parameter, stack index, C++ form, local line
local locals = {
  { "int a", 1, false, "  int a = ((int)  ombix_tointeger(ombix_S,1,OMBIX_RANGE(int),0));" },
  { "int b = 2", 2, false, "  int b = ((int)  ombix_tointeger(ombix_S,2,OMBIX_RANGE(int),2));" },
  { "unsigned int n", 1, false,
    "  unsigned int n = ((unsigned int)  ombix_tounsigned(ombix_S,1,OMBIX_RANGE(unsigned int),0));" },
  { "size_t z = 1", 2, false, "  size_t z = ((size_t)  ombix_tounsigned(ombix_S,2,OMBIX_RANGE(size_t),1));" },
  { "long long w", 1, false, "  long long w = ((long long)  ombix_tointeger(ombix_S,1,OMBIX_RANGE(long long),0));" },
  { "char c", 1, false, "  char c = ((char)  ombix_tointeger(ombix_S,1,OMBIX_RANGE(char),0));" },
  { "double x", 1, false, "  double x = ((double)  ombix_tonumber(ombix_S,1,0));" },
  { "const char* s", 1, false, "  const char* s = ((const char*)  ombix_tostring(ombix_S,1,0));" },
  { "void* d", 1, false, "  void* d = ((void*)  ombix_touserdata(ombix_S,1,0));" },
  { "bool f = true", 1, false, "  bool f = ((bool)  ombix_toboolean(ombix_S,1,true));" },
  { "Vec v", 1, false, "  Vec v = *((Vec*)  ombix_toobject(ombix_S,1,\"Vec\",0));" },
  { "Vec* p = NULL", 1, false, "  Vec* p = ((Vec*)  ombix_toobject(ombix_S,1,\"Vec\",NULL));" },
  { "const Vec& r", 1, false, "  const Vec* r = ((const Vec*)  ombix_toobject(ombix_S,1,\"const Vec\",0));" },
  { "Vec** out", 1, false, "  Vec* out = ((Vec*)  ombix_toobject(ombix_S,1,\"Vec\",0));" },
  { "int& k", 1, false, "  int k = ((int)  ombix_tointeger(ombix_S,1,OMBIX_RANGE(int),0));" },
  { "lua_State* L", 1, false, "  lua_State* L =  ombix_S;" },
  { "lua_Object o", 1, false, "  int o = ((int)  ombix_tovalue(ombix_S,1,0));" },
  { "lua_Function f", 1, false, "  int f = ((int)  ombix_tovalue(ombix_S,1,0));" },
  { "LUA_VALUE v", 1, false, "  LUA_VALUE v = ((int)  ombix_tovalue(ombix_S,1,0));" },
  { "Color c", 1, false, "  Color c = ((Color)  ombix_tointeger(ombix_S,1,ombix_enum_Color,0));" },
  { "double a[4]", 1, false, "  double a[4];" },
  -- a heap array's block is made after the checks (makearray)
  { "double a[n]", 1, false, "  double* a;" },
  { "Vec* a[n]", 1, false, "  Vec** a;" },
  { "const Vec a[n]", 1, false, "  Vec* a;" },
  -- a const element loses its const, a pointer to const keeps it
  { "const char* s[n]", 1, false, "  const char** s;" },
  { "const Vec* a[2]", 1, false, "  const Vec* a[2];" },
  -- a std::string is a view of the Lua string until the call
  { "const std::string& s", 2, false, "  ombix_String s =  ombix_tolstring(ombix_S,2);" },
  { "std::string s = \"x\"", 1, false, "  ombix_String s =  ombix_tolstring(ombix_S,1);" },
}

-- parameter, stack index, check expression in a wrapper
local checks = {
  { "int b = 2", 2, "ombix_isinteger(ombix_S,2,\"int\",OMBIX_RANGE(int),1,&ombix_err)" },
  { "unsigned char u", 1, "ombix_isinteger(ombix_S,1,\"unsigned char\",OMBIX_RANGE(unsigned char),0,&ombix_err)" },
  { "float x", 1, "ombix_isnumber(ombix_S,1,0,&ombix_err)" },
  { "const char* s", 1, "ombix_isstring(ombix_S,1,0,&ombix_err)" },
  { "bool f", 3, "ombix_isboolean(ombix_S,3,0,&ombix_err)" },
  { "void* d", 1, "ombix_isuserdata(ombix_S,1,0,&ombix_err)" },
  { "lua_Object o", 1, "ombix_isvalue(ombix_S,1,0,&ombix_err)" },
  { "lua_Function f", 1, "ombix_isfunction(ombix_S,1,0,&ombix_err)" },
  { "const Vec& r = NULL", 2, "ombix_isobject(ombix_S,2,\"const Vec\",1,&ombix_err)" },
  { "Color c", 1, "ombix_isinteger(ombix_S,1,\"Color\",ombix_enum_Color,0,&ombix_err)" },
  { "const std::string& s", 2, "ombix_islstring(ombix_S,2,0,&ombix_err)" },
  -- the table of an array is never optional
  { "double a[3] = 1", 1, "ombix_istable(ombix_S,1,0,&ombix_err)" },
  { "char s[8]", 1, "ombix_istable(ombix_S,1,0,&ombix_err)" },
}

T.cases {
  { "parameter_locals", function ()
      fresh()
      for _, row in ipairs(locals) do
        T.eq(captured(function () param(row[1]):declare(row[2], row[3]) end), row[4] .. "\n", row[1])
      end
    end },

  { "argument_checks", function ()
      fresh()
      -- a check is C text or its codepieces; either is written as one fragment
      local function written (check)
        return captured(function () outputcode(check) end)
      end
      for _, row in ipairs(checks) do
        T.eq(written(param(row[1]):outchecktype(row[2], false)), row[3] .. "\n", row[1])
      end
      -- a variable setter takes a char array as a string
      T.eq(written(param("char s[8]"):outchecktype(2, true)), "ombix_isstring(ombix_S,2,0,&ombix_err)\n")
    end },

  { "array_fill_checks_elements_and_reads_from_index_one", function ()
      fresh()
      T.eq(captured(function () param("double a[4]"):getarray(2) end), lines {
        " {",
        "#ifndef OMBIX_RELEASE",
        " if (!ombix_isnumberarray(ombix_S,2,4,0,&ombix_err))",
        " goto ombix_lerror;",
        " else",
        "#endif",
        " {",
        " int i;",
        " for(i=0; i<4;i++)",
        "  a[i] = ((double)  ombix_tofieldnumber(ombix_S,2,i+1,0));",
        " }",
        " }",
      })
      -- a heap array: its size and elements are checked first, then it is made and read
      T.eq(captured(function () param("double a[n]"):getarray(2) end), lines {
        "#ifndef OMBIX_RELEASE",
        " if (!ombix_isarraysize(ombix_S,2,(double)(n),&ombix_err) ||",
        " !ombix_isnumberarray(ombix_S,2,n,0,&ombix_err))",
        " goto ombix_lerror;",
        "#endif",
      })
      T.eq(captured(function () param("double a[n]"):makearray(2) end), lines {
        " a = (double*) ombix_newarray(ombix_S,(size_t)(n),sizeof(double),NULL);",
        " {",
        " int i;",
        " for(i=0; i<n;i++)",
        "  a[i] = ((double)  ombix_tofieldnumber(ombix_S,2,i+1,0));",
        " }",
      })
      T.eq(captured(function () param("double a[4]"):makearray(2) end), "")
      local v = captured(function () param("Vec v[3]"):getarray(3) end)
      assert(T.has(v, '\n if (!ombix_isobjectarray(ombix_S,3,"Vec",3,0,&ombix_err))\n'), v)
      assert(T.has(v, "\n  v[i] = *((Vec*)  ombix_tofieldobject(ombix_S,3,i+1,\"Vec\",0));\n"), v)
      -- the element check and reads use the parameter's own default
      local d = captured(function () param("double a[3] = 1"):getarray(1) end)
      assert(T.has(d, " if (!ombix_isnumberarray(ombix_S,1,3,1,&ombix_err))\n"), d)
      assert(T.has(d, "  a[i] = ((double)  ombix_tofieldnumber(ombix_S,1,i+1,1));\n"), d)
      T.eq(captured(function () param("int n"):getarray(1) end), "")
    end },

  { "array_write_back", function ()
      fresh()
      T.eq(captured(function () param("double a[n]"):setarray(2) end), lines {
        " {",
        " int i;",
        " for(i=0; i<n;i++)",
        " ombix_pushfieldnumber(ombix_S,2,i+1,(lua_Number) a[i]);",
        " }",
      })
      local v = param("Vec v[3]")
      assert(v:requirecollection(_collect))
      T.eq(captured(function () v:setarray(3) end), lines {
        " {",
        " int i;",
        " for(i=0; i<3;i++)",
        " {",
        "#ifdef __cplusplus",
        " void* ombix_obj = new Vec(v[i]);",
        " ombix_pushfieldusertype(ombix_S,3,i+1,ombix_clone(ombix_S,ombix_obj,ombix_collect_Vec),\"Vec\");",
        "#else",
        " void* ombix_obj = ombix_copy(ombix_S,(void*)& v[i],sizeof(Vec));",
        " ombix_pushfieldusertype(ombix_S,3,i+1,ombix_clone(ombix_S,ombix_obj,NULL),\"Vec\");",
        "#endif",
        " }",
        " }",
      })
      local p = captured(function () param("Vec* a[2]"):setarray(1) end)
      assert(T.has(p, '\n ombix_pushfieldusertype(ombix_S,1,i+1,(void*) a[i],"Vec");\n'), p)
      local b = captured(function () param("bool b[2]"):setarray(1) end)
      assert(T.has(b, "\n ombix_pushfieldboolean(ombix_S,1,i+1,(bool) b[i]);\n"), b)
      local o = captured(function () param("lua_Object o[2]"):setarray(1) end)
      assert(T.has(o, "\n ombix_pushfieldvalue(ombix_S,1,i+1,(int) o[i]);\n"), o)
      -- a const array is read, not written back
      T.eq(captured(function () param("const int c[3]"):setarray(1) end), "")
    end },

  -- the block goes with its userdata; objects copied into a C++ one are
  -- destroyed once the call is done
  { "heap_array_release", function ()
      fresh()
      T.eq(captured(function () param("Vec a[n]"):freearray() end), lines {
        "#ifdef __cplusplus",
        " ombix_releasearray(a);",
        "#endif",
      })
      for _, s in ipairs { "double a[n]", "Vec* a[n]", "double a[4]" } do
        T.eq(captured(function () param(s):freearray() end), "", s)
      end
    end },

  { "argument_expressions", function ()
      fresh()
      for _, row in ipairs {
        { "const Vec& r", "*r" }, { "int* n", "&n" }, { "Vec** out", "&out" },
        { "Vec*& p", "p" }, { "int& k", "k" }, { "Vec v", "v" }, { "double a[4]", "a" },
        { "const std::string& s", "std::string(s.data,s.size)" },
        { "std::string s = \"x\"", "(s.data ? std::string(s.data,s.size) : std::string(\"x\"))" },
        { "std::string& s", "ombix_str_s" }, { "std::string* s", "&ombix_str_s" },
      } do
        T.eq(captured(function () param(row[1]):passpar() end), row[2], row[1])
      end
    end },

  { "values_handed_back_as_extra_results", function ()
      fresh()
      for _, row in ipairs {
        { "int& k", " ombix_pushinteger(ombix_S,(long long)k);\n", 1 },
        { "unsigned long* u", " ombix_pushunsigned(ombix_S,(unsigned long long)u);\n", 1 },
        { "Color& c", " ombix_pushinteger(ombix_S,(long long)c);\n", 1 },
        { "Vec** out", " ombix_pushusertype(ombix_S,(void*)out,\"Vec\");\n", 1 },
        { "Vec*& p", " ombix_pushusertype(ombix_S,(void*)p,\"Vec\");\n", 1 },
        { "bool& b", " ombix_pushboolean(ombix_S,(bool)b);\n", 1 },
        { "double* x", " ombix_pushnumber(ombix_S,(lua_Number)x);\n", 1 },
        { "int a", "", 0 },
        { "Vec* p", "", 0 },
        -- a const value is only read
        { "const int& k", "", 0 },
        { "const double* x", "", 0 },
        { "const std::string& s", "", 0 },
        { "std::string& s", " ombix_pushlstring(ombix_S,ombix_str_s.data(),ombix_str_s.size());\n", 1 },
      } do
        local text, n = captured(function () return param(row[1]):retvalue() end)
        T.eq(text, row[2], row[1])
        assert(n == row[3], row[1] .. ": results " .. tostring(n))
      end
    end },

  -- the std::string a function may change is a local of the call, made from the view
  { "std_string_call_objects", function ()
      fresh()
      T.eq(captured(function () param("std::string& s"):declarecallobject() end),
           "  std::string ombix_str_s = std::string(s.data,s.size);\n")
      -- an absent optional pointer: the call gets the default pointer
      T.eq(captured(function () param("std::string* s = NULL"):declarecallobject() end),
           "  std::string ombix_str_s = (s.data ? std::string(s.data,s.size) : std::string());\n")
      T.eq(captured(function () param("std::string* s = NULL"):passpar() end), "(s.data ? &ombix_str_s : NULL)")
      for _, p in ipairs { "const std::string& s", "std::string s", "int& k" } do
        T.eq(captured(function () param(p):declarecallobject() end), "", p)
      end
    end },

  { "arrays_of_objects_by_value_need_a_collector", function ()
      fresh()
      local t = {}
      assert(param("const Vec v[3]"):requirecollection(t))
      T.eq(t.Vec, "ombix_collect_Vec")
      local scoped = Declaration("geo::Vec v[2]", "var", true)
      assert(scoped:requirecollection(t))
      T.eq(t["geo::Vec"], "ombix_collect_geo_Vec")
      for _, s in ipairs { "int a[3]", "Vec* a[3]", "Vec v" } do
        assert(not param(s):requirecollection(t), s)
      end
    end },
}
