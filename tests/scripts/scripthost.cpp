// Test host for the generator scripts: loads modules 0 to 19 (everything but the
// main chunk, so no package is processed) in the tool's open frame, then runs a
// Lua test file. Exits 1 when the test file raises an error.
#include <cstdio>

#include "files.h"
#include "ombix.h"

void ombix_run_scripts (lua_State* L, const char* dir, int count);

static int traceback (lua_State* L)
{
  lua_getglobal(L, "debug");
  lua_getfield(L, -1, "traceback");
  lua_pushvalue(L, 1);
  lua_pushinteger(L, 2);
  lua_call(L, 2, 1);
  return 1;
}

int main (int argc, char* argv[])
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s test.lua [args...]\n", argv[0]);
    return 2;
  }
  lua_State* L = lua_open();
  luaopen_base(L);
  luaopen_io(L);
  luaopen_string(L);
  luaopen_table(L);
  luaopen_math(L);
  luaopen_debug(L);
  ombix_openfiles(L);
  // tests load their helpers with require
  lua_pushcfunction(L, luaopen_package);
  lua_call(L, 0, 0);
  lua_pushstring(L, "ombix 5.0a");
  lua_setglobal(L, "OMBIX_VERSION");
  lua_newtable(L);
  lua_setglobal(L, "flags");

  ombix_open(L);
  ombix_module(L, NULL, 0);
  ombix_beginmodule(L, NULL);
  ombix_run_scripts(L, OMBIX_SCRIPT_DIR, 20);
  ombix_endmodule(L);

  lua_newtable(L);
  for (int i = 2; i < argc; ++i) {
    lua_pushstring(L, argv[i]);
    lua_rawseti(L, -2, i - 1);
  }
  lua_setglobal(L, "arg");

  lua_pushcfunction(L, traceback);
  int status = luaL_loadfile(L, argv[1]);
  if (status == 0)
    status = lua_pcall(L, 0, 0, -2);
  if (status != 0)
    std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
  lua_close(L);
  return status == 0 ? 0 : 1;
}
