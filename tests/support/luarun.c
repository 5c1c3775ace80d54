/* Runs a Lua test script in a fresh state after opening one generated binding;
   with --coroutine the binding is opened inside a coroutine. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ombix.h"

#ifndef OMBIX_OPEN_FUNCTION
#error "OMBIX_OPEN_FUNCTION must name the binding's open function"
#endif

OMBIX_API int OMBIX_OPEN_FUNCTION (lua_State* ombix_S);

/* Message handler for the script's lua_pcall: it runs before the stack unwinds, and level 2 leaves
   its own frame out of the trace. */
static int traceback (lua_State *L)
{
  lua_getglobal(L, "debug");
  lua_getfield(L, -1, "traceback");
  lua_pushvalue(L, 1);
  lua_pushinteger(L, 2);
  lua_call(L, 2, 1);
  return 1;
}

/* the body of the coroutine: L is its thread, never the main one */
static int openhere (lua_State *L)
{
  /* lua_pushthread returns 1 only for the main thread; otherwise the pushed thread is popped
     again. */
  if (lua_pushthread(L))
    return luaL_error(L, "the binding was to be opened in a coroutine");
  lua_pop(L, 1);
  OMBIX_OPEN_FUNCTION(L);
  return 0;
}

/* The opener arrives as the chunk's vararg. The first assert passes on an error raised inside the
   coroutine; the second rejects one that merely yielded. */
static const char opencoroutine[] =
  "local open = ...\n"
  "local co = coroutine.create(function () open() end)\n"
  "assert(coroutine.resume(co))\n"
  "assert(coroutine.status(co) == 'dead')\n";

int main (int argc, char *argv[])
{
  lua_State *L;
  int status;
  int coroutine = argc > 1 && strcmp(argv[1], "--coroutine") == 0;
  if (coroutine) {
    /* Shifts the arguments so that argv[1] is the script in both modes. */
    argv++;
    argc--;
  }
  if (argc < 2) {
    fprintf(stderr, "usage: %s [--coroutine] script.lua [args...]\n", argv[0]);
    return 2;
  }
  L = luaL_newstate();
  luaL_openlibs(L);
  if (coroutine) {
    /* The - 1 keeps the string's terminating zero out of the chunk. */
    if (luaL_loadbuffer(L, opencoroutine, sizeof opencoroutine - 1, "=opencoroutine") != 0) {
      fprintf(stderr, "%s\n", lua_tostring(L, -1));
      return 1;
    }
    lua_pushcfunction(L, openhere);
    if (lua_pcall(L, 1, 0, 0) != 0) {
      fprintf(stderr, "%s\n", lua_tostring(L, -1));
      return 1;
    }
  }
  else
    OMBIX_OPEN_FUNCTION(L);
  /* Drops whatever opening left behind, so traceback sits at index 1, where lua_pcall below
     expects it. */
  lua_settop(L, 0);
  lua_pushcfunction(L, traceback);
  status = luaL_loadfile(L, argv[1]);
  if (status == 0) {
    int i;
    lua_newtable(L);
    for (i = 2; i < argc; i++) {
      lua_pushstring(L, argv[i]);
      /* argv[2] becomes arg[1]. */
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
