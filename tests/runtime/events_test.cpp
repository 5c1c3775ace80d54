// Member lookup and assignment, numeric indexing, operators, peers and collection.
#include <string>
#include <utility>

#include "lua_fixture.h"
#include "ombix_private.h"

namespace {

struct Base {
  double x;
  int arr[3];
};
struct Derived {
  Base base;  // shares the object's address
  double y;
};

// "n:type1,type2,..." for the arguments a function was called with
void pushargs(lua_State* L) {
  int n = lua_gettop(L);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  lua_pushfstring(L, "%d:", n);
  luaL_addvalue(&b);
  for (int i = 1; i <= n; i++) {
    if (i > 1) luaL_addchar(&b, ',');
    const char* name = ombix_typename(L, i);
    lua_pop(L, 1);
    luaL_addstring(&b, name);
  }
  luaL_pushresult(&b);
}

int probe_get(lua_State* L) {
  pushargs(L);
  return 1;
}

// records its arguments and the value in the global "log"
int probe_set(lua_State* L) {
  pushargs(L);
  lua_pushliteral(L, "=");
  lua_pushvalue(L, 2);
  lua_concat(L, 3);
  lua_setglobal(L, "log");
  return 0;
}

int get_x(lua_State* L) {
  Base* self = static_cast<Base*>(ombix_tousertype(L, 1, nullptr));
  lua_pushnumber(L, self->x);
  return 1;
}

int set_x(lua_State* L) {
  Base* self = static_cast<Base*>(ombix_tousertype(L, 1, nullptr));
  self->x = lua_tonumber(L, 2);
  return 0;
}

int get_ro(lua_State* L) {
  lua_pushinteger(L, 99);
  return 1;
}

Base* proxyself(lua_State* L) {
  Base* self = static_cast<Base*>(ombix_toarrayobject(L, 1, "Base"));
  if (!self) luaL_error(L, "invalid 'self' in accessing array 'arr'");
  return self;
}

int get_arr(lua_State* L) {
  lua_pushinteger(L, proxyself(L)->arr[static_cast<int>(lua_tonumber(L, 2)) - 1]);
  return 1;
}

int set_arr(lua_State* L) {
  proxyself(L)->arr[static_cast<int>(lua_tonumber(L, 2)) - 1] = static_cast<int>(lua_tonumber(L, 3));
  return 0;
}

int name_base(lua_State* L) {
  lua_pushliteral(L, "Base.name");
  return 1;
}

int name_derived(lua_State* L) {
  lua_pushliteral(L, "Derived.dname");
  return 1;
}

// "geti <type of key> <key>"
int geti(lua_State* L) {
  const char* type = luaL_typename(L, 2);  // before lua_tostring converts the key
  lua_pushfstring(L, "geti %s %s", type, lua_tostring(L, 2));
  return 1;
}

int seti(lua_State* L) {
  const char* type = luaL_typename(L, 2);
  lua_pushfstring(L, "seti %s %s=%s", type, lua_tostring(L, 2), lua_tostring(L, 3));
  lua_setglobal(L, "log");
  return 0;
}

template <const char* Tag>
int op(lua_State* L) {
  lua_pushfstring(L, "%s %s %s", Tag, ombix_typename(L, 1), luaL_typename(L, 2));
  lua_remove(L, -2);
  return 1;
}
constexpr char kBaseAdd[] = "Base.add";
constexpr char kDerivedAdd[] = "Derived.add";

int lt(lua_State* L) {
  Base* a = static_cast<Base*>(ombix_tousertype(L, 1, nullptr));
  Base* b = static_cast<Base*>(ombix_tousertype(L, 2, nullptr));
  lua_pushboolean(L, a->x < b->x);
  return 1;
}

int eq(lua_State* L) {
  Base* a = static_cast<Base*>(ombix_tousertype(L, 1, nullptr));
  Base* b = static_cast<Base*>(ombix_tousertype(L, 2, nullptr));
  lua_pushboolean(L, a->x == b->x);
  return 1;
}

// module array elements live in the global table "store"
int get_elem(lua_State* L) {
  lua_getglobal(L, "store");
  lua_pushvalue(L, 2);
  lua_gettable(L, -2);
  return 1;
}

int set_elem(lua_State* L) {
  lua_getglobal(L, "store");
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_settable(L, -3);
  return 0;
}

class Events : public LuaTest {
 protected:
  Base b1{1, {10, 20, 30}}, b2{2, {40, 50, 60}};
  Derived d1{{3, {7, 8, 9}}, 4};
  Base cb{5, {0, 0, 0}};

