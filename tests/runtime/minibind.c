/* A small binding written in the shape of generated code; built as C and as C++. */

#ifndef __cplusplus
#include "stdlib.h"
#endif
#include "string.h"

#include "ombix.h"

/* Wraps a struct, a counter, an array and three functions for Lua, under a module name and an
   opener name supplied by macros. The function wrappers check their arguments first, which fills
   ombix_err on a mismatch, and convert them only when all checks pass. The opener registers the
   type, then nests the global scope, the module and the class, and closes them in reverse order.
   Built as C++, a Pair is made with new and released with delete; built as C, it is a copied block
   registered with a NULL releaser. */
#define MINIBIND_STR2(x) #x
/* The extra level lets the argument expand before it is quoted: with MINIBIND_MODULE defined as
   minic the result is "minic", while MINIBIND_STR2 alone would give "MINIBIND_MODULE". */
#define MINIBIND_STR(x) MINIBIND_STR2(x)

/* Exported function */
OMBIX_API int MINIBIND_OPEN (lua_State* ombix_S);

typedef struct Pair { double a; double b; } Pair;

static Pair makepair (double a, double b) { Pair p; p.a = a; p.b = b; return p; }
/* Internal linkage gives each build its own counter and slots, so two builds can be linked into
   one program without a clash. */
static int counter = 0;
static int slots[3] = {1, 2, 3};

/* function to release collected object via destructor */
#ifdef __cplusplus

static int ombix_collect_Pair (lua_State* ombix_S)
{
 /* The object was made with new in the makepair wrapper, so it has to go through delete; a null
    self is accepted by delete and does nothing. */
 Pair* self = (Pair*) ombix_tousertype(ombix_S,1,0);
 delete self;
 return 0;
}
#endif

/* function to register type */
static void ombix_reg_types (lua_State* ombix_S)
{
 ombix_usertype(ombix_S,"Pair");
}

/* function: sum */
static int ombix_mini_sum00 (lua_State* ombix_S)
{
 ombix_Error ombix_err;
 /* The tests stop at the first failure, so ombix_err describes that argument. The second number
    may be missing, and slot 3 must be empty: sum(1, 2, 3) complains about argument #3. */
 if (
 !ombix_isnumber(ombix_S,1,0,&ombix_err) ||
 !ombix_isnumber(ombix_S,2,1,&ombix_err) ||
 !ombix_isnoobj(ombix_S,3,&ombix_err)
 )
 goto ombix_lerror;
 else
 {
  double a = ((double)  ombix_tonumber(ombix_S,1,0));
  /* A missing second argument becomes 10, so sum(15) yields 25. */
  double b = ((double)  ombix_tonumber(ombix_S,2,10));
  {
   bool ombix_ret = (bool) (a < b);
   ombix_pushnumber(ombix_S,(lua_Number)(a + b));
   ombix_pushboolean(ombix_S,(bool)ombix_ret);
  }
 }
 /* Lua takes the top two stack values in push order, so the sum comes first and the comparison
    second. */
 return 2;
ombix_lerror:
 ombix_error(ombix_S,"#ferror in function 'sum'.",&ombix_err);
 return 0;
}

/* function: makepair */
static int ombix_mini_makepair00 (lua_State* ombix_S)
{
 ombix_Error ombix_err;
 if (
 !ombix_isnumber(ombix_S,1,0,&ombix_err) ||
 !ombix_isnumber(ombix_S,2,0,&ombix_err) ||
 !ombix_isnoobj(ombix_S,3,&ombix_err)
 )
 goto ombix_lerror;
 else
 {
  double a = ((double)  ombix_tonumber(ombix_S,1,0));
  double b = ((double)  ombix_tonumber(ombix_S,2,0));
  {
   Pair ombix_ret = makepair(a,b);
   {
#ifdef __cplusplus
    /* ombix_ret dies with this block, so Lua gets a heap copy, registered with the collector that
       matches new. */
    void* ombix_obj = new Pair(ombix_ret);
    ombix_pushusertype(ombix_S,ombix_clone(ombix_S,ombix_obj,ombix_collect_Pair),"Pair");
#else
    /* The copy is a raw memory block, which is enough for a struct of two doubles; NULL selects
       the runtime's default releaser. */
    void* ombix_obj = ombix_copy(ombix_S,(void*)&ombix_ret,sizeof(Pair));
    ombix_pushusertype(ombix_S,ombix_clone(ombix_S,ombix_obj,NULL),"Pair");
#endif
   }
  }
 }
 return 1;
ombix_lerror:
 ombix_error(ombix_S,"#ferror in function 'makepair'.",&ombix_err);
 return 0;
}

/* function: pass (a lua_Object handed straight back) */
static int ombix_mini_pass00 (lua_State* ombix_S)
{
 ombix_Error ombix_err;
 if (
 !ombix_isvalue(ombix_S,1,0,&ombix_err) ||
 !ombix_isnoobj(ombix_S,2,&ombix_err)
 )
 goto ombix_lerror;
 else
 {
  lua_Object o = ((lua_Object)  ombix_tovalue(ombix_S,1,0));
  LUA_VALUE v = (LUA_VALUE) o;
  ombix_pushvalue(ombix_S,(int)v);
 }
 return 1;
ombix_lerror:
 ombix_error(ombix_S,"#ferror in function 'pass'.",&ombix_err);
 return 0;
}

