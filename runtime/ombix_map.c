/* ombix_map.c: registration of types, classes and modules; ownership; opening. */

#include <stdlib.h>
#include <string.h>

#include "ombix.h"


/*
** helpers
*/

/* a null function is stored as nil rather than as an uncallable closure */
static void pushcfunction (lua_State* L, lua_CFunction f)
{
  if (f)
    lua_pushcfunction(L, f);
  else
    lua_pushnil(L);
}

/* A class table's ".collector" is in reach of Lua code, which must not be able
   to delete an object that C still uses or that Lua will collect: the field is a
   function that does nothing, holding the collector as its upvalue for
   ombix.takeownership. */
static int inert_collector (lua_State* L)
{
  (void)L;
  return 0;
}

static void pushcollector (lua_State* L, lua_CFunction col)
{
  if (col) {
    lua_pushcfunction(L, col);
    lua_pushcclosure(L, inert_collector, 1);
  }
  else
    lua_pushnil(L);
}

/* the collector held by the ".collector" value at idx, or NULL */
static lua_CFunction tocollector (lua_State* L, int idx)
{
  lua_CFunction col = NULL;
  if (lua_tocfunction(L, idx) == inert_collector && lua_getupvalue(L, idx, 1)) {
    col = lua_tocfunction(L, -1);
    lua_pop(L, 1);
  }
  return col;
}

/* push "const " followed by the whole name; the string lives on the stack */
static const char* pushconstname (lua_State* L, const char* name)
{
  lua_pushliteral(L, "const ");
  lua_pushstring(L, name);
  lua_concat(L, 2);
  return lua_tostring(L, -1);
}

/* push table[key] of the table at the top, creating it when it is no table */
static void pushmembertable (lua_State* L, const char* key)
{
  lua_pushstring(L, key);
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
}

/* a type metatable, registered both ways and carrying the class events */
static int ombix_newmetatable (lua_State* L, const char* name)
{
  int created = ombix_compat_newmetatable(L, name);
  if (created)
    ombix_classevents(L);
  lua_pop(L, 1);
  return created;
}

/* add base, and what base's super set holds now, to type's super set */
static void mapsuper (lua_State* L, const char* type, const char* base)
{
  int top = lua_gettop(L);
  lua_pushliteral(L, "ombix_super");
  lua_rawget(L, LUA_REGISTRYINDEX);               /* super */
  lua_pushstring(L, type);
  lua_rawget(L, LUA_REGISTRYINDEX);               /* super mt */
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, -1);
    lua_rawget(L, top + 1);                       /* super mt set */
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushvalue(L, -2);
      lua_pushvalue(L, -2);
      lua_rawset(L, top + 1);
    }
    lua_pushstring(L, base);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pushstring(L, base);
    lua_rawget(L, LUA_REGISTRYINDEX);             /* super mt set bmt */
    lua_rawget(L, top + 1);                       /* super mt set bset */
    if (lua_istable(L, -1)) {
      lua_pushnil(L);
      while (lua_next(L, -2)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -5);
      }
    }
  }
  lua_settop(L, top);
}

/* the chain used by member lookup: type's metatable -> base's, or the common class */
static void mapinheritance (lua_State* L, const char* type, const char* base)
{
  lua_pushstring(L, type);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) {
    if (base && *base) {
      lua_pushstring(L, base);
      lua_rawget(L, LUA_REGISTRYINDEX);
    }
    else
      lua_pushnil(L);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_pushliteral(L, "ombix_commonclass");
      lua_rawget(L, LUA_REGISTRYINDEX);
    }
    lua_setmetatable(L, -2);
  }
  lua_pop(L, 1);
}

static int const_array (lua_State* L)
{
  return luaL_error(L, "value of const array cannot be changed");
}


/*
** registration
*/

void ombix_usertype (lua_State* L, const char* type)
{
  const char* ctype = pushconstname(L, type);
  if (ombix_newmetatable(L, ctype) && ombix_newmetatable(L, type))
    mapsuper(L, type, ctype);
  lua_pop(L, 1);
}

