/* ombix_map.c: registration of types, classes and modules; ownership; opening. */

#include <stdlib.h>
#include <string.h>

#include "ombix_private.h"


/* only their addresses matter: each is the registry key of one table */
const char ombix_registrykeys[OMBIX_NTABLES] = {0};

const char* const ombix_registrynames[OMBIX_NTABLES] = {
  "ombix_super", "ombix_gc", "ombix_ubox", "ombix_collector", "ombix_fieldstring",
  "ombix_nopeer", "ombix_proxykey", "ombix_arrayblock", "ombix_commonclass"
};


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
   to delete an object that C still uses or that Lua will collect: the field is
   a function that does nothing. The collector itself is kept where Lua code
   cannot reach it, in the registry's collector table under the class's
   metatable, for ombix.takeownership. */
static int inert_collector (lua_State* L)
{
  (void)L;
  return 0;
}

/* the class of the metatable named name gets col as its collector */
static void setcollector (lua_State* L, const char* name, lua_CFunction col)
{
  lua_pushstring(L, name);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) {
    lua_pushliteral(L, ".collector");
    pushcfunction(L, col ? inert_collector : NULL);
    lua_rawset(L, -3);
    ombix_pushregistry(L, OMBIX_COLLECTOR);
    lua_pushvalue(L, -2);
    pushcfunction(L, col);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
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
  int t = lua_gettop(L);
  lua_pushstring(L, key);
  ombix_subtable(L, t);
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
  ombix_pushregistry(L, OMBIX_SUPER);             /* super */
  lua_pushstring(L, type);
  lua_rawget(L, LUA_REGISTRYINDEX);               /* super mt */
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, -1);
    ombix_subtable(L, top + 1);                   /* super mt set */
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
      ombix_pushregistry(L, OMBIX_COMMONCLASS);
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
  /* The const twin gets the collector too: a const object is still an object
     of the class, deleted as one. Without a collector the fields stay unset. */
  setcollector(L, name, col);
  setcollector(L, cname, col);
  lua_pushstring(L, lname);
  lua_pushstring(L, name);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1))
    lua_rawset(L, module);
  lua_settop(L, module);
}

void ombix_module (lua_State* L, const char* name, int hasvar)
{
  int top = lua_gettop(L);
  if (name) {
    lua_pushstring(L, name);
    ombix_subtable(L, top);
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
  ombix_pushregistry(L, OMBIX_GC);
  lua_pushlightuserdata(L, value);
  lua_pushcfunction(L, func ? func : ombix_default_collect);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  return value;
}

/* Forgets the object of the box at lo: no ownership, no box-table entry (unless
   the address has another box by now), no Lua-side fields, an empty block. */
void ombix_unbind (lua_State* L, int lo)
{
  void* value = ombix_boxvalue(L, lo);
  if (value == NULL)
    return;
  lo = absindex(L, lo);
  ombix_pushregistry(L, OMBIX_GC);
  lua_pushlightuserdata(L, value);
  lua_pushnil(L);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  ombix_pushregistry(L, OMBIX_UBOX);
  lua_pushlightuserdata(L, value);
  lua_rawget(L, -2);
  if (lua_rawequal(L, -1, lo)) {
    lua_pushlightuserdata(L, value);
    lua_pushnil(L);
    lua_rawset(L, -4);
  }
  lua_pop(L, 2);
  ombix_pushregistry(L, OMBIX_NOPEER);
  ombix_compat_setuservalue(L, lo);
  *(void**)lua_touserdata(L, lo) = NULL;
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

/* 1 when Lua owns the object at address value; its releasing function is
   left on the stack either way (nil when there is none) */
static int pushowner (lua_State* L, void* value)
{
  ombix_pushregistry(L, OMBIX_GC);
  lua_pushlightuserdata(L, value);
  lua_rawget(L, -2);
  lua_remove(L, -2);
  return lua_isfunction(L, -1);
}

/*
** Lua takes an object only with the collector of its class (the one of the
** class itself for a const object), which deletes it as what it is. Without
** one (a C binding, a class whose destructor cannot be called) nothing is
** taken: releasing a C++ object with free() would be wrong. An object Lua owns
** already keeps the function it has: that one matches how the object was made,
** whatever a cast relabelled its box as since.
*/
static int ombix_bnd_takeownership (lua_State* L)
{
  int owned = 0;
  void* value = ombix_boxvalue(L, 1);   /* an emptied box has nothing to own */
  lua_settop(L, 1);
  if (value && lua_getmetatable(L, 1)) {
    if (pushowner(L, value))
      owned = 1;
    else {
      lua_CFunction col;
      ombix_pushregistry(L, OMBIX_COLLECTOR);
      lua_pushvalue(L, 2);
      lua_rawget(L, -2);
      col = lua_tocfunction(L, -1);
      if (col) {
        ombix_clone(L, value, col);
        owned = 1;
      }
    }
  }
  lua_pushboolean(L, owned);
  return 1;
}

static int ombix_bnd_releaseownership (lua_State* L)
{
  int released = 0;
  if (lua_type(L, 1) == LUA_TUSERDATA) {
    void* value = ombix_boxvalue(L, 1);
    if (pushowner(L, value)) {
      ombix_pushregistry(L, OMBIX_GC);
      lua_pushlightuserdata(L, value);
      lua_pushnil(L);
      lua_rawset(L, -3);
      released = 1;
    }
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

static void newregistrytable (lua_State* L, int t)
{
  switch (t) {
    case OMBIX_UBOX:                /* weak values: a box goes when Lua drops it */
      pushweaktable(L, "v");
      break;
    case OMBIX_FIELDSTRING:         /* weak keys: the strings go with their table */
      pushweaktable(L, "k");
      break;
    case OMBIX_COMMONCLASS:
      ombix_newmetatable(L, ombix_registrynames[t]);
      lua_getfield(L, LUA_REGISTRYINDEX, ombix_registrynames[t]);
      return;                       /* registered under its name already */
    case OMBIX_ARRAYBLOCK:
      lua_newtable(L);
      lua_pushcfunction(L, ombix_collectarray);
      lua_setfield(L, -2, "__gc");
      break;
    default:
      lua_newtable(L);
      break;
  }
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, ombix_registrynames[t]);
}

/*
** Each table is filed under this copy's key. A table another copy of the
** runtime made already (found under its name) is shared, so that both copies
** see the same boxes, ownership and types. The common class comes last: its
** events capture the tables before it.
*/
void ombix_open (lua_State* L)
{
  int top = lua_gettop(L);
  int t;
  ombix_pushregistry(L, OMBIX_GC);
  if (lua_istable(L, -1)) {             /* this copy opened the state before */
    lua_settop(L, top);
    return;
  }
  for (t = 0; t < OMBIX_NTABLES; t++) {
    lua_pushlightuserdata(L, (void*)&ombix_registrykeys[t]);
    lua_getfield(L, LUA_REGISTRYINDEX, ombix_registrynames[t]);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      newregistrytable(L, t);
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  /* the Lua module comes once per state, from whichever copy opens first */
  lua_getfield(L, LUA_REGISTRYINDEX, "ombix_opened");
  if (!lua_isboolean(L, -1)) {
    lua_pushboolean(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, "ombix_opened");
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