/* get function: a of class Pair */
static int ombix_get_Pair_a (lua_State* ombix_S)
{
 Pair* self = (Pair*)  ombix_toobject(ombix_S,1,"Pair",0);
 /* This relies on ombix_error not returning, since the next line reads through self. */
 if (!self) ombix_error(ombix_S,"invalid 'self' in accessing variable 'a'",NULL);
 ombix_pushnumber(ombix_S,(lua_Number)self->a);
 return 1;
}

/* set function: a of class Pair */
static int ombix_set_Pair_a (lua_State* ombix_S)
{
 Pair* self = (Pair*)  ombix_toobject(ombix_S,1,"Pair",0);
 ombix_Error ombix_err;
 if (!self) ombix_error(ombix_S,"invalid 'self' in accessing variable 'a'",NULL);
 /* The check comes before the store, so a rejected value leaves the field as it was. The string
    '4' passes and is stored as the number 4. */
 if (!ombix_isnumber(ombix_S,2,0,&ombix_err))
 ombix_error(ombix_S,"#vinvalid type in variable assignment.",&ombix_err);
 self->a = ((double)  ombix_tonumber(ombix_S,2,0));
 return 0;
}

/* get function: counter */
static int ombix_get_counter (lua_State* ombix_S)
{
 ombix_pushinteger(ombix_S,(long long)counter);
 return 1;
}

/* set function: counter */
static int ombix_set_counter (lua_State* ombix_S)
{
 ombix_Error ombix_err;
 /* The range of int is given to both the check and the conversion, so 2^31 is refused before the
    cast could narrow it. */
 if (!ombix_isinteger(ombix_S,2,"int",OMBIX_RANGE(int),0,&ombix_err))
 ombix_error(ombix_S,"#vinvalid type in variable assignment.",&ombix_err);
 counter = ((int)  ombix_tointeger(ombix_S,2,OMBIX_RANGE(int),0));
 return 0;
}

/* get function: slots */
static int ombix_get_slots (lua_State* ombix_S)
{
 int ombix_index;
 ombix_Error ombix_err;
 if (!ombix_isnumber(ombix_S,2,0,&ombix_err))
 ombix_error(ombix_S,"#vinvalid type in array indexing.",&ombix_err);
 /* The result is a C index: m.slots[2] becomes 1 and reads slots[1], which is 2. */
 ombix_index = ombix_toindex(ombix_S,2);
 /* One past the end is not simply an error: m.slots[4] must raise, yet ipairs must be able to stop
    after three elements, so ombix_arrayend decides. */
 if (ombix_index<0 || ombix_index>=3)
 return ombix_arrayend(ombix_S,ombix_index,3);
 ombix_pushinteger(ombix_S,(long long)slots[ombix_index]);
 return 1;
}

/* Open function */
OMBIX_API int MINIBIND_OPEN (lua_State* ombix_S)
{
 ombix_open(ombix_S);
 ombix_reg_types(ombix_S);
 ombix_module(ombix_S,NULL,0);
 ombix_beginmodule(ombix_S,NULL);
 /* The 1 asks for module events, which counter and slots need because they are reached through
    accessor functions. */
 ombix_module(ombix_S,MINIBIND_STR(MINIBIND_MODULE),1);
 ombix_beginmodule(ombix_S,MINIBIND_STR(MINIBIND_MODULE));
 ombix_function(ombix_S,"sum",ombix_mini_sum00);
 ombix_function(ombix_S,"makepair",ombix_mini_makepair00);
 ombix_function(ombix_S,"pass",ombix_mini_pass00);
#ifdef __cplusplus
 /* The class gets the same collector as the objects makepair returns. */
 ombix_cclass(ombix_S,"Pair","Pair","",ombix_collect_Pair);
#else
 ombix_cclass(ombix_S,"Pair","Pair","",NULL);
#endif
 ombix_beginmodule(ombix_S,"Pair");
 ombix_variable(ombix_S,"a",ombix_get_Pair_a,ombix_set_Pair_a);
 /* This leaves the class scope, so that counter and slots land in the module and not in Pair. */
 ombix_endmodule(ombix_S);
 ombix_variable(ombix_S,"counter",ombix_get_counter,ombix_set_counter);
 /* The NULL setter makes the array read-only from Lua. */
 ombix_array(ombix_S,"slots",ombix_get_slots,NULL,3);
 { /* begin embedded lua code */
  static unsigned char B[] = {
   'l','o','a','d','e','d',' ','=',' ','(','l','o','a','d','e','d',' ','o','r',' ','0',')',
   ' ','+',' ','1'
  };
  /* B has no closing zero byte, so its length must be passed and sizeof gives it exactly. */
  lua_dobuffer(ombix_S,(char*)B,sizeof(B),"ombix: embedded Lua code");
 } /* end of embedded lua code */
 ombix_endmodule(ombix_S);
 ombix_endmodule(ombix_S);
 return 1;
}
