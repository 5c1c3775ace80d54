/* ombix_event.c: metatable events of bound modules and objects. */

#include "ombix_private.h"


static int class_newindex_event (lua_State* L);

/* Pushes the peer table of the object at obj (a positive index), making it
   first when the object has none. A box's peer table is its user value, so it
   goes with the box: nothing outside refers to it, and the tables it holds may
   refer back to the box without keeping it alive. */
static void pushpeer (lua_State* L, int obj)
{
  ombix_compat_getuservalue(L, obj);
  ombix_pushregistry(L, OMBIX_NOPEER);
  if (lua_istable(L, -2) && !lua_rawequal(L, -1, -2)) {
    lua_pop(L, 1);
    return;
  }
  lua_pop(L, 2);
  lua_newtable(L);
  lua_pushvalue(L, -1);
  ombix_compat_setuservalue(L, obj);
}

/* store key/value (positive stack indices) in the peer table of the object at obj */
static void storeatpeer (lua_State* L, int obj, int key, int value)
{
  pushpeer(L, obj);
  lua_pushvalue(L, key);
  lua_pushvalue(L, value);
  lua_rawset(L, -3);
  lua_pop(L, 1);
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

/* The setter of key 2 in the ".set" table (its name at setkey) of the table at
   t, called with the receiver (1) and the value (3); 1 when there was one. */
static int callsetter (lua_State* L, int t, int setkey)
{
  lua_pushvalue(L, setkey);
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
  lua_pushliteral(L, ".set");
  if (callsetter(L, 1, 4))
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

/* The next metatable up the chain of the value at the top, replacing it; 0 at
   the end. depth counts the metatables visited: a chain that never ends (Lua
   code made a cycle of class metatables) raises an error. */
static int nextinchain (lua_State* L, int* depth)
{
  if (!lua_getmetatable(L, -1))
    return 0;
  if (++*depth > OMBIX_MAXCHAIN)
    luaL_error(L, OMBIX_CHAINERROR);
  lua_replace(L, -2);
  return 1;
}

/* The index event runs on every member access; its closure keeps the key
   strings it looks up each time, and the user value of boxes without fields. */
#define GET	lua_upvalueindex(1)
#define GETI	lua_upvalueindex(2)
#define SELF	lua_upvalueindex(3)
#define NOPEER	lua_upvalueindex(4)

/*
** The member array's table of the object at 1 for the member name at 2, with
** the array table at the top as its metatable. It refers to the object's box,
** so the object lives as long as the table. The runtime's record of the
** object's member-array tables, in its peer table under the proxy key, maps
** the name to the table (one table per object and member, made once) and the
** table to true (by which the accessors know the tables the runtime made). The
** peer table also holds it under the name, where later reads find it first.
*/
static int pushproxy (lua_State* L)
{
  int array = lua_gettop(L);
  int peer = array + 1, made = array + 2;
  pushpeer(L, 1);
  ombix_pushregistry(L, OMBIX_PROXYKEY);
  ombix_subtable(L, peer);
  lua_pushvalue(L, 2);
  lua_rawget(L, made);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, SELF);
    lua_pushvalue(L, 1);
    lua_rawset(L, -3);
    lua_pushvalue(L, array);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, made);
    lua_pushvalue(L, -1);
    lua_pushboolean(L, 1);
    lua_rawset(L, made);
  }
  lua_pushvalue(L, 2);
  lua_pushvalue(L, -2);
  lua_rawset(L, peer);
  return 1;
}

static int class_index_event (lua_State* L)
{
  int numeric, depth = 0;
  if (lua_type(L, 1) != LUA_TUSERDATA) {
    if (lua_istable(L, 1))
      return module_index_event(L);
    lua_pushnil(L);
    return 1;
  }
  lua_settop(L, 2);
  ombix_compat_getuservalue(L, 1);
  if (!lua_rawequal(L, 3, NOPEER) && lua_istable(L, 3)) {
    lua_pushvalue(L, 2);
    lua_rawget(L, 3);
    if (!lua_isnil(L, -1))     /* false is a present field */
      return 1;
  }
  lua_settop(L, 2);
  numeric = isnumerickey(L, 2);
  lua_pushvalue(L, 1);
  while (nextinchain(L, &depth)) {     /* 3: the metatable reached */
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
        if (lua_istable(L, -1))
          return pushproxy(L);
      }
    }
    lua_settop(L, 3);
  }
  lua_pushnil(L);
  return 1;
}

#undef GET
#undef GETI
#undef SELF
#undef NOPEER
#define SET	lua_upvalueindex(1)
#define SETI	lua_upvalueindex(2)