  void SetUp() override {
    LuaTest::SetUp();
    types({"Base", "Derived", "Other"});
    ombix_module(L, nullptr, 0);
    ombix_beginmodule(L, nullptr);
    ombix_cclass(L, "Base", "Base", "", nullptr);
    ombix_beginmodule(L, "Base");
    ombix_function(L, "name", name_base);
    ombix_variable(L, "x", get_x, set_x);
    ombix_variable(L, "ro", get_ro, nullptr);
    ombix_variable(L, "probe", probe_get, probe_set);
    ombix_array(L, "arr", get_arr, set_arr, 3);
    ombix_function(L, ".geti", geti);
    ombix_function(L, ".seti", seti);
    ombix_function(L, ".add", op<kBaseAdd>);
    ombix_function(L, ".lt", lt);
    ombix_function(L, ".le", lt);
    ombix_function(L, ".eq", eq);
    ombix_constant(L, "K", 42);
    ombix_endmodule(L);
    ombix_cclass(L, "Derived", "Derived", "Base", nullptr);
    ombix_beginmodule(L, "Derived");
    ombix_function(L, "dname", name_derived);
    ombix_function(L, ".add", op<kDerivedAdd>);
    ombix_endmodule(L);
    ombix_cclass(L, "Other", "Other", "", nullptr);
    ombix_module(L, "M", 1);
    ombix_beginmodule(L, "M");
    ombix_variable(L, "v", probe_get, probe_set);
    ombix_variable(L, "ro", get_ro, nullptr);
    ombix_array(L, "a", get_elem, set_elem, 4);
    ombix_function(L, "f", name_base);
    ombix_endmodule(L);
    ombix_endmodule(L);
    bind("b1", &b1, "Base");
    bind("b2", &b2, "Base");
    bind("d1", &d1, "Derived");
    bind("cb", &cb, "const Base");
    ASSERT_EQ(run("store = {}"), "");
  }

