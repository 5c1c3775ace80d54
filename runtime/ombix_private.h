/*
** Helpers that the runtime's source files share. Not installed: bindings see
** only ombix.h.
*/

#ifndef OMBIX_PRIVATE_H
#define OMBIX_PRIVATE_H

#include "ombix.h"

/* absent: fewer values on the stack than the index's absolute value */
#define isabsent(L,lo)	(lua_gettop(L) < ((lo) < 0 ? -(lo) : (lo)))

/* a negative index keeps its value while values are pushed */
#define absindex(L,lo)	((lo) < 0 && (lo) > LUA_REGISTRYINDEX ? lua_gettop(L) + (lo) + 1 : (lo))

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
  OMBIX_PROXYKEY,     /* key, in a peer table, of the set of the object's member-array tables */
  OMBIX_COMMONCLASS,  /* the metatable at the end of every class chain */
  OMBIX_NTABLES
};

extern const char ombix_registrykeys[OMBIX_NTABLES];
extern const char* const ombix_registrynames[OMBIX_NTABLES];

/* pushes one of the tables above */
#define ombix_pushregistry(L,t)	(lua_pushlightuserdata(L, (void*)&ombix_registrykeys[t]), \
                                 lua_rawget(L, LUA_REGISTRYINDEX))

/* 1 when objects labelled with the type metatable at the top of the stack
   count as type: it is the metatable's name or in its super set. The stack is
   left as it was. */
int ombix_standsfor (lua_State* L, const char* type);

/* the pointer in the block of the box at lo; NULL for anything but a box */
void* ombix_boxvalue (lua_State* L, int lo);

/* The most metatables a walk up a class chain visits: Lua code can make the
   chain a cycle (setmetatable on a class table), which must end in an error. */
#define OMBIX_MAXCHAIN	100
#define OMBIX_CHAINERROR	"class hierarchy deeper than 100 levels (a cycle of class metatables?)"

#endif
