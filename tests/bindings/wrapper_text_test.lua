-- Wrapper text: the reference wrapper, overload chains, the method, constructor,
-- destructor, static and result variants, and the errors of function statements.
package.path = "./?.lua;" .. package.path
local T = require "ombixtest"
local B = require "bindtext"
T.generator = arg[1]

local ADD = [[
int add (int a, int b = 2);
]]

local ADD2 = ADD .. [[
double add (double a, double b);
]]

local VARIANTS = [[
struct Foo {
  Foo (int x);
  ~Foo ();
  double get (const char* key) const;
  static Foo* make (lua_State* L, int n);
};
struct Vec {
  const Vec neg () const;
};
struct List {
  Vec& at (int i);
};
Vec scale (const Vec& v, double& k);
lua_Object get (int i);
void f (void);
void fill (lua_State* L, int n[3]);
struct Outer {
  struct Inner {
    static Inner* make ();
  };
};
]]

-- cname, the whole wrapper
local variants = {
  { "ombix_pkg_Foo_get00", [[
/* method: get of class  Foo */
static int ombix_pkg_Foo_get00(lua_State* ombix_S)
{
#ifndef OMBIX_RELEASE
 ombix_Error ombix_err;
 void* ombix_self;
 const char* ombix_arg2;
 if (
 !ombix_checkself(ombix_S,1,"const Foo",&ombix_err,&ombix_self) ||
 !ombix_checkstring(ombix_S,2,&ombix_err,&ombix_arg2) ||
 !ombix_isnoobj(ombix_S,3,&ombix_err)
 )
 goto ombix_lerror;
 else
#endif
 OMBIX_TRY {
 {
  const Foo* self = (const Foo*)  OMBIX_CHECKED(ombix_self,ombix_toobject(ombix_S,1,"Foo",0));
  const char* key = ((const char*)  OMBIX_CHECKED(ombix_arg2,ombix_tostring(ombix_S,2,0)));
#ifndef OMBIX_RELEASE
 if (!self) ombix_error(ombix_S,"invalid 'self' in function 'get'",NULL);
#endif
 {
  double ombix_ret = (double)  self->get(key);
 ombix_pushnumber(ombix_S,(lua_Number)ombix_ret);
 }
 }
 return 1;
 } OMBIX_CATCH(ombix_S)
#ifndef OMBIX_RELEASE
 ombix_lerror:
 ombix_error(ombix_S,"#ferror in function 'get'.",&ombix_err);
 return 0;
#endif
}

]] },
  { "ombix_pkg_Foo_new00", [[
/* method: new of class  Foo */
static int ombix_pkg_Foo_new00(lua_State* ombix_S)
{
#ifndef OMBIX_RELEASE
 ombix_Error ombix_err;
 const ombix_Type* ombix_class;
 long long ombix_arg2;
 if (
 !ombix_checkclass(ombix_S,1,"Foo",&ombix_err,&ombix_class) ||
 !ombix_checkinteger(ombix_S,2,"int",OMBIX_RANGE(int),&ombix_err,&ombix_arg2) ||
 !ombix_isnoobj(ombix_S,3,&ombix_err)
 )
 goto ombix_lerror;
 else
#endif
 OMBIX_TRY {
 {
  int x = ((int)  OMBIX_CHECKED(ombix_arg2,ombix_tointeger(ombix_S,2,OMBIX_RANGE(int),0)));
 {
  Foo* ombix_ret = (Foo*)  new Foo(x);
 ombix_pushtyped(ombix_S,(void*)ombix_ret,"Foo",OMBIX_CHECKED(ombix_class,NULL));
 }
 }
 return 1;
 } OMBIX_CATCH(ombix_S)
#ifndef OMBIX_RELEASE
 ombix_lerror:
 ombix_error(ombix_S,"#ferror in function 'new'.",&ombix_err);
 return 0;
#endif
}

]] },
  -- Lua gives up the object (ownership, box) before it is deleted
  { "ombix_pkg_Foo_delete00", [[
/* method: delete of class  Foo */
static int ombix_pkg_Foo_delete00(lua_State* ombix_S)
{
#ifndef OMBIX_RELEASE
 ombix_Error ombix_err;
 void* ombix_self;
 if (
 !ombix_checkself(ombix_S,1,"Foo",&ombix_err,&ombix_self) ||
 !ombix_isnoobj(ombix_S,2,&ombix_err)
 )
 goto ombix_lerror;
 else
#endif
 OMBIX_TRY {
 {
  Foo* self = (Foo*)  OMBIX_CHECKED(ombix_self,ombix_toobject(ombix_S,1,"Foo",0));
#ifndef OMBIX_RELEASE
 if (!self) ombix_error(ombix_S,"invalid 'self' in function 'delete'",NULL);
#endif
 if (ombix_unbind(ombix_S,1))
 delete self;
 }
 return 0;
 } OMBIX_CATCH(ombix_S)
#ifndef OMBIX_RELEASE
 ombix_lerror:
 ombix_error(ombix_S,"#ferror in function 'delete'.",&ombix_err);
 return 0;
#endif
}

]] },
  { "ombix_pkg_Foo_make00", [[
/* method: make of class  Foo */
static int ombix_pkg_Foo_make00(lua_State* ombix_S)
{
#ifndef OMBIX_RELEASE
 ombix_Error ombix_err;
 const ombix_Type* ombix_class;
 long long ombix_arg2;
 if (
 !ombix_checkclass(ombix_S,1,"Foo",&ombix_err,&ombix_class) ||
 !ombix_checkinteger(ombix_S,2,"int",OMBIX_RANGE(int),&ombix_err,&ombix_arg2) ||
 !ombix_isnoobj(ombix_S,3,&ombix_err)
 )
 goto ombix_lerror;
 else
#endif
 OMBIX_TRY {
 {
  lua_State* L =  ombix_S;
  int n = ((int)  OMBIX_CHECKED(ombix_arg2,ombix_tointeger(ombix_S,2,OMBIX_RANGE(int),0)));
 {
  Foo* ombix_ret = (Foo*)  Foo::make(L,n);
 ombix_pushtyped(ombix_S,(void*)ombix_ret,"Foo",OMBIX_CHECKED(ombix_class,NULL));
 }
 }
 return 1;
 } OMBIX_CATCH(ombix_S)
#ifndef OMBIX_RELEASE
 ombix_lerror:
 ombix_error(ombix_S,"#ferror in function 'make'.",&ombix_err);
 return 0;
#endif
}

]] },
  { "ombix_pkg_scale00", [[
/* function: scale */
static int ombix_pkg_scale00(lua_State* ombix_S)
{
#ifndef OMBIX_RELEASE
 ombix_Error ombix_err;
 void* ombix_arg1;
 lua_Number ombix_arg2;
 if (
 !ombix_checkobject(ombix_S,1,"const Vec",&ombix_err,&ombix_arg1) ||
 !ombix_checknumber(ombix_S,2,&ombix_err,&ombix_arg2) ||
 !ombix_isnoobj(ombix_S,3,&ombix_err)
 )
 goto ombix_lerror;
 else
#endif
 OMBIX_TRY {
 {
  const Vec* v = ((const Vec*)  OMBIX_CHECKED(ombix_arg1,ombix_toobject(ombix_S,1,"const Vec",0)));
  double k = ((double)  OMBIX_CHECKED(ombix_arg2,ombix_tonumber(ombix_S,2,0)));
 {
  Vec ombix_ret =  scale(*v,k);
#ifdef __cplusplus
 ombix_pushcopy(ombix_S,ombix_ret,"Vec",ombix_collect_Vec);
#else
 ombix_pushcopy(ombix_S,(void*)&ombix_ret,sizeof(Vec),"Vec");
#endif
 ombix_pushnumber(ombix_S,(lua_Number)k);
 }
 }
 return 2;
 } OMBIX_CATCH(ombix_S)
#ifndef OMBIX_RELEASE
 ombix_lerror:
 ombix_error(ombix_S,"#ferror in function 'scale'.",&ombix_err);
 return 0;
#endif
}

]] },
  { "ombix_pkg_List_at00", [[
/* method: at of class  List */
static int ombix_pkg_List_at00(lua_State* ombix_S)
{
#ifndef OMBIX_RELEASE
 ombix_Error ombix_err;
 void* ombix_self;
 long long ombix_arg2;
 if (
 !ombix_checkself(ombix_S,1,"List",&ombix_err,&ombix_self) ||
 !ombix_checkinteger(ombix_S,2,"int",OMBIX_RANGE(int),&ombix_err,&ombix_arg2) ||
 !ombix_isnoobj(ombix_S,3,&ombix_err)
 )
 goto ombix_lerror;
 else
#endif
 OMBIX_TRY {
 {
  List* self = (List*)  OMBIX_CHECKED(ombix_self,ombix_toobject(ombix_S,1,"List",0));
  int i = ((int)  OMBIX_CHECKED(ombix_arg2,ombix_tointeger(ombix_S,2,OMBIX_RANGE(int),0)));
#ifndef OMBIX_RELEASE
 if (!self) ombix_error(ombix_S,"invalid 'self' in function 'at'",NULL);
#endif
 {
  Vec& ombix_ret = (Vec&)  self->at(i);
 ombix_pushmember(ombix_S,(void*)&ombix_ret,"Vec",1);
 }
 }
 return 1;
 } OMBIX_CATCH(ombix_S)
#ifndef OMBIX_RELEASE
 ombix_lerror:
 ombix_error(ombix_S,"#ferror in function 'at'.",&ombix_err);
 return 0;
#endif
}

]] },
  { "ombix_pkg_Vec_neg00", [[
/* method: neg of class  Vec */
static int ombix_pkg_Vec_neg00(lua_State* ombix_S)
{
#ifndef OMBIX_RELEASE
 ombix_Error ombix_err;
 void* ombix_self;
 if (
 !ombix_checkself(ombix_S,1,"const Vec",&ombix_err,&ombix_self) ||
 !ombix_isnoobj(ombix_S,2,&ombix_err)
 )
 goto ombix_lerror;
 else
#endif
 OMBIX_TRY {
 {
  const Vec* self = (const Vec*)  OMBIX_CHECKED(ombix_self,ombix_toobject(ombix_S,1,"Vec",0));
#ifndef OMBIX_RELEASE
 if (!self) ombix_error(ombix_S,"invalid 'self' in function 'neg'",NULL);
#endif
 {
  const Vec ombix_ret =  self->neg();
#ifdef __cplusplus
 ombix_pushcopy(ombix_S,ombix_ret,"const Vec",ombix_collect_Vec);
#else
 ombix_pushcopy(ombix_S,(void*)&ombix_ret,sizeof(const Vec),"const Vec");
#endif
 }
 }
 return 1;
 } OMBIX_CATCH(ombix_S)
#ifndef OMBIX_RELEASE
 ombix_lerror:
 ombix_error(ombix_S,"#ferror in function 'neg'.",&ombix_err);
 return 0;
#endif
}

]] },
  { "ombix_pkg_get00", [[
/* function: get */
static int ombix_pkg_get00(lua_State* ombix_S)
{
#ifndef OMBIX_RELEASE
 ombix_Error ombix_err;
 long long ombix_arg1;
 if (
 !ombix_checkinteger(ombix_S,1,"int",OMBIX_RANGE(int),&ombix_err,&ombix_arg1) ||
 !ombix_isnoobj(ombix_S,2,&ombix_err)
 )
 goto ombix_lerror;
 else
#endif
 OMBIX_TRY {
 {
  int i = ((int)  OMBIX_CHECKED(ombix_arg1,ombix_tointeger(ombix_S,1,OMBIX_RANGE(int),0)));
 {
  int ombix_ret = (int)  get(i);
 ombix_pushvalue(ombix_S,(int)ombix_ret);
 }
 }
 return 1;
 } OMBIX_CATCH(ombix_S)
#ifndef OMBIX_RELEASE
 ombix_lerror:
 ombix_error(ombix_S,"#ferror in function 'get'.",&ombix_err);
 return 0;
#endif
}

]] },
  -- a release build drops the only use of the state: it is marked used
  { "ombix_pkg_f00", [[
/* function: f */
static int ombix_pkg_f00(lua_State* ombix_S)
{
#ifndef OMBIX_RELEASE
 ombix_Error ombix_err;
 if (
 !ombix_isnoobj(ombix_S,1,&ombix_err)
 )
 goto ombix_lerror;
 else
#endif
 OMBIX_TRY {
 {
#ifdef OMBIX_RELEASE
 (void)ombix_S;
#endif
 {
  f();
 }
 }
 return 0;
 } OMBIX_CATCH(ombix_S)
#ifndef OMBIX_RELEASE
 ombix_lerror:
 ombix_error(ombix_S,"#ferror in function 'f'.",&ombix_err);
 return 0;
#endif
}

]] },
  -- the state takes no stack index: the array is argument 1, and is written back there
  { "ombix_pkg_fill00", [[
/* function: fill */
static int ombix_pkg_fill00(lua_State* ombix_S)
{
#ifndef OMBIX_RELEASE
 ombix_Error ombix_err;
 if (
 !ombix_istable(ombix_S,1,0,&ombix_err) ||
 !ombix_isnoobj(ombix_S,2,&ombix_err)
 )
 goto ombix_lerror;
 else
#endif
 OMBIX_TRY {
 {
  lua_State* L =  ombix_S;
  int n[3];
 {
#ifndef OMBIX_RELEASE
 if (!ombix_isintegerarray(ombix_S,1,"int",OMBIX_RANGE(int),3,0,&ombix_err))
 goto ombix_lerror;
 else
#endif
 {
 int i;
 for(i=0; i<3;i++)
  n[i] = ((int)  ombix_tofieldinteger(ombix_S,1,i+1,OMBIX_RANGE(int),0));
 }
 }
 {
  fill(L,n);
 }
 {
 int i;
 for(i=0; i<3;i++)
 ombix_pushfieldinteger(ombix_S,1,i+1,(long long) n[i]);
 }
 }
 return 0;
 } OMBIX_CATCH(ombix_S)
#ifndef OMBIX_RELEASE
 ombix_lerror:
 ombix_error(ombix_S,"#ferror in function 'fill'.",&ombix_err);
 return 0;
#endif
}

]] },
}