static int class_newindex_event (lua_State* L)
{
  int numeric, depth = 0;
  if (lua_type(L, 1) != LUA_TUSERDATA) {
    if (lua_istable(L, 1))
      return module_newindex_event(L);
    return 0;
  }
  lua_settop(L, 3);
  numeric = isnumerickey(L, 2);
  lua_pushvalue(L, 1);
  while (nextinchain(L, &depth)) {     /* 4: the metatable reached */
    if (numeric) {
      lua_pushvalue(L, SETI);
      lua_rawget(L, 4);
      if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_call(L, 3, 0);
        return 0;
      }
    }
    else if (callsetter(L, 4, SET))
      return 0;
    lua_settop(L, 4);
  }
  storeatpeer(L, 1, 2, 3);
  return 0;
}

#undef SET
#undef SETI

/* The seven operator events, each a closure over its operator key (".add",
   ...). The left operand's chain decides; Lua turns comparison results into
   booleans. */
static int class_operator_event (lua_State* L)
{
  int depth = 0;
  lua_settop(L, 2);
  if (lua_isuserdata(L, 1)) {
    lua_pushvalue(L, 1);
    while (nextinchain(L, &depth)) {   /* 3: the metatable reached */
      lua_pushvalue(L, lua_upvalueindex(1));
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
   the same event function, which the objects of two types do not (each type
   metatable has closures of its own); later Luas call the event of one operand
   (5.2 and 5.3 for ordering, 5.4 also for equality). The comparison events keep
   the 5.1 answer on every version: only objects of one type compare; others are
   unequal, and ordering them is the error Lua 5.1 raises. */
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

static int class_order_event (lua_State* L)
{
  const char* t1 = luaL_typename(L, 1);
  const char* t2 = luaL_typename(L, 2);
  if (sametype(L))
    return class_operator_event(L);
  if (strcmp(t1, t2) == 0)
    return luaL_error(L, "attempt to compare two %s values", t1);
  return luaL_error(L, "attempt to compare %s with %s", t1, t2);
}

static int class_equal_event (lua_State* L)
{
  if (sametype(L))
    return class_operator_event(L);
  lua_pushboolean(L, 0);
  return 1;
}

#define GCTABLE	lua_upvalueindex(1)
#define UBOX	lua_upvalueindex(2)

static int class_gc_event (lua_State* L)
{
  void* value = ombix_boxvalue(L, 1);
  if (value == NULL)          /* unbound: nothing to release */
    return 0;
  lua_settop(L, 1);
  lua_pushlightuserdata(L, value);
  lua_rawget(L, GCTABLE);
  if (!lua_isfunction(L, 2))
    return 0;
  /* Lua forgets a dropped box (its box-table entry) before it collects it, so
     the address may have a new box by now: the object is then the new box's,
     which releases it when its own turn comes. Ownership therefore never needs
     a collection to flush such boxes first. */
  lua_pushlightuserdata(L, value);
  lua_rawget(L, UBOX);
  if (!lua_isnil(L, 3) && !lua_rawequal(L, 3, 1))
    return 0;
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 1);
  lua_call(L, 1, 0);
  /* removed only after the call: a collector that fails keeps its entry.
     The box is emptied too: Lua code can call this event itself, on an
     object it still uses, which must then find no object rather than a
     freed one. */
  ombix_unbind(L, 1);
  return 0;
}

#undef GCTABLE
#undef UBOX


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
  static const struct { const char* event; const char* key; lua_CFunction f; } operators[] = {
    {"__add", ".add", class_operator_event}, {"__sub", ".sub", class_operator_event},
    {"__mul", ".mul", class_operator_event}, {"__div", ".div", class_operator_event},
    {"__lt", ".lt", class_order_event}, {"__le", ".le", class_order_event},
    {"__eq", ".eq", class_equal_event}
  };
  size_t i;
  lua_pushliteral(L, "__index");
  lua_pushliteral(L, ".get");
  lua_pushliteral(L, ".geti");
  lua_pushliteral(L, ".self");
  ombix_pushregistry(L, OMBIX_NOPEER);
  lua_pushcclosure(L, class_index_event, 4);
  lua_rawset(L, -3);
  lua_pushliteral(L, "__newindex");
  lua_pushliteral(L, ".set");
  lua_pushliteral(L, ".seti");
  lua_pushcclosure(L, class_newindex_event, 2);
  lua_rawset(L, -3);
  for (i = 0; i < sizeof operators / sizeof operators[0]; i++) {
    lua_pushstring(L, operators[i].event);
    lua_pushstring(L, operators[i].key);
    lua_pushcclosure(L, operators[i].f, 1);
    lua_rawset(L, -3);
  }
  lua_pushliteral(L, "__gc");
  ombix_pushregistry(L, OMBIX_GC);
  ombix_pushregistry(L, OMBIX_UBOX);
  lua_pushcclosure(L, class_gc_event, 2);
  lua_rawset(L, -3);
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