  void expectAll(std::initializer_list<std::pair<const char*, const char*>> cases) {
    for (const auto& c : cases) EXPECT_EQ(eval(c.first), c.second) << c.first;
  }
};

TEST_F(Events, methods_constants_and_getters_are_found_along_the_chain) {
  expectAll({
      {"b1:name()", "Base.name"},
      {"d1:name()", "Base.name"},
      {"d1:dname()", "Derived.dname"},
      {"b1.dname", "nil"},
      {"b1.K", "42"},
      {"d1.K", "42"},
      {"b1.x == 1", "true"},
      {"d1.x == 3", "true"},
      {"d1.ro", "99"},
      {"b1.probe", "2:Base,string"},
      {"d1.probe", "2:Derived,string"},
      {"b1.nothing", "nil"},
      {"d1.nothing", "nil"},
      {"cb:name()", "Base.name"},
      {"cb.x == 5", "true"},
      {"cb + 1", "Base.add const Base number"},
  });
}

TEST_F(Events, setters_are_called_with_object_and_value) {
  ASSERT_EQ(run("b1.x = 11; d1.x = 13"), "");
  EXPECT_EQ(b1.x, 11);
  EXPECT_EQ(d1.base.x, 13);
  ASSERT_EQ(run("d1.probe = 'v'"), "");
  EXPECT_EQ(eval("log"), "2:Derived,string=v");
  EXPECT_EQ(eval("rawget(Base, 'x')"), "nil");
}

TEST_F(Events, lua_fields_live_in_the_objects_peer_table) {
  ASSERT_EQ(run("b1.tag = 'mine'"), "");
  expectAll({
      {"b1.tag", "mine"},
      {"b2.tag", "nil"},
      {"rawget(Base, 'tag')", "nil"},
  });
  push("b1");
  ombix_compat_getuservalue(L, -1);
  ASSERT_TRUE(lua_istable(L, -1)) << "the peer table is the box's user value";
  lua_getfield(L, -1, "tag");
  EXPECT_STREQ(lua_tostring(L, -1), "mine");
}

// Debug code can replace a box's user value behind the runtime's back: its
// members are still found and it takes new fields, whatever value it got.
TEST_F(Events, a_peer_table_replaced_by_debug_code_leaves_the_object_usable) {
  ASSERT_EQ(run("b1.tag = 'mine'"), "");
  push("b1");
#if LUA_VERSION_NUM == 501
  lua_newtable(L);  // an environment is always a table
#else
  lua_pushnil(L);
#endif
  ombix_compat_setuservalue(L, -2);
  lua_pop(L, 1);
  expectAll({{"b1.tag", "nil"}, {"b1:name()", "Base.name"}, {"b1.x == 1", "true"}});
  ASSERT_EQ(run("b1.tag = 'again'"), "");
  EXPECT_EQ(eval("b1.tag"), "again");
}

// A userdata that is no box but carries a class's events (C code gave it the
// class table as its metatable) finds the class's members and keeps Lua-side
// fields in its user value, as a box does.
TEST_F(Events, a_userdata_that_is_no_box_finds_members_and_keeps_fields) {
  lua_newuserdata(L, 1);
#if LUA_VERSION_NUM == 501
  lua_newtable(L);  // else it has the running function's environment
  ombix_compat_setuservalue(L, -2);
#endif
  lua_getfield(L, LUA_REGISTRYINDEX, "Base");
  lua_setmetatable(L, -2);
  lua_setglobal(L, "u");
  expectAll({{"u.K", "42"}, {"type(u.name)", "function"}, {"u.tag", "nil"}});
  ASSERT_EQ(run("u.tag = 'mine'; u.more = 1"), "");
  expectAll({{"u.tag", "mine"}, {"u.more", "1"}, {"u.K", "42"}, {"b1.tag", "nil"}});
}

TEST_F(Events, peer_fields_hide_class_members_until_removed) {
  ASSERT_EQ(run("b1.name = function() return 'own' end"), "");
  expectAll({{"b1:name()", "own"}, {"b2:name()", "Base.name"}, {"Base.name == b2.name", "true"}});
  ASSERT_EQ(run("b2.name = false"), "");
  EXPECT_EQ(eval("b2.name"), "false");
  ASSERT_EQ(run("b2.name = nil"), "");
  EXPECT_EQ(eval("b2:name()"), "Base.name");
}

// A member without a setter cannot be assigned, through an object (or a derived
// one) or its class table: the value would only hide it from Lua while C keeps
// the old one. Names that are no members still make Lua-side fields.
TEST_F(Events, assigning_a_member_without_setter_is_an_error) {
  struct Case {
    const char* code;
    const char* error;
  };
  const Case cases[] = {
      {"b1.ro = 5", "test:1: member 'ro' of 'Base' is read-only"},
      {"d1.ro = 5", "test:1: member 'ro' of 'Base' is read-only"},
      {"cb.ro = 5", "test:1: member 'ro' of 'Base' is read-only"},
      {"Base.ro = 5", "test:1: member 'ro' of 'Base' is read-only"},
      {"b1.arr = {}", "test:1: member array 'arr' of 'Base' cannot be assigned (assign its elements)"},
      {"b1.arr = nil", "test:1: member array 'arr' of 'Base' cannot be assigned (assign its elements)"},
      {"b1.fresh = 5", ""},
      {"Base.fresh = 6", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.code), c.error) << c.code;
  expectAll({{"b1.ro", "99"}, {"b1.fresh", "5"}, {"rawget(Base, 'ro')", "nil"}, {"b1.arr[1]", "10"}});
}

TEST_F(Events, numeric_keys_go_to_the_index_functions_unchanged) {
  expectAll({
      {"d1[3]", "geti number 3"},
      {"d1['3']", "geti string 3"},
      {"d1[1.5]", "geti number 1.5"},
      {"d1.x == 3", "true"},
      // every string Lua reads as a number counts, however it starts
      {"d1[' 4']", "geti string  4"},
      {"d1['-2']", "geti string -2"},
      {"d1['.5']", "geti string .5"},
      {"d1['0x10']", "geti string 0x10"},
      {"tostring(d1['x3'])", "nil"},
      {"tostring(d1['nothing'])", "nil"},
  });
  // "inf" and "nan" read as numbers where the Lua reads them so (5.1, LuaJIT)
  for (const char* key : {"inf", "nan"}) {
    std::string numeric = eval(std::string("tonumber('") + key + "') ~= nil");
    std::string want = numeric == "true" ? std::string("geti string ") + key : "nil";
    EXPECT_EQ(eval(std::string("d1['") + key + "']"), want) << key;
  }
  ASSERT_EQ(run("d1['7'] = 'seven'"), "");
  EXPECT_EQ(eval("log"), "seti string 7=seven");
  ASSERT_EQ(run("d1[2] = 'two'"), "");
  EXPECT_EQ(eval("log"), "seti number 2=two");
}

TEST_F(Events, numeric_keys_without_index_functions_use_the_peer_table) {
  Base o{0, {0, 0, 0}};
  bind("o", &o, "Other");
  expectAll({{"o[1]", "nil"}, {"o['1']", "nil"}});
  ASSERT_EQ(run("o[1] = 'one'"), "");
  expectAll({{"o[1]", "one"}, {"o['1']", "nil"}});
}

TEST_F(Events, member_arrays_get_one_proxy_per_object) {
  expectAll({
      {"b1.arr == b1.arr", "true"},
      {"b1.arr == b2.arr", "false"},
      {"b1.arr[2]", "20"},
      {"b2.arr[2]", "50"},
      {"d1.arr[3]", "9"},
      {"getmetatable(b1.arr) == getmetatable(b2.arr)", "true"},
  });
  push("b1.arr");
  lua_getfield(L, -1, ".self");
  push("b1");
  EXPECT_TRUE(lua_rawequal(L, -1, -2)) << "the table refers to the object's box";
  EXPECT_EQ(ombix_toarrayobject(L, 1, "Base"), &b1);
  EXPECT_EQ(ombix_toarrayobject(L, 1, "const Base"), &b1);
  EXPECT_EQ(ombix_toarrayobject(L, 1, "Derived"), nullptr) << "not an object of that class";
  lua_settop(L, 0);
  ASSERT_EQ(run("b2.arr[1] = 41"), "");
  EXPECT_EQ(b2.arr[0], 41);
  EXPECT_EQ(eval("#b1.arr == 3 or _VERSION == 'Lua 5.1'"), "true") << "# gives the dimension";
}

// The left operand's classes decide, else the right one's (a free operator with
// a number on the left); the function gets the operands as they stand.
TEST_F(Events, operators_take_the_first_function_of_the_left_operands_chain) {
  expectAll({
      {"b1 + 2", "Base.add Base number"},
      {"d1 + b1", "Derived.add Derived userdata"},
      {"2 + b1", "Base.add number userdata"},
      {"2 + d1", "Derived.add number userdata"},
      {"b1 < b2", "true"},
      {"b2 <= b1", "false"},
      {"b1 == b2", "false"},
      {"b1 == b1", "true"},
  });
  b2.x = b1.x;
  EXPECT_EQ(eval("b1 == b2"), "true");
  struct Case {
    const char* code;
    const char* error;
  };
  const Case errors[] = {
      {"return b1 - 1", "test:1: Attempt to perform operation on an invalid operand"},
      {"return -b1", "test:1: Attempt to perform operation on an invalid operand"},

      {"return {} * b1", "test:1: Attempt to perform operation on an invalid operand"},
      {"return b1 / d1", "test:1: Attempt to perform operation on an invalid operand"},
  };
  for (const Case& c : errors) EXPECT_EQ(run(c.code), c.error) << c.code;
  // (LuaJIT calls __call in the caller's frame: no position there)
  EXPECT_NE(run("return b1()").find("attempt to call a userdata value"), std::string::npos);
  EXPECT_NE(run("return Other()").find("class 'Other' has no constructor"), std::string::npos);
  // From Lua 5.4 on, the string library's own metamethod passes a string operand
  // on to the object's event: the message then carries no position.
  EXPECT_NE(run("return 'x' * b1").find("Attempt to perform operation on an invalid operand"),
            std::string::npos);
}

// On every version, as C++ compares: objects of one type, of T and const T, or
// of a class and a derived one, through the operators of the common type; no
// objects of unrelated types (never equal, and not ordered).
TEST_F(Events, objects_compare_as_their_common_type) {
  Base o{0, {0, 0, 0}};
  bind("o", &o, "Other");
  cb.x = b2.x;
  expectAll({{"b2 == cb", "true"}, {"cb == b2", "true"}, {"b1 == cb", "false"}, {"b2 < d1", "true"},
             {"d1 <= b2", "false"}, {"b2 ~= d1", "true"}, {"o == b1", "false"}, {"Base == Derived", "false"}});
  d1.base.x = b2.x;
  EXPECT_EQ(eval("b2 == d1"), "true");
  EXPECT_EQ(run("return o < b1"), "test:1: attempt to compare two userdata values");
  EXPECT_EQ(run("return b2 < 1"), "test:1: attempt to compare userdata with number");
  EXPECT_EQ(run("return {} <= d1"), "test:1: attempt to compare table with userdata");
  EXPECT_EQ(run("return o < o"), "test:1: Attempt to perform operation on an invalid operand");
}

TEST_F(Events, class_tables_show_only_their_own_members) {
  expectAll({
      {"Base.name ~= nil", "true"},
      {"Derived.name", "nil"},
      {"Derived.dname ~= nil", "true"},
      {"Base.probe", "0:"},
      {"Derived.probe", "nil"},
      {"Derived.x", "nil"},
      {"Base.nothing", "nil"},
      {"Derived.nothing", "nil"},
      {"type(Base.arr)", "table"},
  });
}

TEST_F(Events, assigning_a_class_variable_through_the_class_table_calls_its_setter) {
  ASSERT_EQ(run("Base.probe = 7"), "");
  EXPECT_EQ(eval("log"), "2:class Base,number=7");
  EXPECT_EQ(eval("rawget(Base, 'probe')"), "nil");
}

TEST_F(Events, new_fields_of_class_tables_are_stored_raw) {
  for (const char* cls : {"Base", "Derived"}) {
    std::string code = std::string(cls) + ".extra = 'e'";
    ASSERT_EQ(run(code), "") << cls;
    EXPECT_EQ(eval(std::string("rawget(") + cls + ", 'extra')"), "e") << cls;
  }
  EXPECT_EQ(eval("b1.extra"), "e");
  EXPECT_EQ(eval("d1.extra"), "e") << "found in the derived class table";
}

TEST_F(Events, module_variables_use_getters_and_setters) {
  expectAll({{"M.v", "0:"}, {"M.ro", "99"}, {"M.nothing", "nil"}, {"M.f()", "Base.name"}});
  ASSERT_EQ(run("M.v = 'x'"), "");
  EXPECT_EQ(eval("log"), "2:table,string=x");
  EXPECT_EQ(eval("rawget(M, 'v')"), "nil");
}

TEST_F(Events, module_arrays_are_tables_with_accessors) {
  ASSERT_EQ(run("M.a[2] = 'two'"), "");
  expectAll({{"store[2]", "two"}, {"M.a[2]", "two"}, {"M.a == M.a", "true"}});
}

TEST_F(Events, read_only_module_variable_assignment_stores_raw_after_previous_newindex) {
  ASSERT_EQ(run("P = {}; setmetatable(P, {__newindex = function(t, k, v) seen = k .. '=' .. v end})"),
            "");
  ombix_module(L, nullptr, 0);
  ombix_beginmodule(L, nullptr);
  ombix_module(L, "P", 1);
  ombix_beginmodule(L, "P");
  ombix_variable(L, "ro", get_ro, nullptr);
  ombix_endmodule(L);
  ombix_endmodule(L);
  EXPECT_EQ(eval("P.ro"), "99");
  ASSERT_EQ(run("P.ro = 3"), "");
  expectAll({{"seen", "ro=3"}, {"rawget(P, 'ro')", "3"}, {"P.ro", "3"}});
  ASSERT_EQ(run("M.ro = 4"), "") << "no previous metatable: stored raw";
  EXPECT_EQ(eval("rawget(M, 'ro')"), "4");
}

TEST_F(Events, module_index_miss_is_nil_even_with_a_previous_index) {
  ASSERT_EQ(run("Q = setmetatable({}, {__index = function() return 'prev' end})"), "");
  ombix_module(L, nullptr, 0);
  ombix_beginmodule(L, nullptr);
  ombix_module(L, "Q", 1);
  ombix_endmodule(L);
  EXPECT_EQ(eval("Q.anything"), "nil");
}

TEST_F(Events, ismodulemetatable_recognises_module_events_only) {
  struct Case {
    const char* value;
    int expected;
  };
  const Case cases[] = {{"M", 1}, {"_G", 0}, {"Base", 0}, {"b1", 0}, {"{}", 0}, {"1", 0}};
  for (const Case& c : cases) {
    lua_settop(L, 0);
    push(c.value);
    EXPECT_EQ(ombix_ismodulemetatable(L), c.expected) << c.value;
    EXPECT_EQ(lua_gettop(L), 1);
  }
}

// Every type metatable holds the same event function values: Lua 5.1 and 5.2
// compare two objects through __eq, __lt and __le only then.
TEST_F(LuaTest, event_installers_store_every_event) {
  const char* classkeys[] = {"__index", "__newindex", "__add", "__sub", "__mul", "__div", "__mod",
                             "__band", "__bor", "__bxor", "__shl", "__shr", "__unm", "__bnot",
                             "__lt", "__le", "__eq", "__call", "__tostring", "__len", "__gc"};
  lua_newtable(L);
  ombix_classevents(L);
  lua_newtable(L);
  ombix_classevents(L);
  ASSERT_EQ(lua_gettop(L), 2);
  int count = 0;
  lua_pushnil(L);
  while (lua_next(L, 1)) {
    count++;
    lua_pop(L, 1);
  }
  EXPECT_EQ(count, 21);
  for (const char* k : classkeys) {
    lua_getfield(L, 1, k);
    lua_getfield(L, 2, k);
    EXPECT_TRUE(lua_iscfunction(L, -2)) << k;
    EXPECT_TRUE(lua_rawequal(L, -1, -2)) << k;
    lua_pop(L, 2);
  }
  lua_newtable(L);
  ombix_moduleevents(L);
  ASSERT_EQ(lua_gettop(L), 3);
  lua_getfield(L, 3, "__index");
  lua_getfield(L, 3, "__newindex");
  EXPECT_TRUE(lua_iscfunction(L, -1));
  EXPECT_TRUE(lua_iscfunction(L, -2));
}

struct Collected {
  static int calls;
  static void* last;
  static int collect(lua_State* L) {
    calls++;
    last = ombix_tousertype(L, 1, nullptr);
    return 0;
  }
  static int fail(lua_State* L) {
    calls++;
    return luaL_error(L, "collector failed");
  }
};
int Collected::calls = 0;
void* Collected::last = nullptr;

TEST_F(Events, collection_releases_only_owned_objects_once) {
  Collected::calls = 0;
  Base owned{0, {0, 0, 0}}, notowned{0, {0, 0, 0}};
  bind("o", ombix_clone(L, &owned, Collected::collect), "Base");
  bind("n", &notowned, "Base");
  ASSERT_EQ(run("o = nil; n = nil; collectgarbage(); collectgarbage()"), "");
  EXPECT_EQ(Collected::calls, 1);
  EXPECT_EQ(Collected::last, &owned);
  pushregistry("ombix_gc");
  lua_pushlightuserdata(L, &owned);
  lua_rawget(L, -2);
  EXPECT_TRUE(lua_isnil(L, -1)) << "the entry goes after the collector ran";
  lua_settop(L, 0);
  bind("o", &owned, "Base");
  ASSERT_EQ(run("o = nil; collectgarbage()"), "");
  EXPECT_EQ(Collected::calls, 1) << "a new box of the address is not owned again";
}

TEST_F(Events, collection_event_called_from_lua_leaves_an_empty_box) {
  Collected::calls = 0;
  Base owned{0, {0, 0, 0}};
  bind("o", ombix_clone(L, &owned, Collected::collect), "Base");
  ASSERT_EQ(run("getmetatable(o).__gc(o)"), "");
  EXPECT_EQ(Collected::calls, 1);
  ombix_Error err;
  lua_getglobal(L, "o");
  EXPECT_EQ(ombix_tousertype(L, -1, nullptr), nullptr) << "the box no longer reaches the object";
  EXPECT_EQ(ombix_isobject(L, -1, "Base", 0, &err), 0);
  lua_settop(L, 0);
  ASSERT_EQ(run("getmetatable(o).__gc(o); o = nil; collectgarbage(); collectgarbage()"), "");
  EXPECT_EQ(Collected::calls, 1) << "released once";
}

TEST_F(Events, failing_collector_keeps_its_entry) {
  Collected::calls = 0;
  Base owned{0, {0, 0, 0}};
  ombix_clone(L, &owned, Collected::fail);
  lua_pushcfunction(L, [](lua_State* S) -> int {
    lua_getmetatable(S, 1);
    lua_getfield(S, -1, "__gc");
    lua_pushvalue(S, 1);
    lua_call(S, 1, 0);
    return 0;
  });
  ombix_pushusertype(L, &owned, "Base");
  EXPECT_NE(lua_pcall(L, 1, 0, 0), 0);
  EXPECT_EQ(Collected::calls, 1);
  lua_settop(L, 0);
  pushregistry("ombix_gc");
  lua_pushlightuserdata(L, &owned);
  lua_rawget(L, -2);
  EXPECT_TRUE(lua_isfunction(L, -1));
  lua_settop(L, 0);
  ombix_pushusertype(L, &owned, "Base");
  ombix_unbind(L, 1);  // so closing the state does not run the failing collector
}

// An error raised inside a collector that the garbage collector runs: Lua 5.1, 5.2,
// 5.3 and LuaJIT pass it to the code that set the collection off (5.2 and 5.3 in
// "error in __gc metamethod (...)"); Lua 5.4 makes it a warning and goes on. On
// every version the collector runs once, keeps its entry, and the state works on.
TEST_F(Events, error_inside_a_collector_that_the_collector_runs) {
  Collected::calls = 0;
  Base owned{0, {0, 0, 0}};
  ombix_clone(L, &owned, Collected::fail);
  ombix_pushusertype(L, &owned, "Base");
  lua_pop(L, 1);  // unreachable now: the next full collection finalizes the box
  std::string error = run("collectgarbage('collect')");
  EXPECT_EQ(Collected::calls, 1);
  if (eval("_VERSION") == "Lua 5.4")
    EXPECT_EQ(error, "");
  else
    EXPECT_NE(error.find("collector failed"), std::string::npos) << error;
  ASSERT_EQ(run("collectgarbage('collect')"), "");
  EXPECT_EQ(Collected::calls, 1) << "the box went with the collection that failed";
  pushregistry("ombix_gc");
  lua_pushlightuserdata(L, &owned);
  lua_rawget(L, -2);
  EXPECT_TRUE(lua_isfunction(L, -1)) << "the entry stays";
  lua_settop(L, 0);
  EXPECT_EQ(eval("b1:name()"), "Base.name");
}

}  // namespace

