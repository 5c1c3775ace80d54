/*
** Lua version differences, in one place. The runtime and the generated
** bindings are written against the Lua 5.0 interface (library openers,
** lua_dobuffer, lua_setgcthreshold) and the ombix_compat_ names below; this
** header gives both the same behaviour on Lua 5.1, 5.2, 5.3, 5.4 and LuaJIT 2.1,
** choosing by the LUA_VERSION_NUM of the Lua headers on the include path.
*/

#ifndef OMBIX_COMPAT_H
#define OMBIX_COMPAT_H

#include <limits.h>
#include <stdint.h>
#include <stdio.h>

/* Lua's own headers carry no C linkage marks */
#ifdef __cplusplus
extern "C" {
#endif
#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"
#ifdef __cplusplus
}
#endif

/* static inline: nothing to link, no warning when unused */
#define OMBIX_COMPAT_INLINE static inline

#if !defined(LUA_VERSION_NUM) || LUA_VERSION_NUM < 501 || LUA_VERSION_NUM > 504
#error "ombix: unsupported Lua version (ombix supports Lua 5.1, 5.2, 5.3, 5.4 and LuaJIT 2.1)"
#endif


/*
** What every version shares
*/

OMBIX_COMPAT_INLINE int ombix_compat_panic (lua_State* L)
{
  fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", lua_tostring(L, -1));
  return 0;
}

/* A state with the given allocator, reporting unprotected errors as
   luaL_newstate does. A LuaJIT without its own 64-bit allocator hook refuses
   a foreign allocator: the state then uses LuaJIT's. */
OMBIX_COMPAT_INLINE lua_State* ombix_compat_newstate (lua_Alloc f, void* ud)
{
  lua_State* L = lua_newstate(f, ud);
  if (L == NULL)
    L = luaL_newstate();
  if (L)
    lua_atpanic(L, ombix_compat_panic);
  return L;
}

/* A metatable registered both ways, name -> metatable and metatable -> name,
   left on the stack; 0 when the name was taken (its value is left instead).
   Built by hand on every version: luaL_newmetatable records only the first
   way, and from 5.3 on it adds a "__name" field that bound classes would show. */
OMBIX_COMPAT_INLINE int ombix_compat_newmetatable (lua_State* L, const char* name)
{
  lua_pushstring(L, name);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isnil(L, -1))
    return 0;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushstring(L, name);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_pushvalue(L, -1);
  lua_pushstring(L, name);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 1;
}

/* whether a string can be a numeral: it starts as a number does (digit, sign,
   point, blank) or, on 5.1 and LuaJIT, whose numbers take them, as inf and nan
   do. Converting costs (member names such as "inc" and "next" would each go
   through strtod): a string of letters is not tried twice. */
OMBIX_COMPAT_INLINE int ombix_compat_numeral (const char* s)
{
  switch (*s) {
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
    case '+': case '-': case '.':
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
      return 1;
#if LUA_VERSION_NUM == 501
    case 'i': case 'I':
      return (s[1] | 0x20) == 'n' && (s[2] | 0x20) == 'f';
    case 'n': case 'N':
      return (s[1] | 0x20) == 'a' && (s[2] | 0x20) == 'n';
#endif
    default:
      return 0;
  }
}

/* 5.0 reported a failed chunk through _ALERT, or on stderr without one */
OMBIX_COMPAT_INLINE void ombix_compat_alert (lua_State* L)
{
  lua_getglobal(L, "_ALERT");
  if (lua_isfunction(L, -1)) {
    lua_pushvalue(L, -2);
    lua_call(L, 1, 0);
  }
  else {
    const char* msg = lua_tostring(L, -2);
    fprintf(stderr, "%s\n", msg ? msg : "(error object is not a string)");
    lua_pop(L, 1);
  }
  lua_pop(L, 1);  /* the message */
}

OMBIX_COMPAT_INLINE int lua_dobuffer (lua_State* L, const char* buff, size_t size,
                                      const char* name)
{
  int status = luaL_loadbuffer(L, buff, size, name);
  if (status == 0)
    status = lua_pcall(L, 0, 0, 0);
  if (status != 0)
    ombix_compat_alert(L);
  return status;
}

/* 5.0 collected at once when the use (in Kbytes) had reached the new
   threshold, so 0 means a full collection now; later Luas pace themselves */
OMBIX_COMPAT_INLINE void lua_setgcthreshold (lua_State* L, int threshold)
{
  if (threshold <= lua_gc(L, LUA_GCCOUNT, 0))
    lua_gc(L, LUA_GCCOLLECT, 0);
}


#if LUA_VERSION_NUM == 501

/*
** Lua 5.1 and LuaJIT 2.1
*/

/* lua.h already maps lua_open() to luaL_newstate() */

/* library openers must run as Lua functions; these take the 5.0 call form */
OMBIX_COMPAT_INLINE int ombix_compat_openlib (lua_State* L, lua_CFunction open,
                                              const char* name)
{
  lua_pushcfunction(L, open);
  lua_pushstring(L, name);
  lua_call(L, 1, 0);
  return 0;
}

