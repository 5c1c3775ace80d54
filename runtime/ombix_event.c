/* ombix_event.c: metatable events of bound modules and objects. */

#include <string.h>

#include "ombix.h"


static int class_newindex_event (lua_State* L);

/* store key/value (stack indices) in the peer table of the object at obj */
static void storeatpeer (lua_State* L, int obj, int key, int value)
{
  lua_pushliteral(L, "ombix_peer");
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_pushvalue(L, obj);
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, obj);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_pushvalue(L, key);
  lua_pushvalue(L, value);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}


/*
** module events
*/

/* also the lookup in a class table: getter, array table or nil */
static int module_index_event (lua_State* L)
{
  if (!lua_istable(L, 1)) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushliteral(L, ".get");
  lua_rawget(L, 1);
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (lua_iscfunction(L, -1)) {
      lua_call(L, 0, 1);
      return 1;
    }
    if (lua_istable(L, -1))
      return 1;
  }
  lua_pushnil(L);
  return 1;
}

/* The setter of key 2 in the ".set" table of the table at t, called with the
   receiver (1) and the value (3); 1 when there was one. */
static int callsetter (lua_State* L, int t)
{
  lua_pushliteral(L, ".set");
  lua_rawget(L, t);
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (lua_iscfunction(L, -1)) {
      lua_pushvalue(L, 1);
      lua_pushvalue(L, 3);
      lua_call(L, 2, 0);
      return 1;
    }
  }
  return 0;
}

static int module_newindex_event (lua_State* L)
{
  if (!lua_istable(L, 1))
    return 0;
  lua_settop(L, 3);
  if (callsetter(L, 1))
    return 0;
  lua_settop(L, 3);
  if (lua_getmetatable(L, 1) && lua_getmetatable(L, -1)) {
    lua_pushliteral(L, "__newindex");
    lua_rawget(L, -2);
    /* a class chain above the table would hand it straight back: store raw */
    if (lua_isfunction(L, -1) && lua_tocfunction(L, -1) != class_newindex_event) {
      lua_pushvalue(L, 1);
      lua_pushvalue(L, 2);
      lua_pushvalue(L, 3);
      lua_call(L, 3, 0);
    }
  }
  lua_settop(L, 3);
  lua_rawset(L, 1);
  return 0;
}


/*
** class events
*/

/* lua_isnumber, without converting the member names that cannot be numbers;
   every member access asks this */
static int isnumerickey (lua_State* L, int i)
{
  int t = lua_type(L, i);
  return t == LUA_TNUMBER ||
         (t == LUA_TSTRING && ombix_compat_numeral(lua_tostring(L, i)) && lua_isnumber(L, i));
}

/* The index event runs on every member access; its closure keeps what it looks
   up each time: the peer table and the two key strings. */
#define PEERS	lua_upvalueindex(1)
#define GET	lua_upvalueindex(2)
#define GETI	lua_upvalueindex(3)

static int class_index_event (lua_State* L)
{
  int numeric;
  if (lua_type(L, 1) != LUA_TUSERDATA) {
    if (lua_istable(L, 1))
      return module_index_event(L);
    lua_pushnil(L);
    return 1;
  }
  lua_settop(L, 2);
  lua_pushvalue(L, 1);
  lua_rawget(L, PEERS);
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1))     /* false is a present field */
      return 1;
  }
  lua_settop(L, 2);
  numeric = isnumerickey(L, 2);
  lua_pushvalue(L, 1);
  while (lua_getmetatable(L, -1)) {     /* 3: the metatable reached */
    lua_replace(L, 3);
    if (numeric) {
      lua_pushvalue(L, GETI);
      lua_rawget(L, 3);
      if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_call(L, 2, 1);
        return 1;
      }
    }
    else {
      lua_pushvalue(L, 2);
      lua_rawget(L, 3);
      if (!lua_isnil(L, -1))
        return 1;
      lua_pushvalue(L, GET);
      lua_rawget(L, 3);
      if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
          lua_pushvalue(L, 1);
          lua_pushvalue(L, 2);
          lua_call(L, 2, 1);
          return 1;
        }
        if (lua_istable(L, -1)) {
          /* an array member: one proxy per object, kept in its peer table */
          lua_newtable(L);
          lua_pushliteral(L, ".self");
          lua_pushlightuserdata(L, ombix_tousertype(L, 1, NULL));
          lua_rawset(L, -3);
          lua_pushvalue(L, -2);
          lua_setmetatable(L, -2);
          storeatpeer(L, 1, 2, lua_gettop(L));
          return 1;
        }
      }
    }
    lua_settop(L, 3);
  }
  lua_pushnil(L);
  return 1;
}