T.cases {
  { "reference_wrapper_of_add", function ()
      local text = B.binding(ADD)
      T.eq(B.wrapper(text, "ombix_pkg_add00"), [[
/* function: add */
static int ombix_pkg_add00(lua_State* ombix_S)
{
#ifndef OMBIX_RELEASE
 ombix_Error ombix_err;
 long long ombix_arg1;
 if (
 !ombix_checkinteger(ombix_S,1,"int",OMBIX_RANGE(int),&ombix_err,&ombix_arg1) ||
 !ombix_isinteger(ombix_S,2,"int",OMBIX_RANGE(int),1,&ombix_err) ||
 !ombix_isnoobj(ombix_S,3,&ombix_err)
 )
 goto ombix_lerror;
 else
#endif
 OMBIX_TRY {
 {
  int a = ((int)  OMBIX_CHECKED(ombix_arg1,ombix_tointeger(ombix_S,1,OMBIX_RANGE(int),0)));
  int b = ((int)  ombix_tointeger(ombix_S,2,OMBIX_RANGE(int),2));
 {
  int ombix_ret = (int)  add(a,b);
 ombix_pushinteger(ombix_S,(long long)ombix_ret);
 }
 }
 return 1;
 } OMBIX_CATCH(ombix_S)
#ifndef OMBIX_RELEASE
 ombix_lerror:
 ombix_error(ombix_S,"#ferror in function 'add'.",&ombix_err);
 return 0;
#endif
}

]])
    end },

  -- an overloaded name: each overload takes the failures of the overloads tried
  -- before it; only the chain calls it, and its conversions take what its
  -- checks read
  { "overload_falls_back_to_previous", function ()
      local text = B.binding(ADD2)
      T.eq(B.wrapper(text, "ombix_pkg_add01"), [[
/* function: add */
static OMBIX_NOINLINE int ombix_pkg_add01(lua_State* ombix_S, const ombix_Tried* ombix_tried)
{
 ombix_Error ombix_err;
 lua_Number ombix_arg1;
 lua_Number ombix_arg2;
 if (
 !ombix_checknumber(ombix_S,1,&ombix_err,&ombix_arg1) ||
 !ombix_checknumber(ombix_S,2,&ombix_err,&ombix_arg2) ||
 !ombix_isnoobj(ombix_S,3,&ombix_err)
 )
 goto ombix_lerror;
 else
 OMBIX_TRY {
 {
  double a = ((double)  ombix_arg1);
  double b = ((double)  ombix_arg2);
 {
  double ombix_ret = (double)  add(a,b);
 ombix_pushnumber(ombix_S,(lua_Number)ombix_ret);
 }
 }
 return 1;
 } OMBIX_CATCH(ombix_S)
ombix_lerror:
 {
 ombix_Tried ombix_failed = {&ombix_err,ombix_tried};
 return ombix_pkg_add00(ombix_S,&ombix_failed);
 }
}

]])
      -- the first overload reports every overload's failure, with its signature;
      -- as any wrapper, it checks only in a checked build
      local first = B.wrapper(text, "ombix_pkg_add00")
      for _, l in ipairs {
        "static OMBIX_NOINLINE int ombix_pkg_add00(lua_State* ombix_S, const ombix_Tried* ombix_tried)",
        " !ombix_checkinteger(ombix_S,1,\"int\",OMBIX_RANGE(int),&ombix_err,&ombix_arg1) ||",
        " !ombix_isnoobj(ombix_S,3,&ombix_err)\n )",
        "  int a = ((int)  OMBIX_CHECKED(ombix_arg1,ombix_tointeger(ombix_S,1,OMBIX_RANGE(int),0)));",
        " else\n#else\n (void)ombix_tried;\n#endif",
        " ombix_lerror:\n {\n ombix_Tried ombix_failed = {&ombix_err,ombix_tried};",
        " ombix_overloaderror(ombix_S,\"#ferror in function 'add'.\",&ombix_failed," ..
          "\"int add(int a, int b)\\ndouble add(double a, double b)\");\n }\n return 0;\n#endif",
      } do
        assert(T.has(first, "\n" .. l .. "\n"), l .. "\n" .. first)
      end
      -- the dispatcher reads the type of each argument once and switches on the
      -- first that every exact test asks for; it tries the exact matches,
      -- integral parameters first, and runs the call of the first that fits with
      -- the values its test read; then the chain
      T.eq(B.wrapper(text, "ombix_pkg_add_overloads"), [[
/* overloads of function: add */
static int ombix_pkg_add_overloads(lua_State* ombix_S)
{
 int ombix_n = lua_gettop(ombix_S);
 int ombix_t1 = lua_type(ombix_S,1);
 int ombix_t2 = lua_type(ombix_S,2);
 switch (ombix_t1) {
 case LUA_TNUMBER:
 {
 long long ombix_arg1;
 if (ombix_n>=1 && ombix_n<=2 && ombix_t1==LUA_TNUMBER && ombix_readexactinteger(ombix_S,1,OMBIX_RANGE(int),&ombix_arg1) && (ombix_n<2 || (ombix_t2==LUA_TNUMBER && ombix_isexactintegral(ombix_S,2,OMBIX_RANGE(int)))))
 {
 OMBIX_TRY {
 {
  int a = ((int)  ombix_arg1);
  int b = ((int)  ombix_tointeger(ombix_S,2,OMBIX_RANGE(int),2));
 {
  int ombix_ret = (int)  add(a,b);
 ombix_pushinteger(ombix_S,(long long)ombix_ret);
 }
 }
 return 1;
 } OMBIX_CATCH(ombix_S)
 }
 }
 if (ombix_n==2 && ombix_t1==LUA_TNUMBER && ombix_t2==LUA_TNUMBER)
 {
 OMBIX_TRY {
 {
  double a = ((double)  ombix_tonumber(ombix_S,1,0));
  double b = ((double)  ombix_tonumber(ombix_S,2,0));
 {
  double ombix_ret = (double)  add(a,b);
 ombix_pushnumber(ombix_S,(lua_Number)ombix_ret);
 }
 }
 return 1;
 } OMBIX_CATCH(ombix_S)
 }
 break;
 }
 {
 ombix_Tried ombix_none = {NULL,NULL};
 return ombix_pkg_add01(ombix_S,&ombix_none);
 }
}

]])
      -- the name is registered once, with its dispatcher
      T.eq(B.registrations(text), B.lines {
        ' ombix_function(ombix_S,"add",ombix_pkg_add_overloads);',
      })
    end },

  -- a parameter no value fits exactly (a Lua value, an array) leaves the
  -- overload to the chain; a const method comes after the non-const ones
  { "dispatcher_order_and_overloads_without_exact_match", function ()
      local text = B.binding [[
void f (lua_Object o);
void f (int a[2]);
void f (Foo* p, const char* s = "x");
struct Item {
  const Item& get () const;
  Item& get ();
  static Item* get (int k);
};
]]
      local d = B.wrapper(text, "ombix_pkg_f_overloads")
      assert(T.has(d, '\n switch (ombix_t1) {\n case LUA_TUSERDATA:\n {\n void* ombix_arg1;\n' ..
                      ' if (ombix_n>=1 && ombix_n<=2 && ombix_t1==LUA_TUSERDATA && ' ..
                      'ombix_readexactobject(ombix_S,1,"Foo",&ombix_arg1) && (ombix_n<2 || ombix_t2==LUA_TSTRING))\n' ..
                      ' {\n OMBIX_TRY {\n {\n  Foo* p = ((Foo*)  ombix_arg1);\n' ..
                      '  const char* s = ((const char*)  ombix_tostring(ombix_S,2,"x"));\n {\n  f(p,s);\n'), d)
      -- the one exact call, then the chain
      assert(select(2, string.gsub(d, "OMBIX_TRY", "")) == 1 and
             T.has(d, "\n break;\n }\n {\n ombix_Tried ombix_none = {NULL,NULL};\n" ..
                      " return ombix_pkg_f02(ombix_S,&ombix_none);\n"), d)
      -- only the types that a test compares are read: an overload without an
      -- exact match reads none (a local left unused would not compile cleanly)
      local h = B.wrapper(B.binding "void h (int k);\nvoid h (int k, int n, lua_Object o);\n", "ombix_pkg_h_overloads")
      assert(T.has(h, "\n int ombix_t1 = lua_type(ombix_S,1);\n") and not T.has(h, "ombix_t2"), h)
      -- lua_type answers LUA_TNONE past the top up to LUA_MINSTACK; beyond, the
      -- count decides whether the index may be read
      local many = {}
      for i = 1, 21 do
        many[i] = "int a" .. i
      end
      local w = B.wrapper(B.binding("void w (const char* s);\nvoid w (" .. table.concat(many, ", ") .. ");\n"),
                          "ombix_pkg_w_overloads")
      assert(T.has(w, "\n int ombix_t20 = lua_type(ombix_S,20);\n" ..
                      " int ombix_t21 = ombix_n>=21 ? lua_type(ombix_S,21) : LUA_TNONE;\n"), w)
      -- no switch where a test asks for no type (the object is checked, not read)
      local g = B.wrapper(text, "ombix_pkg_Item_get_overloads")
      local nonconst = string.find(g, 'ombix_checkself(ombix_S,1,"Item",NULL,&ombix_self))\n {\n OMBIX_TRY {\n {\n' ..
                                   '  Item* self = (Item*)  ombix_self;\n', 1, true)
      local static = string.find(g, 'ombix_checkclass(ombix_S,1,"Item",NULL,&ombix_class) && ' ..
                                 'ombix_t2==LUA_TNUMBER && ombix_readexactinteger(ombix_S,2,OMBIX_RANGE(int),&ombix_arg2))\n' ..
                                 ' {\n OMBIX_TRY {\n {\n  int k = ((int)  ombix_arg2);\n', 1, true)
      local const = string.find(g, 'ombix_checkself(ombix_S,1,"const Item",NULL,&ombix_self))\n {\n OMBIX_TRY {\n {\n' ..
                                '  const Item* self = (const Item*)  ombix_self;\n', 1, true)
      assert(static and nonconst and const and static < nonconst and nonconst < const and
             not T.has(g, "switch"), g)
      -- the exact call pushes its result with the record its class check read
      assert(T.has(g, '\n  Item* ombix_ret = (Item*)  Item::get(k);\n' ..
                      ' ombix_pushtyped(ombix_S,(void*)ombix_ret,"Item",ombix_class);\n'), g)
      local first = B.wrapper(text, "ombix_pkg_Item_get00")
      assert(T.has(first, '"const Item& get() const\\nItem& get()\\n' ..
                   'static Item* get(int k)"'))
      -- a later overload takes the object its check read; the first, whose
      -- checks a release build drops, takes it in a checked build
      local later = B.wrapper(text, "ombix_pkg_Item_get01")
      assert(T.has(later, ' !ombix_checkself(ombix_S,1,"Item",&ombix_err,&ombix_self) ||\n') and
             T.has(later, '  Item* self = (Item*)  ombix_self;\n'), later)
      assert(T.has(first, ' !ombix_checkself(ombix_S,1,"const Item",&ombix_err,&ombix_self) ||\n') and
             T.has(first, '  const Item* self = (const Item*)  OMBIX_CHECKED(ombix_self,ombix_toobject(ombix_S,1,"Item",0));\n'),
             first)
    end },

  { "wrapper_variants", function ()
      local text = B.binding(VARIANTS)
      for _, v in ipairs(variants) do
        T.eq(B.wrapper(text, v[1]), v[2], v[1])
      end
    end },

  { "static_method_of_nested_class_uses_full_type", function ()
      local w = B.wrapper(B.binding(VARIANTS), "ombix_pkg_Outer_Inner_make00")
      assert(T.has(w, '\n !ombix_checkclass(ombix_S,1,"Outer::Inner",&ombix_err,&ombix_class) ||\n'), w)
      assert(T.has(w, "\n  Outer::Inner* ombix_ret = (Outer::Inner*)  Outer::Inner::make();\n"), w)
      assert(T.has(w, '\n ombix_pushtyped(ombix_S,(void*)ombix_ret,"Outer::Inner",OMBIX_CHECKED(ombix_class,NULL));\n'), w)
    end },

  -- A class function's push of an object of its class takes the record that the
  -- check of the class table found (in a checked build, or when a chain checks
  -- always); any other type is looked up by its name.
  { "class_function_push_takes_the_record_of_its_class_check", function ()
      local text = B.binding [[
struct Item {
  Item (int k);
  static Item& ref ();
  static const Item* cget ();
  static Item* pick (int k);
  static Item* pick (const char* s);
};
]]
      local cases = {
        { "ombix_pkg_Item_new00", ' ombix_pushtyped(ombix_S,(void*)ombix_ret,"Item",OMBIX_CHECKED(ombix_class,NULL));\n' },
        { "ombix_pkg_Item_ref00", ' ombix_pushtyped(ombix_S,(void*)&ombix_ret,"Item",OMBIX_CHECKED(ombix_class,NULL));\n' },
        { "ombix_pkg_Item_cget00", ' ombix_pushusertype(ombix_S,(void*)ombix_ret,"const Item");\n' },
        { "ombix_pkg_Item_pick00", ' ombix_pushtyped(ombix_S,(void*)ombix_ret,"Item",OMBIX_CHECKED(ombix_class,NULL));\n' },
        { "ombix_pkg_Item_pick01", ' ombix_pushtyped(ombix_S,(void*)ombix_ret,"Item",ombix_class);\n' },
      }
      for _, c in ipairs(cases) do
        local w = B.wrapper(text, c[1])
        assert(T.has(w, ' const ombix_Type* ombix_class;\n') and
               T.has(w, ' !ombix_checkclass(ombix_S,1,"Item",&ombix_err,&ombix_class) ||\n') and
               T.has(w, c[2]), c[1] .. "\n" .. w)
      end
    end },

  { "overload_numbers_count_per_container_and_name", function ()
      local text = B.binding [[
void f (int x);
void f (const char* s);
void f (Foo* p);
struct A { int size (); void f (); };
struct B { int size (); };
]]
      for _, cname in ipairs { "ombix_pkg_f00", "ombix_pkg_f01", "ombix_pkg_f02",
                               "ombix_pkg_A_size00", "ombix_pkg_A_f00", "ombix_pkg_B_size00" } do
        B.wrapper(text, cname)
      end
      assert(T.has(B.wrapper(text, "ombix_pkg_f02"), "\n return ombix_pkg_f01(ombix_S,&ombix_failed);\n"))
      assert(T.has(B.wrapper(text, "ombix_pkg_f01"), "\n return ombix_pkg_f00(ombix_S,&ombix_failed);\n"))
      assert(not T.has(text, "ombix_pkg_A_size01"))
    end },

  { "rename_with_at_sign_names_the_wrapper_and_the_lua_function", function ()
      local text = B.binding "int add_ints@add (int a, int b);\n"
      local w = B.wrapper(text, "ombix_pkg_add00")
      assert(T.has(w, "\n  int ombix_ret = (int)  add_ints(a,b);\n"), w)
      assert(T.has(w, "\"#ferror in function 'add'.\""), w)
      T.eq(B.registrations(text), ' ombix_function(ombix_S,"add",ombix_pkg_add00);\n')
    end },

  { "out_parameters_and_defaults", function ()
      local w = B.wrapper(B.binding "int divide (int a, int b = 1, int* rest = 0, Vec** out = NULL);\n",
                          "ombix_pkg_divide00")
      for _, l in ipairs {
        " !ombix_isinteger(ombix_S,3,\"int\",OMBIX_RANGE(int),1,&ombix_err) ||",
        ' !ombix_isusertype(ombix_S,4,"Vec",1,&ombix_err) ||',
        " !ombix_isnoobj(ombix_S,5,&ombix_err)",
        "  int rest = ((int)  ombix_tointeger(ombix_S,3,OMBIX_RANGE(int),0));",
        "  Vec* out = ((Vec*)  ombix_toobject(ombix_S,4,\"Vec\",NULL));",
        "  int ombix_ret = (int)  divide(a,b,&rest,&out);",
        " ombix_pushinteger(ombix_S,(long long)rest);",
        ' ombix_pushusertype(ombix_S,(void*)out,"Vec");',
        " return 3;",
      } do
        assert(T.has(w, "\n" .. l .. "\n"), l .. "\n" .. w)
      end
    end },

  { "function_statements_with_errors", function ()
      for _, c in ipairs {
        { "int f () cnst;\n", "invalid 'const' specification", "int f () cnst;" },
        { "Foo** make ();\n", "invalid function return type: Foo** make", "Foo** make ();" },
        { "int* count ();\n",
          "invalid function return type: int* count (a pointer to a basic type cannot be returned)",
          "int* count ();" },
        { "void g (lua_Function f[2]);\n",
          "invalid parameter: arrays of lua_Function or lua_State* are not supported",
          "void g (lua_Function f[2]);" },
        { "void g (int* a[3]);\n", "invalid parameter: cannot return an array of values",
          "void g (int* a[3]);" },
        { "lua_State* current ();\n",
          "invalid function return type: lua_State* current (a Lua state cannot be returned)",
          "lua_State*  current ();" },
        { "void g (double a[n], int n);\n",
          "invalid parameter: the size of array 'a' uses parameter 'n', declared after it",
          "void g (double a[n], int n);" },
      } do
        B.fails(c[1], c[2], c[3])
      end
    end },

  { "more_than_a_hundred_overloads_stop_the_run", function ()
      local l = {}
      for i = 1, 100 do l[i] = "void f (int a" .. i .. ");" end
      B.binding(table.concat(l, "\n") .. "\n")
      l[101] = "void f (double last);"
      local text, err, status = T.generate(table.concat(l, "\n") .. "\n", "pkg.pkg")
      assert(status == 1 and text == nil, "status " .. tostring(status))
      T.eq(err, "pkg.pkg:101: error: too many overloads of 'f' in one scope (at most 100)\n" ..
                "    void f (double last);\n")
    end },

  -- a heap array is a block on the Lua stack, made once every check (its size,
  -- its elements and every other argument's) has passed: nothing to free
  { "heap_arrays_are_made_after_every_check", function ()
      local w = B.wrapper(B.binding "void f (int n, double a[n], const int b[2], Vec c[n]);\n", "ombix_pkg_f00")
      for _, l in ipairs {
        "  double* a;",
        "  Vec* c;",
        "#ifndef OMBIX_RELEASE\n if (!ombix_isarraysize(ombix_S,2,(double)(n),&ombix_err) ||\n" ..
          " !ombix_isnumberarray(ombix_S,2,n,0,&ombix_err))\n goto ombix_lerror;\n#endif",
        " if (!ombix_isarraysize(ombix_S,4,(double)(n),&ombix_err) ||\n" ..
          " !ombix_isobjectarray(ombix_S,4,\"Vec\",n,0,&ombix_err))",
        " a = (double*) ombix_newarray(ombix_S,(size_t)(n),sizeof(double),NULL);",
        "#ifdef __cplusplus\n c = ombix_objects<Vec>::make(ombix_S,(size_t)(n));\n#else\n" ..
          " c = (Vec*) ombix_newarray(ombix_S,(size_t)(n),sizeof(Vec),NULL);\n#endif",
        " for(i=0; i<n;i++)\n#ifdef __cplusplus\n" ..
          " ombix_objects<Vec>::copy(c,i,*((Vec*)  ombix_tofieldobject(ombix_S,4,i+1,\"Vec\",0)));\n#else\n" ..
          "  c[i] = *((Vec*)  ombix_tofieldobject(ombix_S,4,i+1,\"Vec\",0));\n#endif",
        "#ifdef __cplusplus\n ombix_releasearray(c);\n#endif",
      } do
        assert(T.has(w, "\n" .. l .. "\n"), l .. "\n" .. w)
      end
      local made = string.find(w, "ombix_newarray", 1, true)
      local _, lastcheck = string.find(w, ".*goto ombix_lerror;")
      assert(made and lastcheck < made, w)
      assert(not T.has(w, "delete") and not T.has(w, "free(") and not T.has(w, "malloc"), w)
    end },

  { "first_generated_name_of_a_package", function ()
      local w = B.wrapper(B.binding "void f (int, double);\n", "ombix_pkg_f00")
      assert(T.has(w, "\n  f(ombix_var_1,ombix_var_2);\n"), w)
    end },
}
