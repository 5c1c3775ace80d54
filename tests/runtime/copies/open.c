/* Both bindings opened into one state, in either order. */
#include "ombix.h"

OMBIX_API int ombix_a_open (lua_State* ombix_S);
OMBIX_API int ombix_b_open (lua_State* ombix_S);

OMBIX_API int ombix_ab_open (lua_State* ombix_S)
{
  ombix_a_open(ombix_S);
  return ombix_b_open(ombix_S);
}

OMBIX_API int ombix_ba_open (lua_State* ombix_S)
{
  ombix_b_open(ombix_S);
  return ombix_a_open(ombix_S);
}
