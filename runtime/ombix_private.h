/*
** Helpers that the runtime's source files share. Not installed: bindings see
** only ombix.h.
*/

#ifndef OMBIX_PRIVATE_H
#define OMBIX_PRIVATE_H

#include <string.h>

#include "ombix.h"

/* absent: fewer values on the stack than the index's absolute value */
#define isabsent(L,lo)	(lua_gettop(L) < ((lo) < 0 ? -(lo) : (lo)))

/* a negative index keeps its value while values are pushed */
#define absindex(L,lo)	((lo) < 0 && (lo) > LUA_REGISTRYINDEX ? lua_gettop(L) + (lo) + 1 : (lo))

/* a check's answer when it rejects: the record, when there is one, names the
   argument and the expected type */
static inline int ombix_reject (ombix_Error* err, int lo, int array, const char* type)
{
  if (err) {
    err->index = lo;
    err->array = array;
    err->type = type;
  }
  return 0;
}

/*
** The runtime's registry tables. Each is reached through a light userdata key,
** the address of its byte in ombix_registrykeys, so that no string is hashed on
** the way. ombix_open also files each one under its name (ombix_registrynames):
** another copy of the runtime linked into the same process (two Lua modules,
** each with the static library) finds them there and shares them.
*/
enum ombix_registrytable {
  OMBIX_SUPER,        /* type metatable -> super set (type name -> true) */
  OMBIX_GC,           /* object address -> releasing function */
  OMBIX_UBOX,         /* object address -> its box; weak values */
  OMBIX_COLLECTOR,    /* type metatable -> the collector of its class */
  OMBIX_FIELDSTRING,  /* table -> {index -> converted string}; weak keys */
  OMBIX_NOPEER,       /* the empty user value of boxes without Lua-side fields */
  OMBIX_PROXYKEY,     /* key, in a peer table, of the record of the object's member-array tables */
  OMBIX_ARRAYBLOCK,   /* the metatable of heap arrays of objects (ombix_newarray) */
  OMBIX_COMMONCLASS,  /* the metatable at the end of every class chain */
  OMBIX_NTABLES
};

extern const char ombix_registrykeys[OMBIX_NTABLES];
extern const char* const ombix_registrynames[OMBIX_NTABLES];

/* pushes one of the tables above */
#define ombix_pushregistry(L,t)	(lua_pushlightuserdata(L, (void*)&ombix_registrykeys[t]), \
                                 lua_rawget(L, LUA_REGISTRYINDEX))

/* Replaces the key at the top of the stack by the table stored under it in the
   table at t (a positive index); a new empty table is stored there first when
   the entry is no table. */
static inline void ombix_subtable (lua_State* L, int t)
{
  lua_pushvalue(L, -1);
  lua_rawget(L, t);
  if (lua_istable(L, -1)) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_insert(L, -3);
  lua_rawset(L, t);
}

/* the pointer in the block of the box at lo; NULL for anything but a box (a
   full userdata too small to hold a pointer is none either) */
static inline void* ombix_boxvalue (lua_State* L, int lo)
{
  if (lua_type(L, lo) != LUA_TUSERDATA || ombix_compat_udatalen(L, lo) < sizeof(void*))
    return NULL;
  return *(void**)lua_touserdata(L, lo);
}

/* 1 when objects labelled with the type metatable at the top of the stack
   count as type: it is the metatable's name (compared without making a Lua
   string) or in its super set. The stack is left as it was. */
static inline int ombix_standsfor (lua_State* L, const char* type)
{
  int ok;
  lua_pushvalue(L, -1);
  lua_rawget(L, LUA_REGISTRYINDEX);             /* mt name */
  ok = lua_type(L, -1) == LUA_TSTRING && strcmp(lua_tostring(L, -1), type) == 0;
  lua_pop(L, 1);
  if (!ok) {
    ombix_pushregistry(L, OMBIX_SUPER);
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);                          /* mt super set */
    if (lua_istable(L, -1)) {
      lua_pushstring(L, type);
      lua_rawget(L, -2);
      ok = lua_toboolean(L, -1);
      lua_pop(L, 1);
    }
    lua_pop(L, 2);
  }
  return ok;
}

/* the collector of a heap array of objects, in its metatable */
int ombix_collectarray (lua_State* L);

/* The most metatables a walk up a class chain visits: Lua code can make the
   chain a cycle (setmetatable on a class table), which must end in an error. */
#define OMBIX_MAXCHAIN	100
#define OMBIX_CHAINERROR	"class hierarchy deeper than 100 levels (a cycle of class metatables?)"

#endif
