// Run-time micro-benchmark: a method call, a member variable read and a
// new/delete pair, through the ombix binding of Counter and through the same
// class bound by hand against the Lua C API.
// Usage: bench <scenario> <iterations>; scenarios: call, read, newdelete,
// each optionally prefixed with "hand_".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "counter.h"
#include "ombix.h"

OMBIX_API int ombix_counter_open (lua_State* ombix_S);

// The hand-written binding: a userdata holding a Counter*, whose metatable's
// __index answers "value" and otherwise looks the key up in a method table.
static Counter* checkcounter (lua_State* L)
{
  Counter** p = (Counter**)luaL_checkudata(L, 1, "HCounter");
  if (*p == NULL)
    luaL_error(L, "deleted counter");
  return *p;
}

static int hand_new (lua_State* L)
{
  Counter** p = (Counter**)lua_newuserdata(L, sizeof(Counter*));
  *p = new Counter();
  luaL_getmetatable(L, "HCounter");
  lua_setmetatable(L, -2);
  return 1;
}

static int hand_delete (lua_State* L)
{
  Counter** p = (Counter**)luaL_checkudata(L, 1, "HCounter");
  delete *p;
  *p = NULL;
  return 0;
}

static int hand_add (lua_State* L)
{
  Counter* c = checkcounter(L);
  lua_pushinteger(L, c->add((int)luaL_checkinteger(L, 2)));
  return 1;
}

static int hand_index (lua_State* L)
{
  const char* key = lua_tostring(L, 2);
  if (key != NULL && std::strcmp(key, "value") == 0) {
    lua_pushinteger(L, checkcounter(L)->value);
    return 1;
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  return 1;
}

static void openhand (lua_State* L)
{
  static const luaL_Reg methods[] = {
    { "add", hand_add }, { "delete", hand_delete }, { NULL, NULL }
  };
  luaL_newmetatable(L, "HCounter");
  lua_newtable(L);
  for (const luaL_Reg* m = methods; m->name; m++) {
    lua_pushcfunction(L, m->func);
    lua_setfield(L, -2, m->name);
  }
  lua_pushcclosure(L, hand_index, 1);
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushcfunction(L, hand_new);
  lua_setfield(L, -2, "new");
  lua_setglobal(L, "HCounter");
}

// The loops are the same for both bindings; only the class table differs.
static const char* const loops[][2] = {
  { "call", "local c = K:new() for i = 1, N do c:add(1) end c:delete()" },
  { "read", "local c = K:new() local v for i = 1, N do v = c.value end c:delete()" },
  { "newdelete", "for i = 1, N do local c = K:new() c:delete() end" },
};

int main (int argc, char* argv[])
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s [hand_]call|read|newdelete iterations\n", argv[0]);
    return 2;
  }
  const char* scenario = argv[1];
  bool hand = std::strncmp(scenario, "hand_", 5) == 0;
  if (hand)
    scenario += 5;
  const char* loop = NULL;
  for (unsigned i = 0; i < sizeof loops / sizeof loops[0]; i++)
    if (std::strcmp(loops[i][0], scenario) == 0)
      loop = loops[i][1];
  if (loop == NULL) {
    std::fprintf(stderr, "unknown scenario %s\n", argv[1]);
    return 2;
  }
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  ombix_counter_open(L);
  openhand(L);
  lua_getglobal(L, hand ? "HCounter" : "Counter");
  lua_setglobal(L, "K");
  lua_pushinteger(L, std::atol(argv[2]));
  lua_setglobal(L, "N");
  int status = luaL_dostring(L, loop);
  if (status != 0)
    std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
  lua_close(L);
  return status;
}
