-- Operators: keys, wrapper names, the indexing forms and every refusal.
package.path = "./?.lua;" .. package.path
local T = require "ombixtest"
local C = require "classtext"

local function inclass (decl)
  return C.binding("struct Vector {\n  " .. decl .. "\n};\n")
end

-- The registration lines of class Vector's members.
local function members (text)
  local reg = C.registrations(text)
  local _, b = string.find(reg, ' ombix_beginmodule(ombix_S,"Vector");\n', 1, true)
  return string.sub(reg, b + 1, -string.len(" ombix_endmodule(ombix_S);\n") - 1)
end

local function reg (key, cname)
  return ' ombix_function(ombix_S,"' .. key .. '",ombix_pkg_Vector_operator_' .. cname .. ');\n'
end

T.cases {
  { "operator_keys_and_wrappers", function ()
      -- declaration, registration lines, a line of the wrapper text
      local cases = {
        { "Vector operator+ (const Vector& v) const;", reg(".add", "add00"),
          "  Vector ombix_ret =  self->operator+(*v);" },
        { "Vector operator- (const Vector& v) const;", reg(".sub", "sub00"),
          ' !ombix_checkself(ombix_S,1,"const Vector",&ombix_err,&ombix_self) ||' },
        { "Vector operator* (double k) const;", reg(".mul", "mul00"),
          "  double k = ((double)  OMBIX_CHECKED(ombix_arg2,ombix_tonumber(ombix_S,2,0)));" },
        { "Vector operator/ (double k);", reg(".div", "div00"), ' !ombix_checkself(ombix_S,1,"Vector",&ombix_err,&ombix_self) ||' },
        { "bool operator< (const Vector& v) const;", reg(".lt", "lt00"),
          "  bool ombix_ret = (bool)  self->operator<(*v);" },
        { "bool operator<= (const Vector& v) const;", reg(".le", "le00"), " ombix_error(ombix_S,\"#ferror in function '.le'.\",&ombix_err);" },
        { "bool operator== (const Vector& v) const;", reg(".eq", "eq00"), "/* method: operator== of class  Vector */" },
        { "bool operator== (const Vector& v) const { return true; }", reg(".eq", "eq00"), "static int ombix_pkg_Vector_operator_eq00(lua_State* ombix_S)" },
        -- one operand: Lua's unary minus (and 5.3's ~); the event passes the object alone
        { "Vector operator- () const;", reg(".unm", "unm00"), " !ombix_isnoobj(ombix_S,2,&ombix_err)" },
        { "Vector operator~ () const;", reg(".bnot", "bnot00"), "  Vector ombix_ret =  self->operator~();" },
        { "Vector operator% (int k) const;", reg(".mod", "mod00"), "  Vector ombix_ret =  self->operator%(k);" },
        -- C++'s bitwise operators, which Lua has from 5.3 on; ^ is exclusive or there too
        { "Vector operator& (const Vector& v) const;", reg(".band", "band00"), "  Vector ombix_ret =  self->operator&(*v);" },
        { "Vector operator| (const Vector& v) const;", reg(".bor", "bor00"), "  Vector ombix_ret =  self->operator|(*v);" },
        { "Vector operator^ (const Vector& v) const;", reg(".bxor", "bxor00"), "  Vector ombix_ret =  self->operator^(*v);" },
        { "Vector operator<< (int n) const;", reg(".shl", "shl00"), "  Vector ombix_ret =  self->operator<<(n);" },
        { "Vector operator>> (int n) const;", reg(".shr", "shr00"), "  Vector ombix_ret =  self->operator>>(n);" },
        -- a call takes any arguments after the object
        { "double operator() (int i, double k);", reg(".call", "call00"), "  double ombix_ret = (double)  self->operator()(i,k);" },
        { "int operator()() const { return 0; }", reg(".call", "call00"), " !ombix_isnoobj(ombix_S,2,&ombix_err)" },
        { "Vector operator+ (double k) const;\n Vector operator+ (const Vector& v) const;",
          reg(".add", "add_overloads"), " return ombix_pkg_Vector_operator_add00(ombix_S,&ombix_failed);" },
        { "float operator[] (int i) const;", reg(".geti", "geti00"),
          "  float ombix_ret = (float)  self->operator[](i-1);" },
        { "float& operator[] (int i) const;", reg(".geti", "geti00"),
          ' !ombix_checkself(ombix_S,1,"const Vector",&ombix_err,&ombix_self) ||' },
      }
      for _, c in ipairs(cases) do
        local text = inclass(c[1])
        T.eq(members(text), c[2], c[1])
        assert(T.has(text, c[3] .. "\n"), c[1] .. ":\n" .. text)
      end
    end },

  -- An indexing operator returning a reference into a non-const object also
  -- writes: its write function comes first and assigns at the index less one.
  { "reference_indexing_gets_write_twin_first", function ()
      local text = inclass("float& operator[] (int i);")
      T.eq(members(text), reg(".seti", "seti00") .. reg(".geti", "geti00"))
      local names = C.funcnames(text)
      T.eq(table.concat(names, " "), "ombix_pkg_Vector_operator_seti00 ombix_pkg_Vector_operator_geti00")
      T.eq(C.func(text, "ombix_pkg_Vector_operator_seti00"), C.lines {
        "/* method: operator&[] of class  Vector */",
        "static int ombix_pkg_Vector_operator_seti00(lua_State* ombix_S)",
        "{",
        "#ifndef OMBIX_RELEASE",
        " ombix_Error ombix_err;",
        " void* ombix_self;",
        " long long ombix_arg2;",
        " lua_Number ombix_arg3;",
        " if (",
        ' !ombix_checkself(ombix_S,1,"Vector",&ombix_err,&ombix_self) ||',
        ' !ombix_checkinteger(ombix_S,2,"int",OMBIX_INDEXRANGE(int),&ombix_err,&ombix_arg2) ||',
        " !ombix_checknumber(ombix_S,3,&ombix_err,&ombix_arg3) ||",
        " !ombix_isnoobj(ombix_S,4,&ombix_err)",
        " )",
        " goto ombix_lerror;",
        " else",
        "#endif",
        " OMBIX_TRY {",
        " {",
        "  Vector* self = (Vector*)  OMBIX_CHECKED(ombix_self,ombix_toobject(ombix_S,1,\"Vector\",0));",
        "  int i = ((int)  OMBIX_CHECKED(ombix_arg2,ombix_tointeger(ombix_S,2,OMBIX_INDEXRANGE(int),0)));",
        "  float ombix_value = ((float)  OMBIX_CHECKED(ombix_arg3,ombix_tonumber(ombix_S,3,0)));",
        "#ifndef OMBIX_RELEASE",
        " if (!self) ombix_error(ombix_S,\"invalid 'self' in function 'operator&[]'\",NULL);",
        "#endif",
        " self->operator[](i-1) =  ombix_value;",
        " }",
        " return 0;",
        " } OMBIX_CATCH(ombix_S)",
        "#ifndef OMBIX_RELEASE",
        " ombix_lerror:",
        " ombix_error(ombix_S,\"#ferror in function '.seti'.\",&ombix_err);",
        " return 0;",
        "#endif",
        "}",
        "",
      })
      assert(T.has(text, "  float ombix_ret = (float)  self->operator[](i-1);\n"))
    end },

  { "object_indexing_reads_a_copy", function ()
      local text = inclass("Vector& operator[] (int i);")
      T.eq(members(text), reg(".seti", "seti00") .. reg(".geti", "geti00"))
      local read = C.func(text, "ombix_pkg_Vector_operator_geti00")
      assert(T.has(read, "  Vector ombix_ret =  self->operator[](i-1);\n"), read)
      assert(T.has(read, ' ombix_pushcopy(ombix_S,ombix_ret,"Vector",ombix_collect_Vector);\n'))
      assert(T.has(text, "  Vector ombix_value = *((Vector*)  ombix_toobject(ombix_S,3,\"Vector\",0));\n"))
    end },

  -- Internal errors (no "#") are printed on standard output with a traceback;
  -- user errors on standard error with the statement.
  -- operators without a Lua event, and free operators, are skipped with a
  -- warning that names them; the rest of the class is bound
  { "operators_without_binding_are_skipped_with_a_warning", function ()
      local cases = {
        { "Vector& operator= (const V& v);", "pkg.pkg:2: warning: operator= is not bound: Lua has no event for it" },
        { "V& operator+= (const V& v);", "pkg.pkg:2: warning: operator+= is not bound: Lua has no event for it" },
        { "bool operator> (const V& v);", "pkg.pkg:2: warning: operator> is not bound: Lua has no event for it" },
        { "bool operator!= (const V& v);", "pkg.pkg:2: warning: operator!= is not bound: Lua has no event for it" },
        { "V operator+ () const;", "pkg.pkg:2: warning: unary operator+ is not bound: Lua has no event for it" },
        { "V& operator* ();", "pkg.pkg:2: warning: unary operator* is not bound: Lua has no event for it" },
        { "bool operator! () const;", "pkg.pkg:2: warning: operator! is not bound: Lua has no event for it" },
        { "V& operator<<= (int n);", "pkg.pkg:2: warning: operator<<= is not bound: Lua has no event for it" },
        { "V operator- (int a, int b) const;", "pkg.pkg:2: warning: operator- is not bound: Lua has no event for it" },
        { "float operator[] (const char* key);",
          "pkg.pkg:2: warning: operator[] is not bound: it can only be bound for a numeric index" },
        { "float operator[] (V v);", "pkg.pkg:2: warning: operator[] is not bound: it can only be bound for a numeric index" },
        { "float operator[] ();", "pkg.pkg:2: warning: operator[] is not bound: it can only be bound for a numeric index" },
        { "V operator= (const V& v) = delete;", nil },
      }
      for _, c in ipairs(cases) do
        local text, err, status = T.generate("struct V {\n " .. c[1] .. "\n int keep ();\n};\n", "pkg.pkg")
        assert(status == 0 and text, err)
        T.eq(err, c[2] and c[2] .. "\n" or "", c[1])
        assert(T.has(text, 'ombix_function(ombix_S,"keep",ombix_pkg_V_keep00);') and
               not T.has(text, "operator_"), c[1] .. ":\n" .. text)
      end
      -- free operators of a type that is no class of the package, or of kinds only a
      -- class has
      local text, err = T.generate("struct V { };\nint operator+ (int a, Other b);\n" ..
                                   "int operator[] (const V& v, int i);\nV operator-= (V& a, const V& b);\n")
      T.eq(err, "pkg.pkg:3: warning: operator[] outside a class is not bound\n" ..
                "pkg.pkg:4: warning: operator-= is not bound: Lua has no event for it\n" ..
                "pkg.pkg:2: warning: operator+ is not bound: its operand 'Other' is no class of the package\n")
      assert(not T.has(text, "operator_"), text)
    end },

  -- A free operator joins the chain of its key in the class of its first
  -- operand, or of the second when the first is a number; its wrapper calls it
  -- by its name where it is declared, with the operands as Lua passes them, and
  -- comes after a declaration of the wrapper before it in the chain, which the
  -- class may write later.
  { "free_operators_join_the_class_of_their_operand", function ()
      local text = C.binding("namespace geo {\n struct Vec { Vec operator* (double k) const; };\n" ..
                             " Vec operator+ (const Vec& a, const Vec& b);\n Vec operator* (double k, const Vec& v);\n" ..
                             " Vec operator- (const Vec& v);\n bool operator== (const Vec& a, const Vec& b);\n}\n")
      local reg = C.registrations(text)
      assert(T.has(reg, ' ombix_beginmodule(ombix_S,"Vec");\n' ..
                        ' ombix_function(ombix_S,".add",ombix_pkg_geo_Vec_operator_add00);\n' ..
                        ' ombix_function(ombix_S,".mul",ombix_pkg_geo_Vec_operator_mul_overloads);\n' ..
                        ' ombix_function(ombix_S,".unm",ombix_pkg_geo_Vec_operator_unm00);\n' ..
                        ' ombix_function(ombix_S,".eq",ombix_pkg_geo_Vec_operator_eq00);\n' ..
                        ' ombix_endmodule(ombix_S);\n'), reg)
      local mul = C.func(text, "ombix_pkg_geo_Vec_operator_mul01")
      for _, line in ipairs {
        "/* function: geo::operator* */",
        " lua_Number ombix_arg1;",
        " !ombix_checknumber(ombix_S,1,&ombix_err,&ombix_arg1) ||",
        ' !ombix_isobject(ombix_S,2,"const geo::Vec",0,&ombix_err) ||',
        "  double k = ((double)  ombix_arg1);",
        '  const geo::Vec* v = ((const geo::Vec*)  ombix_toobject(ombix_S,2,"const geo::Vec",0));',
        "  geo::Vec ombix_ret =  geo::operator*(k,*v);",
        " return ombix_pkg_geo_Vec_operator_mul00(ombix_S,&ombix_failed);",
      } do
        assert(T.has(mul, line .. "\n"), line .. "\n" .. mul)
      end
      assert(T.has(text, "static OMBIX_NOINLINE int ombix_pkg_geo_Vec_operator_mul00(lua_State* ombix_S, " ..
                         "const ombix_Tried* ombix_tried);\n/* function: geo::operator* */\n"), text)
      -- the dispatcher runs the calls of both overloads itself, the free one's
      -- by its name, and calls only the last of the chain
      local dispatch = C.func(text, "ombix_pkg_geo_Vec_operator_mul_overloads")
      assert(T.has(dispatch, "  geo::Vec ombix_ret =  geo::operator*(k,*v);\n") and
             T.has(dispatch, "  geo::Vec ombix_ret =  self->operator*(k);\n") and
             T.has(dispatch, " return ombix_pkg_geo_Vec_operator_mul01(ombix_S,&ombix_none);\n") and
             not T.has(dispatch, "operator_mul00("), dispatch)
      -- declared before its class
      local before = C.binding("struct Vec;\nVec operator+ (const Vec& a, const Vec& b);\n" ..
                               "struct Vec { Vec operator+ (double k) const; };\n")
      assert(T.has(C.registrations(before), ' ombix_function(ombix_S,".add",ombix_pkg_Vec_operator_add_overloads);\n'))
      assert(T.has(before, "static OMBIX_NOINLINE int ombix_pkg_Vec_operator_add00(lua_State* ombix_S, " ..
                           "const ombix_Tried* ombix_tried);\n/* function: operator+ */\n" ..
                           "static OMBIX_NOINLINE int ombix_pkg_Vec_operator_add01(lua_State* ombix_S, " ..
                           "const ombix_Tried* ombix_tried)\n"), before)
    end },

  -- tostring(obj) and #obj: operator<< to a stream (the text it writes), or a
  -- method tostring() returning text; a method size() returning a number.
  { "tostring_and_length_come_from_streams_and_methods", function ()
      local text = C.binding("struct Vec { const char* tostring () const; int size () const; int size (int k); };\n" ..
                             "struct P { };\nstd::ostream& operator<< (std::ostream& os, const P& p);\n")
      local reg = C.registrations(text)
      for _, line in ipairs {
        ' ombix_function(ombix_S,"tostring",ombix_pkg_Vec_tostring00);',
        ' ombix_function(ombix_S,".tostring",ombix_pkg_Vec_tostring00);',
        ' ombix_function(ombix_S,"size",ombix_pkg_Vec_size_overloads);',
        ' ombix_function(ombix_S,".tostring",ombix_pkg_P_operator_tostring00);',
      } do
        assert(T.has(reg, line .. "\n"), line .. "\n" .. reg)
      end
      -- size(int k), the last overload, takes an argument: #obj is not the size
      assert(not T.has(reg, '".len"'), reg)
      -- a static tostring() or size() has no object to describe or measure
      local static = C.registrations(C.binding("struct S { static const char* tostring (); static int size (); };\n"))
      assert(T.has(static, ' ombix_function(ombix_S,"tostring",ombix_pkg_S_tostring00);\n'), static)
      assert(not T.has(static, '".tostring"') and not T.has(static, '".len"'), static)
      assert(not T.has(text, "std::ostream\");"), "the stream is no bound type")
      local op = C.func(text, "ombix_pkg_P_operator_tostring00")
      assert(T.has(op, " std::ostringstream ombix_os;\n ombix_os << *p;\n" ..
                       " std::string ombix_text = ombix_os.str();\n" ..
                       " lua_pushlstring(ombix_S,ombix_text.data(),ombix_text.size());\n"), op)
      assert(T.has(op, ' !ombix_isobject(ombix_S,1,"const P",0,&ombix_err) ||\n !ombix_isnoobj(ombix_S,2,&ombix_err)'), op)
      assert(T.has(text, "#include <sstream>\n/* function: operator<< */\n"), text)
    end },
  { "bad_const_of_an_operator_is_a_user_error", function ()
      local _, err = C.failure("struct V {\n V operator+ (const V& v) con;\n};\n")
      T.eq(err, "pkg.pkg:2: error: invalid 'const' specification\n    V operator+ (const V& v) con;\n")
    end },
}
