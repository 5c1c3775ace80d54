// The entry that require calls for a binding built as a Lua module: what it returns.
#include <string>

#include "lua_fixture.h"

OMBIX_API int ombix_minibind_open (lua_State* ombix_S);

// luaopen_minibind, from the macro that module builds use (here compiled as C++)
OMBIX_LUAOPEN(minibind);

namespace {

int one (lua_State* L)
{
  lua_pushnumber(L, 1);
  return 1;
}

// Open functions in the shape of generated ones, with what their packages hold at
// the top level.
int open_one_module (lua_State* S)
{
  ombix_open(S);
  ombix_usertype(S, "Top");
  ombix_module(S, nullptr, 0);
  ombix_beginmodule(S, nullptr);
  ombix_cclass(S, "Top", "Top", "", nullptr);
  ombix_function(S, "topf", one);
  ombix_module(S, "geo", 0);
  ombix_beginmodule(S, "geo");
  ombix_function(S, "f", one);
  ombix_endmodule(S);
  ombix_endmodule(S);
  return 1;
}

int open_two_modules (lua_State* S)
{
  ombix_open(S);
  ombix_module(S, nullptr, 0);
  ombix_beginmodule(S, nullptr);
  ombix_module(S, "a", 0);
  ombix_module(S, "b", 0);
  ombix_endmodule(S);
  return 1;
}

int open_no_module (lua_State* S)
{
  ombix_open(S);
  ombix_usertype(S, "Only");
  ombix_module(S, nullptr, 1);
  ombix_beginmodule(S, nullptr);
  ombix_cclass(S, "Only", "Only", "", nullptr);
  ombix_function(S, "f", one);
  ombix_constant(S, "K", 2);
  ombix_endmodule(S);
  return 1;
}

template <lua_CFunction open>
int entry (lua_State* L)
{
  return ombix_luaopen(L, open);
}

struct RequireTest : LuaTest {
  void preload (const char* name, lua_CFunction f) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, f);
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
  }
};

TEST_F(RequireTest, one_top_level_module_is_what_require_returns) {
  preload("geo", entry<open_one_module>);
  EXPECT_EQ(run("local geo = require 'geo'\n"
                "assert(geo == _G.geo and geo.f() == 1, tostring(geo))\n"
                "assert(package.loaded.geo == geo)\n"
                "assert(topf() == 1 and ombix.type(Top) == 'class Top')"), "");
}

TEST_F(RequireTest, no_module_or_several_give_true) {
  preload("two", entry<open_two_modules>);
  preload("none", entry<open_no_module>);
  EXPECT_EQ(run("assert(require 'two' == true and type(a) == 'table' and type(b) == 'table')\n"
                "assert(require 'none' == true and f() == 1 and K == 2)"), "");
}

TEST_F(RequireTest, tables_already_there_and_the_runtime_module_do_not_count) {
  // a fresh state: the runtime's own module table appears with the first package
  lua_close(L);
  L = luaL_newstate();
  luaL_openlibs(L);
  preload("two", entry<open_two_modules>);
  EXPECT_EQ(run("a = {}\n"
                "local m = require 'two'\n"
                "assert(m == b, tostring(m))\n"
                "assert(type(ombix) == 'table')"), "");
}

TEST_F(RequireTest, macro_defines_the_entry_of_a_package) {
  preload("minibind", luaopen_minibind);
  EXPECT_EQ(run("local m = require 'minibind'\n"
                "assert(m == minic and m.sum(1, 2) == 3)"), "");
  EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