/* 5.1's base library carries the coroutine functions, as 5.0's did */
#define luaopen_base(L)	ombix_compat_openlib(L, luaopen_base, "")

#define ombix_compat_pushglobals(L)	lua_pushvalue(L, LUA_GLOBALSINDEX)
#define ombix_compat_udatalen(L,i)	lua_objlen(L, i)
/* the user value of a full userdata is its environment table: a new one gets
   the running function's, so the runtime sets its own at creation */
#define ombix_compat_getuservalue(L,i)	lua_getfenv(L, i)
#define ombix_compat_setuservalue(L,i)	lua_setfenv(L, i)
/* a new userdata at the top gets the user value that push pushes */
#define ombix_compat_newuservalue(L,push)	((push), lua_setfenv(L, -2))
/* pushes the user value of a box without fields, what push pushes (an
   environment is always a table) */
#define ombix_compat_pushnouservalue(L,push)	(push)
/* pushes the user value of the full userdata at i; whether it is a table (an
   environment always is) */
#define ombix_compat_getusertable(L,i)	(lua_getfenv(L, i), 1)
/* Pushes the user value of the full userdata at i; whether it is a table that
   may hold fields: not the empty one at nopeer. */
#define ombix_compat_getpeer(L,i,nopeer)	(lua_getfenv(L, i), !lua_rawequal(L, -1, nopeer))
/* the value at i (above 2) moved to 2, the stack cut there */
#define ombix_compat_keepat2(L,i)	(lua_settop(L, i), lua_replace(L, 2))

/* The number at idx; *isnum tells a number (or numeric string) from anything
   else. Only a 0 needs a second look (a string not twice when it cannot be a
   numeral). */
OMBIX_COMPAT_INLINE lua_Number ombix_compat_tonumber (lua_State* L, int idx, int* isnum)
{
  lua_Number n = lua_tonumber(L, idx);
  if (n != 0)
    *isnum = 1;
  else {
    int t = lua_type(L, idx);
    *isnum = t == LUA_TNUMBER ||
             (t == LUA_TSTRING && ombix_compat_numeral(lua_tostring(L, idx)) && lua_isnumber(L, idx));
  }
  return n;
}

#else

/*
** Lua 5.2, 5.3 and 5.4
*/

#define lua_open()	luaL_newstate()

/* a library opened as 5.0 did: loaded, and set as a global */
OMBIX_COMPAT_INLINE int ombix_compat_openlib (lua_State* L, lua_CFunction open,
                                              const char* name)
{
  luaL_requiref(L, name, open, 1);
  lua_pop(L, 1);
  return 0;
}

/* 5.0's base library carried the coroutine functions */
#define luaopen_base(L)	(ombix_compat_openlib(L, luaopen_base, "_G"), \
                         ombix_compat_openlib(L, luaopen_coroutine, LUA_COLIBNAME))

/* the globals are a table in the registry, the same for every thread */
#define ombix_compat_pushglobals(L)	lua_pushglobaltable(L)
#define ombix_compat_udatalen(L,i)	lua_rawlen(L, i)
/* a userdata's user value: nil in a new one (the runtime sets its own at
   creation); 5.2 takes only tables (and nil), which is all the runtime stores */
#define ombix_compat_getuservalue(L,i)	((void)lua_getuservalue(L, i))
#define ombix_compat_setuservalue(L,i)	lua_setuservalue(L, i)
/* a new userdata's nil user value reads as the empty one: push is not needed */
#define ombix_compat_newuservalue(L,push)	((void)0)
/* a box without fields has nil again, which the member lookup tells from a
   table by the type alone */
#define ombix_compat_pushnouservalue(L,push)	lua_pushnil(L)
#if LUA_VERSION_NUM >= 503
#define ombix_compat_getusertable(L,i)	(lua_getuservalue(L, i) == LUA_TTABLE)
#else
#define ombix_compat_getusertable(L,i)	(lua_getuservalue(L, i), lua_istable(L, -1))
#endif
#define ombix_compat_getpeer(L,i,nopeer)	ombix_compat_getusertable(L, i)
/* a copy and a cut: lua_replace is a copy and a cut already, and a cut costs
   more from 5.4 on, where it looks for variables to close */
#define ombix_compat_keepat2(L,i)	(lua_copy(L, i, 2), lua_settop(L, 2))

#endif

#if LUA_VERSION_NUM == 502
#define ombix_compat_tonumber(L,idx,isnum)	lua_tonumberx(L, idx, isnum)
#endif

/* the other openers, in the 5.0 call form; the inner names are not expanded
   again: they call Lua's own openers */
#define luaopen_table(L)	ombix_compat_openlib(L, luaopen_table, LUA_TABLIBNAME)
#define luaopen_string(L)	ombix_compat_openlib(L, luaopen_string, LUA_STRLIBNAME)
#define luaopen_math(L)	ombix_compat_openlib(L, luaopen_math, LUA_MATHLIBNAME)
#define luaopen_debug(L)	ombix_compat_openlib(L, luaopen_debug, LUA_DBLIBNAME)
/* 5.0's io library carried the os functions as well */
#define luaopen_io(L)	(ombix_compat_openlib(L, luaopen_io, LUA_IOLIBNAME), \
                         ombix_compat_openlib(L, luaopen_os, LUA_OSLIBNAME))