namespace {

// Lua code can make the class chain a cycle: every walk up it ends in an error.
TEST_F(Events, cyclic_class_chains_end_in_an_error) {
  Base o{0, {0, 0, 0}};
  bind("o", &o, "Other");
  ASSERT_EQ(run("setmetatable(Base, Derived); setmetatable(Other, Other)"), "");
  const char* walks[] = {"return d1.nothing", "d1.nothing = 1", "return d1 - 1", "return b1.nothing",
                         "return o.x", "o.x = 1", "return o[1]", "o[1] = 2", "return o < o"};
  for (const char* code : walks)
    EXPECT_EQ(run(code), std::string("test:1: ") + OMBIX_CHAINERROR) << code;
  expectAll({{"d1:dname()", "Derived.dname"}, {"d1 + 1", "Derived.add Derived number"},
             {"d1[1]", "geti number 1"}});  // found before the cycle
}

TEST_F(LuaTest, deep_class_chains_are_walked_to_their_end) {
  const int depth = 90;  // with the const twin and the common class, within the bound
  for (int i = 0; i < depth; i++) types({("C" + std::to_string(i)).c_str()});
  ombix_module(L, nullptr, 0);
  ombix_beginmodule(L, nullptr);
  for (int i = 0; i < depth; i++) {
    std::string name = "C" + std::to_string(i), base = i ? "C" + std::to_string(i - 1) : "";
    ombix_cclass(L, name.c_str(), name.c_str(), base.c_str(), nullptr);
  }
  ombix_endmodule(L);
  ASSERT_EQ(run("C0.root = 'found'"), "");
  int x = 0;
  bind("leaf", &x, ("const C" + std::to_string(depth - 1)).c_str());
  EXPECT_EQ(eval("leaf.root"), "found");
  EXPECT_EQ(eval("leaf.nothing"), "nil");
}

// A dropped box can be collected after its address got a new box (Lua forgets
// the old one in the box table first). The object is then the new box's: the
// old box's collection must not release it, whoever registered the ownership.
TEST_F(Events, a_newer_box_of_the_address_keeps_its_object) {
  struct Case {
    const char* name;
    bool ownedbefore;  // registered before the new box, else taken through it
  };
  for (Case c : {Case{"value result", true}, Case{"taken through the new box", false}}) {
    Collected::calls = 0;
    Base obj{0, {0, 0, 0}};
    if (c.ownedbefore) ombix_clone(L, &obj, Collected::collect);
    bind("old", &obj, "Base");
    ombix_pushboxes(L, ombix_findtype(L, "Base"));  // drop the box-table entry as a collection does
    ombix_compat_pushaddress(L, &obj);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_settop(L, 0);
    bind("new", &obj, "Base");
    if (!c.ownedbefore) ombix_clone(L, &obj, Collected::collect);
    ASSERT_EQ(run("old = nil; collectgarbage(); collectgarbage()"), "");
    EXPECT_EQ(Collected::calls, 0) << c.name;
    EXPECT_EQ(eval("ombix.type(new)"), "Base") << c.name;
    lua_getglobal(L, "new");
    EXPECT_EQ(ombix_tousertype(L, -1, nullptr), &obj) << c.name;
    lua_settop(L, 0);
    ASSERT_EQ(run("new = nil; collectgarbage(); collectgarbage()"), "");
    EXPECT_EQ(Collected::calls, 1) << c.name;
  }
}

// Members registered with ombix_member: the events give their accessors the
// object's address, without running Lua's functions, which stay callable and
// check their object. Enough members that the runtime's record of them grows.
struct Many {
  int v[40];
};
struct ManyDerived {
  double pad;  // the Many part starts after it
  Many many;
};
int manycalls = 0;  // runs of Lua's functions

template <int N>
int many_getself(lua_State* L, void* self) {
  lua_pushinteger(L, static_cast<Many*>(self)->v[N]);
  return 1;
}
template <int N>
int many_setself(lua_State* L, void* self) {
  static_cast<Many*>(self)->v[N] = static_cast<int>(lua_tointeger(L, 3));
  return 0;
}
template <int N>
int many_get(lua_State* L) {
  void* self = ombix_toobject(L, 1, "Many", nullptr);
  manycalls++;
  if (!self) luaL_error(L, "no Many");
  return many_getself<N>(L, self);
}
template <int N>
int many_set(lua_State* L) {
  void* self = ombix_toobject(L, 1, "Many", nullptr);
  manycalls++;
  if (!self) luaL_error(L, "no Many");
  ombix_assignmentlayout(L);
  return many_setself<N>(L, self);
}
void* many_up(void* p) { return &static_cast<ManyDerived*>(p)->many; }

template <int... N>
void registermany(lua_State* L, std::integer_sequence<int, N...>) {
  (ombix_member(L, ("v" + std::to_string(N)).c_str(), "Many", many_get<N>, many_set<N>,
                many_getself<N>, many_setself<N>),
   ...);
}

TEST_F(LuaTest, member_accessors_are_given_the_object_by_the_events) {
  types({"Many", "ManyDerived"});
  ombix_module(L, nullptr, 0);
  ombix_beginmodule(L, nullptr);
  ombix_cclass(L, "Many", "Many", "", nullptr);
  ombix_beginmodule(L, "Many");
  registermany(L, std::make_integer_sequence<int, 40>());
  ombix_endmodule(L);
  ombix_cclass(L, "ManyDerived", "ManyDerived", "Many", nullptr);
  ombix_base(L, "ManyDerived", "Many", many_up, nullptr);
  ombix_endmodule(L);
  Many m{};
  ManyDerived d{};
  bind("m", &m, "Many");
  bind("d", &d, "ManyDerived");
  manycalls = 0;
  ASSERT_EQ(run("for i = 0, 39 do m['v' .. i] = i * 3; d['v' .. i] = i + 1000 end"), "");
  for (int i = 0; i < 40; i++) {
    EXPECT_EQ(m.v[i], i * 3) << i;
    EXPECT_EQ(d.many.v[i], i + 1000) << i;
  }
  EXPECT_EQ(eval("m.v39 + d.v0"), std::to_string(117 + 1000));
  EXPECT_EQ(manycalls, 0);
  // Lua's functions, called from Lua, and copied under another name
  ASSERT_EQ(run("local g, s = rawget(Many, '.get'), rawget(Many, '.set')\n"
                "s.v5(d, 7); assert(g.v5(d) == 7 and d.v5 == 7)\n"
                "rawset(g, 'alias', g.v6); assert(m.alias == 18)"), "");
  EXPECT_EQ(manycalls, 2);
  // an object that is gone: Lua's function reports it
  ombix_pushusertype(L, &m, "Many");
  ombix_unbind(L, -1);
  lua_pop(L, 1);
  EXPECT_EQ(eval("m.v1"), "error: test:1: no Many");
  EXPECT_EQ(run("m.v1 = 2"), "test:1: no Many");
}

}  // namespace
