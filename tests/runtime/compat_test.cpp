// The Lua 5.0 interface on Lua 5.1: library openers, lua_dobuffer, collection, metatables.
#include <string>

#include "lua_fixture.h"

namespace {

// Stores what it was given in a global, so the test can look at it after lua_dobuffer has returned
// and cleared its own values from the stack.
int alert(lua_State* L) {
  lua_pushfstring(L, "%s|%s", lua_tostring(L, 1), luaL_typename(L, 1));
  lua_setglobal(L, "alerted");
  return 0;
}

TEST_F(LuaTest, dobuffer_runs_a_chunk_and_reports_failures_through_alert) {
  lua_pushcfunction(L, alert);
  setglobal("_ALERT");
  struct Case {
    const char* code;
    int status;
    const char* alerted;
  };
  // The values a chunk returns are dropped, so "return 1, 2, 3" leaves the stack as it was.
  // Running and parsing fail with different statuses, yet both messages go through the alert
  // function.
  const Case cases[] = {
      {"x = 1", 0, "nil"},
      {"return 1, 2, 3", 0, "nil"},
      {"error('boom')", LUA_ERRRUN, "[string \"chunk\"]:1: boom|string"},
      {"x = = 1", LUA_ERRSYNTAX, "[string \"chunk\"]:1: unexpected symbol near '='|string"},
      {"error(42, 0)", LUA_ERRRUN, "42|number"},
  };
  for (const Case& c : cases) {
    // Resetting the global keeps the message of an earlier case from passing for one of this case.
    // A successful chunk must leave it nil.
    ASSERT_EQ(run("alerted = nil"), "");
    // A marker under the call shows that lua_dobuffer removes its own values and nothing below
    // them.
    lua_pushliteral(L, "below");
    EXPECT_EQ(lua_dobuffer(L, c.code, std::strlen(c.code), "chunk"), c.status) << c.code;
    EXPECT_EQ(lua_gettop(L), 1) << c.code;
    EXPECT_STREQ(lua_tostring(L, 1), "below");
    lua_settop(L, 0);
    EXPECT_EQ(eval("alerted"), c.alerted) << c.code;
  }
  EXPECT_EQ(eval("x"), "1");
}

TEST_F(LuaTest, dobuffer_without_alert_function_writes_to_stderr) {
  struct Case {
    const char* alert;
    const char* code;
    const char* written;
  };
  // An _ALERT that is not a function, such as 5, counts as none. Level 0 in error keeps the
  // position out of the message, and a table has no text, so a fixed line stands in for it.
  const Case cases[] = {
      {"nil", "error('boom', 0)", "boom\n"},
      {"5", "error('five', 0)", "five\n"},
      {"nil", "error({})", "(error object is not a string)\n"},
      {"nil", "y = 2", ""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run(std::string("_ALERT = ") + c.alert), "");
    testing::internal::CaptureStderr();
    lua_dobuffer(L, c.code, std::strlen(c.code), "chunk");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written) << c.code;
    EXPECT_EQ(lua_gettop(L), 0);
  }
}

TEST_F(LuaTest, dobuffer_takes_a_byte_buffer_with_its_length) {
  // The array has no terminating zero, so the given length must set the end. Three of its seven
  // bytes are passed, which is the chunk "z=7".
  static unsigned char B[] = {'z', '=', '7', ' ', '-', '-', 'x'};
  EXPECT_EQ(lua_dobuffer(L, (char*)B, 3, "ombix: embedded Lua code"), 0);
  EXPECT_EQ(eval("z"), "7");
}

TEST(Compat, openers_take_the_five_zero_call_form) {
  // This test makes its own state, because the openers have to fill one in which no library is
  // open yet, and closes it at the end.
  lua_State* L = lua_open();
  ASSERT_NE(L, nullptr);
  luaopen_base(L);
  luaopen_table(L);
  luaopen_io(L);
  luaopen_string(L);
  luaopen_math(L);
  luaopen_debug(L);
  EXPECT_EQ(lua_gettop(L), 0);
  // The global os is expected although no opener of that name is called, so another of the openers
  // has to bring it in.
  const char* globals[] = {"print", "table", "io", "os", "string", "math", "debug"};
  for (const char* g : globals) {
    lua_getglobal(L, g);
    EXPECT_FALSE(lua_isnil(L, -1)) << g;
    lua_pop(L, 1);
  }
  ASSERT_EQ(luaL_dostring(L, "return type(os.time), type(io.write), math.floor(2.5)"), 0);
  EXPECT_STREQ(lua_tostring(L, 1), "function");
  EXPECT_STREQ(lua_tostring(L, 2), "function");
  EXPECT_EQ(lua_tonumber(L, 3), 2);
  lua_close(L);
}

TEST_F(LuaTest, zero_gc_threshold_collects_now) {
  lua_gc(L, LUA_GCSTOP, 0);  // no collection on the collector's own account meanwhile
  ASSERT_EQ(run("local p = newproxy({__gc = function() gone = true end})"), "");
  ASSERT_EQ(eval("gone"), "nil");
  lua_setgcthreshold(L, 0);
  EXPECT_EQ(eval("gone"), "true");
  lua_gc(L, LUA_GCRESTART, 0);
}

TEST_F(LuaTest, compat_newmetatable_registers_both_ways_once) {
  EXPECT_EQ(ombix_compat_newmetatable(L, "Meta"), 1);
  ASSERT_EQ(lua_gettop(L), 1);
  ASSERT_TRUE(lua_istable(L, 1));
  // The lookup replaces its key, so a copy is used and the table stays in slot 1. The registry
  // maps the table to its name as well as the name to the table.
  lua_pushvalue(L, 1);
  lua_rawget(L, LUA_REGISTRYINDEX);
  EXPECT_STREQ(lua_tostring(L, -1), "Meta");
  lua_pop(L, 1);
  pushregistry("Meta");
  EXPECT_TRUE(lua_rawequal(L, 1, -1));
  lua_pop(L, 1);
  EXPECT_EQ(ombix_compat_newmetatable(L, "Meta"), 0);
  ASSERT_EQ(lua_gettop(L), 2);
  EXPECT_TRUE(lua_rawequal(L, 1, 2)) << "the existing table is pushed";
}

}  // namespace
