/* ombix_push.c: pushes of C values and objects, and stores into table elements. */

#include "ombix_private.h"


/* registry[type], or nil when that is no metatable */
static void pushmetatable (lua_State* L, const char* type)
{
  lua_pushstring(L, type);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_pushnil(L);
  }
}


/*
** values
*/

void ombix_pushvalue (lua_State* L, int lo)
{
  lua_pushvalue(L, lo);
}

void ombix_pushboolean (lua_State* L, int value)
{
  lua_pushboolean(L, value != 0);
}

void ombix_pushnumber (lua_State* L, lua_Number value)
{
  lua_pushnumber(L, value);
}

void ombix_pushstring (lua_State* L, const char* value)
{
  if (value == NULL)
    lua_pushnil(L);
  else
    lua_pushstring(L, value);
}

void ombix_pushlstring (lua_State* L, const char* value, size_t size)
{
  lua_pushlstring(L, value, size);
}

void ombix_pushuserdata (lua_State* L, void* value)
{
  if (value == NULL)
    lua_pushnil(L);
  else
    lua_pushlightuserdata(L, value);
}

/*
** One box per address: an address seen before gets its box back, relabelled
** only when type is not among the names its current label already stands for,
** so a box keeps the most derived type it was pushed as. A new box starts
** without Lua-side fields: its user value is the shared empty table.
*/
void ombix_pushusertype (lua_State* L, void* value, const char* type)
{
  if (value == NULL) {
    lua_pushnil(L);
    return;
  }
  ombix_pushregistry(L, OMBIX_UBOX);            /* ubox */
  lua_pushlightuserdata(L, value);
  lua_rawget(L, -2);                            /* ubox u */
  if (lua_type(L, -1) != LUA_TUSERDATA) {
    lua_pop(L, 1);
    /* The allocation of the box may run finalizers, among them that of an
       old box of this address, dropped by Lua: it must find the address
       taken (by any value but itself), or it would release the object that
       the new box is about to hold. */
    lua_pushlightuserdata(L, value);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    *(void**)lua_newuserdata(L, sizeof(void*)) = value;
    lua_pushlightuserdata(L, value);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    ombix_pushregistry(L, OMBIX_NOPEER);
    ombix_compat_setuservalue(L, -2);
    pushmetatable(L, type);
    lua_setmetatable(L, -2);
  }
  else {
    int keep = 0;
    if (lua_getmetatable(L, -1)) {              /* ubox u mt */
      keep = ombix_standsfor(L, type);
      lua_pop(L, 1);
    }
    if (!keep) {
      pushmetatable(L, type);
      lua_setmetatable(L, -2);
    }
  }
  lua_remove(L, -2);
}


/*
** table elements: stored with lua_settable, so __newindex applies; the key is
** an integer, as the elements of a Lua array are
*/

void ombix_pushfieldvalue (lua_State* L, int lo, int index, int value)
{
  lo = absindex(L, lo);
  value = absindex(L, value);
  lua_pushinteger(L, index);
  lua_pushvalue(L, value);
  lua_settable(L, lo);
}

void ombix_pushfieldboolean (lua_State* L, int lo, int index, int value)
{
  lo = absindex(L, lo);
  lua_pushinteger(L, index);
  ombix_pushboolean(L, value);
  lua_settable(L, lo);
}

void ombix_pushfieldnumber (lua_State* L, int lo, int index, lua_Number value)
{
  lo = absindex(L, lo);
  lua_pushinteger(L, index);
  lua_pushnumber(L, value);
  lua_settable(L, lo);
}

void ombix_pushfieldstring (lua_State* L, int lo, int index, const char* value)
{
  lo = absindex(L, lo);
  lua_pushinteger(L, index);
  ombix_pushstring(L, value);
  lua_settable(L, lo);
}

void ombix_pushfielduserdata (lua_State* L, int lo, int index, void* value)
{
  lo = absindex(L, lo);
  lua_pushinteger(L, index);
  ombix_pushuserdata(L, value);
  lua_settable(L, lo);
}

void ombix_pushfieldusertype (lua_State* L, int lo, int index, void* value,
                              const char* type)
{
  lo = absindex(L, lo);
  lua_pushinteger(L, index);
  ombix_pushusertype(L, value, type);
  lua_settable(L, lo);
}
