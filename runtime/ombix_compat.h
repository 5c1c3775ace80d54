/*
** Lua version differences, in one place. The runtime and the generated
** bindings are written against the Lua 5.0 interface; this header supplies
** what a later Lua no longer has, guarded by LUA_VERSION_NUM.
*/

#ifndef OMBIX_COMPAT_H
#define OMBIX_COMPAT_H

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

#if !defined(LUA_VERSION_NUM)

/* Lua 5.0: the interface the rest of ombix is written against */

#define ombix_compat_newmetatable(L,name)	luaL_newmetatable(L, name)
/* 5.0 takes no allocator: the state uses the C library's */
#define ombix_compat_newstate(f,ud)	((void)(f), (void)(ud), lua_open())
#define ombix_compat_pushglobals(L)	lua_pushvalue(L, LUA_GLOBALSINDEX)
/* 5.0 cannot tell a userdata's size: every block is taken to hold a pointer */
#define ombix_compat_udatalen(L,i)	sizeof(void*)

#elif LUA_VERSION_NUM == 501

/* lua.h already maps lua_open() to luaL_newstate() */

OMBIX_COMPAT_INLINE int ombix_compat_panic (lua_State* L)
{
  fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", lua_tostring(L, -1));
  return 0;
}

/* a state with the given allocator, reporting unprotected errors as
   luaL_newstate does */
OMBIX_COMPAT_INLINE lua_State* ombix_compat_newstate (lua_Alloc f, void* ud)
{
  lua_State* L = lua_newstate(f, ud);
  if (L)
    lua_atpanic(L, ombix_compat_panic);
  return L;
}

/* library openers must run as Lua functions; these take the 5.0 call form */
OMBIX_COMPAT_INLINE int ombix_compat_openlib (lua_State* L, lua_CFunction open,
                                              const char* name)
{
  lua_pushcfunction(L, open);
  lua_pushstring(L, name);
  lua_call(L, 1, 0);
  return 0;
}

/* the inner names are not expanded again: they call Lua's own openers */
#define luaopen_base(L)	ombix_compat_openlib(L, luaopen_base, "")
#define luaopen_table(L)	ombix_compat_openlib(L, luaopen_table, LUA_TABLIBNAME)
#define luaopen_string(L)	ombix_compat_openlib(L, luaopen_string, LUA_STRLIBNAME)
#define luaopen_math(L)	ombix_compat_openlib(L, luaopen_math, LUA_MATHLIBNAME)
#define luaopen_debug(L)	ombix_compat_openlib(L, luaopen_debug, LUA_DBLIBNAME)
/* 5.0's io library carried the os functions as well */
#define luaopen_io(L)	(ombix_compat_openlib(L, luaopen_io, LUA_IOLIBNAME), \
                         ombix_compat_openlib(L, luaopen_os, LUA_OSLIBNAME))
#define luaopen_loadlib(L)	ombix_compat_openlib(L, luaopen_package, LUA_LOADLIBNAME)

/* 5.0 reported a failed chunk through _ALERT, or on stderr without one */
OMBIX_COMPAT_INLINE void ombix_compat_alert (lua_State* L)
{
  lua_pushliteral(L, "_ALERT");
  lua_gettable(L, LUA_GLOBALSINDEX);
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
   threshold, so 0 means a full collection now; 5.1 paces itself after that */
OMBIX_COMPAT_INLINE void lua_setgcthreshold (lua_State* L, int threshold)
{
  if (threshold <= lua_gc(L, LUA_GCCOUNT, 0))
    lua_gc(L, LUA_GCCOLLECT, 0);
}

/* 5.1's luaL_newmetatable records only name -> metatable; add the way back */
OMBIX_COMPAT_INLINE int ombix_compat_newmetatable (lua_State* L, const char* name)
{
  if (!luaL_newmetatable(L, name))
    return 0;
  lua_pushvalue(L, -1);
  lua_pushstring(L, name);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 1;
}

#define ombix_compat_pushglobals(L)	lua_pushvalue(L, LUA_GLOBALSINDEX)
#define ombix_compat_udatalen(L,i)	lua_objlen(L, i)
/* the user value of a full userdata is its environment table: a new one gets
   the running function's, so the runtime sets its own at creation */
#define ombix_compat_getuservalue(L,i)	lua_getfenv(L, i)
#define ombix_compat_setuservalue(L,i)	lua_setfenv(L, i)

#else
#error "ombix: unsupported Lua version"
#endif

#endif
