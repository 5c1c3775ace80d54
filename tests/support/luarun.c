/* Runs a Lua test script in a fresh state after opening one generated binding. */
#include <stdio.h>
#include <stdlib.h>

#include "ombix.h"

#ifndef OMBIX_OPEN_FUNCTION
#error "OMBIX_OPEN_FUNCTION must name the binding's open function"
#endif

OMBIX_API int OMBIX_OPEN_FUNCTION (lua_State* ombix_S);

static int traceback (lua_State *L)
{
  lua_getglobal(L, "debug");
  lua_getfield(L, -1, "traceback");
  lua_pushvalue(L, 1);
  lua_pushinteger(L, 2);
  lua_call(L, 2, 1);
  return 1;
}

int main (int argc, char *argv[])
{
  lua_State *L;
  int status;
  if (argc < 2) {
    fprintf(stderr, "usage: %s script.lua [args...]\n", argv[0]);
    return 2;
  }
  L = luaL_newstate();
  luaL_openlibs(L);
  OMBIX_OPEN_FUNCTION(L);
  lua_settop(L, 0);
  lua_pushcfunction(L, traceback);
  status = luaL_loadfile(L, argv[1]);
  if (status == 0) {
    int i;
    lua_newtable(L);
    for (i = 2; i < argc; i++) {
      lua_pushstring(L, argv[i]);
      lua_rawseti(L, -2, i - 1);
    }
    lua_setglobal(L, "arg");
    status = lua_pcall(L, 0, 0, 1);
  }
  if (status != 0) {
    fprintf(stderr, "%s\n", lua_tostring(L, -1));
    lua_close(L);
    return 1;
  }
  lua_close(L);
  return 0;
}