#define luaopen_loadlib(L)	ombix_compat_openlib(L, luaopen_package, LUA_LOADLIBNAME)


/* lua_rawget, answering the type of the value it pushed, as it does from 5.3 on */
#if LUA_VERSION_NUM >= 503
#define ombix_compat_rawget(L,idx)	lua_rawget(L, idx)
#else
OMBIX_COMPAT_INLINE int ombix_compat_rawget (lua_State* L, int idx)
{
  lua_rawget(L, idx);
  return lua_type(L, -1);
}
#endif


/*
** An object's address as the key of its box in a box table. From Lua 5.3 on
** it is an integer when one holds every address: an integer key takes the
** table's integer path, where a light userdata takes the generic one. It stays
** unique per address and, like a light userdata, keeps nothing alive. t is a
** table's positive index, and push an expression that pushes the value to set
** (naming slots by positive indices): both are read after the key is pushed.
** The read pushes the entry and gives 0 when it is nil, which is known without
** asking from Lua 5.3 on (else it gives 1).
*/
#if LUA_VERSION_NUM >= 503 && LUA_MAXINTEGER >= INTPTR_MAX
#define ombix_compat_pushaddress(L,p)	lua_pushinteger(L, (lua_Integer)(intptr_t)(p))
#define ombix_compat_getaddress(L,t,p)	(lua_rawgeti(L, t, (lua_Integer)(intptr_t)(p)) != LUA_TNIL)
#define ombix_compat_setaddress(L,t,p,push)	((void)(push), lua_rawseti(L, t, (lua_Integer)(intptr_t)(p)))
#else
#define ombix_compat_pushaddress(L,p)	lua_pushlightuserdata(L, (void*)(p))
#define ombix_compat_getaddress(L,t,p)	(lua_pushlightuserdata(L, (void*)(p)), lua_rawget(L, t), 1)
#define ombix_compat_setaddress(L,t,p,push)	(lua_pushlightuserdata(L, (void*)(p)), (void)(push), \
                                         lua_rawset(L, t))
#endif


/*
** Integers: from Lua 5.3 on a number is an integer or a float, and integral C
** values travel as integers, 64 bits wide. Before, every number is a float.
*/

#if LUA_VERSION_NUM >= 503

/* 1 and *v set when the value at idx is an integer, or a float or string
   that converts to one exactly; 0 otherwise (the caller reads a float) */
OMBIX_COMPAT_INLINE int ombix_compat_tointeger (lua_State* L, int idx, long long* v)
{
  int isint;
  lua_Integer i = lua_tointegerx(L, idx, &isint);
  *v = (long long)i;
  return isint;
}

/* whether the number at idx is an integer, not a float: only from 5.3 on can
   a number tell (an overload's exact match for an integral parameter) */
#define ombix_compat_isintegral(L,idx)	lua_isinteger(L, idx)

/* the float at idx, once ombix_compat_tointeger has refused it (a string that
   cannot be a numeral is not converted again) */
OMBIX_COMPAT_INLINE lua_Number ombix_compat_tonumber (lua_State* L, int idx, int* isnum)
{
  int t = lua_type(L, idx);
  if (t == LUA_TNUMBER || (t == LUA_TSTRING && ombix_compat_numeral(lua_tostring(L, idx))))
    return lua_tonumberx(L, idx, isnum);
  *isnum = 0;
  return 0;
}

#if LUA_MAXINTEGER >= LLONG_MAX
#define ombix_compat_pushinteger(L,v)	lua_pushinteger(L, (lua_Integer)(v))
#else
/* a Lua built with narrow integers takes wider values as floats */
OMBIX_COMPAT_INLINE void ombix_compat_pushinteger (lua_State* L, long long v)
{
  if (v >= LUA_MININTEGER && v <= LUA_MAXINTEGER)
    lua_pushinteger(L, (lua_Integer)v);
  else
    lua_pushnumber(L, (lua_Number)v);
}
#endif

/* above the largest Lua integer, an unsigned value is the nearest float */
OMBIX_COMPAT_INLINE void ombix_compat_pushunsigned (lua_State* L, unsigned long long v)
{
  if (v <= (unsigned long long)LUA_MAXINTEGER)
    lua_pushinteger(L, (lua_Integer)v);
  else
    lua_pushnumber(L, (lua_Number)v);
}

#else

OMBIX_COMPAT_INLINE int ombix_compat_tointeger (lua_State* L, int idx, long long* v)
{
  (void)L;
  (void)idx;
  *v = 0;
  return 0;
}

#define ombix_compat_pushinteger(L,v)	lua_pushnumber(L, (lua_Number)(v))
#define ombix_compat_pushunsigned(L,v)	lua_pushnumber(L, (lua_Number)(v))
#define ombix_compat_isintegral(L,idx)	((void)(L), (void)(idx), 1)

#endif

#endif