static int class_newindex_event (lua_State* L)
{
  int numeric;
  if (lua_type(L, 1) != LUA_TUSERDATA) {
    if (lua_istable(L, 1))
      return module_newindex_event(L);
    return 0;
  }
  lua_settop(L, 3);
  numeric = isnumerickey(L, 2);
  lua_pushvalue(L, 1);
  while (lua_getmetatable(L, -1)) {     /* 4: the metatable reached */
    lua_replace(L, 4);
    if (numeric) {
      lua_pushliteral(L, ".seti");
      lua_rawget(L, 4);
      if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_call(L, 3, 0);
        return 0;
      }
    }
    else if (callsetter(L, 4))
      return 0;
    lua_settop(L, 4);
  }
  storeatpeer(L, 1, 2, 3);
  return 0;
}

/* the left operand's chain decides; Lua turns comparison results into booleans */
static int do_operator (lua_State* L, const char* op)
{
  lua_settop(L, 2);
  if (lua_isuserdata(L, 1)) {
    lua_pushvalue(L, 1);
    while (lua_getmetatable(L, -1)) {   /* 3: the metatable reached */
      lua_replace(L, 3);
      lua_pushstring(L, op);
      lua_rawget(L, 3);
      if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_call(L, 2, 1);
        return 1;
      }
      lua_pop(L, 1);
    }
  }
  ombix_error(L, "Attempt to perform operation on an invalid operand", NULL);
  return 0;
}

/* Lua 5.1 compares two values through __eq, __lt or __le only when both carry
   the same event function, and there every type metatable has functions of its
   own. Later Luas share one C function among them (5.4 even takes either
   operand's event), so the comparison events keep the 5.1 answer themselves:
   only objects of one type compare; others are unequal, and ordering them is
   the error Lua 5.1 raises. */
static int sametype (lua_State* L)
{
  int same = 0;
  if (lua_type(L, 1) == LUA_TUSERDATA && lua_type(L, 2) == LUA_TUSERDATA &&
      lua_getmetatable(L, 1)) {
    if (lua_getmetatable(L, 2)) {
      same = lua_rawequal(L, -1, -2);
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  return same;
}

static int do_order (lua_State* L, const char* op)
{
  const char* t1 = luaL_typename(L, 1);
  const char* t2 = luaL_typename(L, 2);
  if (sametype(L))
    return do_operator(L, op);
  if (strcmp(t1, t2) == 0)
    return luaL_error(L, "attempt to compare two %s values", t1);
  return luaL_error(L, "attempt to compare %s with %s", t1, t2);
}

static int class_add_event (lua_State* L) { return do_operator(L, ".add"); }
static int class_sub_event (lua_State* L) { return do_operator(L, ".sub"); }
static int class_mul_event (lua_State* L) { return do_operator(L, ".mul"); }
static int class_div_event (lua_State* L) { return do_operator(L, ".div"); }
static int class_lt_event (lua_State* L) { return do_order(L, ".lt"); }
static int class_le_event (lua_State* L) { return do_order(L, ".le"); }

static int class_eq_event (lua_State* L)
{
  if (sametype(L))
    return do_operator(L, ".eq");
  lua_pushboolean(L, 0);
  return 1;
}

static int class_gc_event (lua_State* L)
{
  void* value = ombix_tousertype(L, 1, NULL);
  if (value == NULL)          /* unbound: nothing to release */
    return 0;
  lua_pushliteral(L, "ombix_gc");
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_pushlightuserdata(L, value);
  lua_rawget(L, -2);
  if (lua_isfunction(L, -1)) {
    lua_pushvalue(L, 1);
    lua_call(L, 1, 0);
    /* removed only after the call: a collector that fails keeps its entry.
       The box is emptied too: Lua code can call this event itself, on an
       object it still uses, which must then find no object rather than a
       freed one. */
    ombix_unbind(L, 1);
  }
  return 0;
}


/*
** installers
*/

static void setevent (lua_State* L, const char* name, lua_CFunction f)
{
  lua_pushstring(L, name);
  lua_pushcfunction(L, f);
  lua_rawset(L, -3);
}

void ombix_classevents (lua_State* L)
{
  lua_pushliteral(L, "__index");
  lua_pushliteral(L, "ombix_peer");
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_pushliteral(L, ".get");
  lua_pushliteral(L, ".geti");
  lua_pushcclosure(L, class_index_event, 3);
  lua_rawset(L, -3);
  setevent(L, "__newindex", class_newindex_event);
  setevent(L, "__add", class_add_event);
  setevent(L, "__sub", class_sub_event);
  setevent(L, "__mul", class_mul_event);
  setevent(L, "__div", class_div_event);
  setevent(L, "__lt", class_lt_event);
  setevent(L, "__le", class_le_event);
  setevent(L, "__eq", class_eq_event);
  setevent(L, "__gc", class_gc_event);
}

void ombix_moduleevents (lua_State* L)
{
  setevent(L, "__index", module_index_event);
  setevent(L, "__newindex", module_newindex_event);
}

int ombix_ismodulemetatable (lua_State* L)
{
  int is = 0;
  if (lua_getmetatable(L, -1)) {
    lua_pushliteral(L, "__index");
    lua_rawget(L, -2);
    is = lua_tocfunction(L, -1) == module_index_event;
    lua_pop(L, 2);
  }
  return is;
}