void ombix_cclass (lua_State* L, const char* lname, const char* name,
                   const char* base, lua_CFunction col)
{
  int module = lua_gettop(L);
  const char* cname = pushconstname(L, name);
  mapinheritance(L, name, base);
  mapinheritance(L, cname, name);
  if (base && *base) {
    const char* cbase = pushconstname(L, base);
    mapsuper(L, cname, cbase);
    mapsuper(L, name, base);
  }
  lua_pushstring(L, lname);
  lua_pushstring(L, name);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) {
    /* without a collector the field stays unset: ownership reads it as none */
    lua_pushliteral(L, ".collector");
    pushcollector(L, col);
    lua_rawset(L, -3);
    lua_rawset(L, module);
  }
  lua_settop(L, module);
}

void ombix_module (lua_State* L, const char* name, int hasvar)
{
  int top = lua_gettop(L);
  if (name) {
    lua_pushstring(L, name);
    lua_rawget(L, top);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushstring(L, name);
      lua_pushvalue(L, -2);
      lua_rawset(L, top);
    }
  }
  else
    ombix_compat_pushglobals(L);
  if (hasvar && !ombix_ismodulemetatable(L)) {
    lua_newtable(L);
    ombix_moduleevents(L);
    /* the previous metatable still gets the assignments the events pass on */
    if (lua_getmetatable(L, -2))
      lua_setmetatable(L, -2);
    lua_setmetatable(L, -2);
  }
  lua_settop(L, top);
}

void ombix_beginmodule (lua_State* L, const char* name)
{
  if (name) {
    lua_pushstring(L, name);
    lua_rawget(L, -2);
  }
  else
    ombix_compat_pushglobals(L);
}

void ombix_endmodule (lua_State* L)
{
  lua_pop(L, 1);
}

void ombix_function (lua_State* L, const char* name, lua_CFunction func)
{
  lua_pushstring(L, name);
  pushcfunction(L, func);
  lua_rawset(L, -3);
}

/* an integral value is an integer from Lua 5.3 on (constants and enumerators
   arrive as lua_Number, exact up to 2^53) */
void ombix_constant (lua_State* L, const char* name, lua_Number value)
{
  lua_pushstring(L, name);
  if (value >= (lua_Number)LLONG_MIN && value < -(lua_Number)LLONG_MIN &&
      value == (lua_Number)(long long)value)
    ombix_pushinteger(L, (long long)value);
  else
    lua_pushnumber(L, value);
  lua_rawset(L, -3);
}

void ombix_variable (lua_State* L, const char* name, lua_CFunction get,
                     lua_CFunction set)
{
  pushmembertable(L, ".get");
  lua_pushstring(L, name);
  pushcfunction(L, get);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  if (set) {
    pushmembertable(L, ".set");
    lua_pushstring(L, name);
    lua_pushcfunction(L, set);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
}

void ombix_array (lua_State* L, const char* name, lua_CFunction get,
                  lua_CFunction set)
{
  pushmembertable(L, ".get");
  lua_pushstring(L, name);
  lua_newtable(L);
  lua_pushliteral(L, "__index");
  pushcfunction(L, get);
  lua_rawset(L, -3);
  lua_pushliteral(L, "__newindex");
  lua_pushcfunction(L, set ? set : const_array);
  lua_rawset(L, -3);
  lua_pushvalue(L, -1);
  lua_setmetatable(L, -2);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}


/*
** ownership
*/

static int ombix_default_collect (lua_State* L)
{
  free(ombix_tousertype(L, 1, NULL));
  return 0;
}

void* ombix_copy (lua_State* L, void* value, size_t size)
{
  void* copy = malloc(size ? size : 1);
  if (copy == NULL)
    ombix_error(L, "insuficient memory", NULL);
  else
    memcpy(copy, value, size);
  return copy;
}

void* ombix_clone (lua_State* L, void* value, lua_CFunction func)
{
  lua_pushliteral(L, "ombix_gc");
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_pushlightuserdata(L, value);
  lua_pushcfunction(L, func ? func : ombix_default_collect);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  return value;
}

void ombix_unbind (lua_State* L, int lo)
{
  void** block;
  void* value;
  if (lua_type(L, lo) != LUA_TUSERDATA || ombix_compat_udatalen(L, lo) < sizeof(void*))
    return;
  if (lo < 0 && lo > LUA_REGISTRYINDEX)
    lo = lua_gettop(L) + lo + 1;
  block = (void**)lua_touserdata(L, lo);
  value = *block;
  if (value == NULL)
    return;
  lua_pushliteral(L, "ombix_gc");
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_pushlightuserdata(L, value);
  lua_pushnil(L);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  lua_pushliteral(L, "ombix_ubox");
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_pushlightuserdata(L, value);
  lua_rawget(L, -2);
  if (lua_rawequal(L, -1, lo)) {
    lua_pushlightuserdata(L, value);
    lua_pushnil(L);
    lua_rawset(L, -4);
  }
  lua_pop(L, 2);
  *block = NULL;
}


/*
** the Lua module "ombix"
*/

static int ombix_bnd_type (lua_State* L)
{
  /* no argument at all is named like a missing one: "[no object]" */
  int n = lua_gettop(L);
  ombix_typename(L, n > 0 ? n : 1);
  return 1;
}

static int ombix_bnd_takeownership (lua_State* L)
{
  int owned = 0;
  if (lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1)) {
    void* value = ombix_tousertype(L, 1, NULL);
    lua_CFunction col = NULL;
    lua_pushliteral(L, ".collector");
    lua_rawget(L, -2);
    col = tocollector(L, -1);
    lua_pop(L, 2);
    /* an unbound box has nothing left to own */
    if (value) {
      lua_setgcthreshold(L, 0);
      ombix_clone(L, value, col);
      owned = col != NULL;
    }
  }
  lua_pushboolean(L, owned);
  return 1;
}

