// A fresh Lua state (of the flavour the suite is built for) with the runtime opened,
// and helpers to drive it.
#ifndef OMBIX_TESTS_RUNTIME_LUA_FIXTURE_H
#define OMBIX_TESTS_RUNTIME_LUA_FIXTURE_H

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ombix.h"

class LuaTest : public ::testing::Test {
 protected:
  lua_State* L = nullptr;

  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushcfunction(L, newproxy);
    lua_setglobal(L, "newproxy");
    ombix_open(L);
  }

  void TearDown() override {
    if (L) lua_close(L);
    L = nullptr;
  }

  // Runs a chunk named "test"; "" on success, else the error message.
  // The stack is left as it was.
  std::string run(const std::string& code) {
    int top = lua_gettop(L);
    std::string out;
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 ||
        lua_pcall(L, 0, 0, 0) != 0)
      out = errorText();
    lua_settop(L, top);
    return out;
  }

  // tostring of a Lua expression, or "error: ..." when it fails.
  std::string eval(const std::string& expr) {
    int top = lua_gettop(L);
    std::string out;
    std::string code = "return tostring(" + expr + ")";
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 ||
        lua_pcall(L, 0, 1, 0) != 0)
      out = "error: " + errorText();
    else
      out = lua_tostring(L, -1);
    lua_settop(L, top);
    return out;
  }

  // Pushes the value of a Lua expression (nil when it fails, with a failure).
  void push(const std::string& expr) {
    std::string code = "return " + expr;
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 ||
        lua_pcall(L, 0, 1, 0) != 0) {
      ADD_FAILURE() << "cannot evaluate " << expr << ": " << errorText();
      lua_pop(L, 1);
      lua_pushnil(L);
    }
  }

  // Runs body in protected mode; "" when it returned, else the error text.
  // Lua errors unwind with longjmp: body must hold no objects with destructors.
  std::string protect(const std::function<void(lua_State*)>& body) {
    int top = lua_gettop(L);
    std::string out;
    lua_pushcfunction(L, trampoline);
    lua_pushlightuserdata(L, const_cast<std::function<void(lua_State*)>*>(&body));
    if (lua_pcall(L, 1, 0, 0) != 0) out = errorText();
    lua_settop(L, top);
    return out;
  }

  void setglobal(const char* name) { lua_setglobal(L, name); }

  void pushregistry(const char* key) { lua_getfield(L, LUA_REGISTRYINDEX, key); }

  // Registers the named types with their const twins.
  void types(std::initializer_list<const char*> names) {
    for (const char* n : names) ombix_usertype(L, n);
  }

  // Registers a class in the global table (its type must be registered).
  void cclass(const char* name, const char* base = "", lua_CFunction col = nullptr) {
    ombix_module(L, nullptr, 0);
    ombix_beginmodule(L, nullptr);
    ombix_cclass(L, name, name, base, col);
    ombix_endmodule(L);
  }

  // Pushes the box of p as type and stores it in a global.
  void bind(const char* global, void* p, const char* type) {
    ombix_pushusertype(L, p, type);
    setglobal(global);
  }

  // Name that registry[metatable of the value at idx] holds, or "".
  std::string label(int idx) {
    std::string out;
    if (lua_getmetatable(L, idx)) {
      lua_rawget(L, LUA_REGISTRYINDEX);
      if (lua_type(L, -1) == LUA_TSTRING) out = lua_tostring(L, -1);
      lua_pop(L, 1);
    }
    return out;
  }

 private:
  // A userdata of no size, as Lua 5.1's newproxy makes (later Luas have none):
  // newproxy() has no metatable, newproxy(true) an empty one, newproxy(t) the
  // table t (which must hold its __gc already for Lua 5.2 and later to honour it).
  static int newproxy(lua_State* L) {
    if (!lua_istable(L, 1)) {
      bool meta = lua_toboolean(L, 1) != 0;
      lua_settop(L, 0);
      if (meta) lua_newtable(L);
    }
    lua_newuserdata(L, 0);
    if (lua_gettop(L) > 1) {
      lua_pushvalue(L, 1);
      lua_setmetatable(L, -2);
    }
    return 1;
  }

  std::string errorText() {
    const char* s = lua_tostring(L, -1);
    if (s == nullptr) return "(error object is not a string)";
    return *s ? s : "(empty error)";
  }

  static int trampoline(lua_State* L) {
    auto* body = static_cast<std::function<void(lua_State*)>*>(lua_touserdata(L, 1));
    lua_remove(L, 1);
    (*body)(L);
    return 0;
  }
};

#endif
