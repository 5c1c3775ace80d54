/*
** ombix runtime: the entry that require calls for a binding built as a Lua module.
*/

#include <string.h>

#include "ombix.h"

/* 1 when the value at the top is a table that is not a class table */
static int ismoduletable (lua_State* L)
{
  int is = 0;
  if (lua_istable(L, -1)) {
    is = strcmp(ombix_typename(L, -1), "table") == 0;
    lua_pop(L, 1);
  }
  return is;
}

int ombix_luaopen (lua_State* L, lua_CFunction open)
{
  int globals, before, module, found = 0;
  /* the runtime's own module is not the package's: it is opened before looking */
  ombix_open(L);
  lua_pushnil(L);
  module = lua_gettop(L);
  ombix_compat_pushglobals(L);
  globals = lua_gettop(L);

  /* what the global table holds before the package opens */
  lua_newtable(L);
  before = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, globals)) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, before);
  }

  open(L);
  lua_settop(L, before);

  /* the tables it added that are not classes: its top-level modules and namespaces */
  lua_pushnil(L);
  while (lua_next(L, globals)) {
    int added;
    lua_pushvalue(L, -2);
    lua_rawget(L, before);
    added = !lua_rawequal(L, -1, -2);
    lua_pop(L, 1);
    if (added && ismoduletable(L)) {
      ++found;
      lua_pushvalue(L, -1);
      lua_replace(L, module);
    }
    lua_pop(L, 1);
  }

  if (found == 1)
    lua_pushvalue(L, module);
  else
    lua_pushboolean(L, 1);
  return 1;
}