static int ombix_bnd_releaseownership (lua_State* L)
{
  int released = 0;
  if (lua_type(L, 1) == LUA_TUSERDATA) {
    void* value = ombix_tousertype(L, 1, NULL);
    lua_setgcthreshold(L, 0);
    lua_pushliteral(L, "ombix_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, value);
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1)) {
      lua_pushlightuserdata(L, value);
      lua_pushnil(L);
      lua_rawset(L, -4);
      released = 1;
    }
    lua_pop(L, 2);
  }
  lua_pushboolean(L, released);
  return 1;
}

static int ombix_bnd_cast (lua_State* L)
{
  void* value = ombix_tousertype(L, 1, NULL);
  const char* type = ombix_tostring(L, 2, NULL);
  if (value && type)
    ombix_pushusertype(L, value, type);
  else
    lua_pushnil(L);
  return 1;
}


/*
** opening
*/

/* a table holding its own weak mode, set as its own metatable */
static void pushweaktable (lua_State* L, const char* mode)
{
  lua_newtable(L);
  lua_pushliteral(L, "__mode");
  lua_pushstring(L, mode);
  lua_rawset(L, -3);
  lua_pushvalue(L, -1);
  lua_setmetatable(L, -2);
}

void ombix_open (lua_State* L)
{
  int top = lua_gettop(L);
  lua_pushliteral(L, "ombix_opened");
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isboolean(L, -1)) {
    lua_pushliteral(L, "ombix_opened");
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushliteral(L, "ombix_super");
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushliteral(L, "ombix_gc");
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    /* weak values: a box goes when Lua drops it */
    lua_pushliteral(L, "ombix_ubox");
    pushweaktable(L, "v");
    lua_rawset(L, LUA_REGISTRYINDEX);
    /* weak keys: a peer table goes with its object */
    lua_pushliteral(L, "ombix_peer");
    pushweaktable(L, "k");
    lua_rawset(L, LUA_REGISTRYINDEX);
    ombix_newmetatable(L, "ombix_commonclass");

    ombix_module(L, NULL, 0);
    ombix_beginmodule(L, NULL);
    ombix_module(L, "ombix", 0);
    ombix_beginmodule(L, "ombix");
    ombix_function(L, "type", ombix_bnd_type);
    ombix_function(L, "takeownership", ombix_bnd_takeownership);
    ombix_function(L, "releaseownership", ombix_bnd_releaseownership);
    ombix_function(L, "cast", ombix_bnd_cast);
    ombix_endmodule(L);
    ombix_endmodule(L);
  }
  lua_settop(L, top);
}
