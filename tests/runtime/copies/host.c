/* Opens two bindings, each a shared library with its own copy of the runtime
   (hidden inside it), in one state, and runs a script. */
#include <stdio.h>

#include "ombix.h"

OMBIX_API int ombix_a_open (lua_State* ombix_S);
OMBIX_API int ombix_b_open (lua_State* ombix_S);

int main (int argc, char* argv[])
{
  lua_State* L;
  int status;
  if (argc < 3) {
    fprintf(stderr, "usage: %s ab|ba script.lua\n", argv[0]);
    return 2;
  }
  L = luaL_newstate();
  luaL_openlibs(L);
  if (argv[1][0] == 'a') {
    ombix_a_open(L);
    ombix_b_open(L);
  }
  else {
    ombix_b_open(L);
    ombix_a_open(L);
  }
  lua_settop(L, 0);
  status = luaL_loadfile(L, argv[2]) || lua_pcall(L, 0, 0, 0);
  if (status != 0)
    fprintf(stderr, "%s\n", lua_tostring(L, -1));
  lua_close(L);
  return status != 0;
}
