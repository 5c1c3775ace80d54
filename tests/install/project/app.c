/* Opens the binding in a Lua state and runs the script named on the command line. */
#include <stdio.h>

#include "ombix.h"
#include "geo_bind.h"

int main (int argc, char* argv[])
{
  int status;
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  ombix_geo_open(L);
  status = argc > 1 ? luaL_dofile(L, argv[1]) : 1;
  if (status != 0)
    fprintf(stderr, "%s\n", argc > 1 ? lua_tostring(L, -1) : "usage: geoapp script.lua");
  lua_close(L);
  return status == 0 ? 0 : 1;
}
