// Opening the library, the Lua module "ombix", ownership and collection.
#include <cstdlib>
#include <set>
#include <string>

#include "lua_fixture.h"
#include "ombix_private.h"

namespace {

// Checks who frees an object shared between Lua and C, and what opening the runtime leaves in a
// state. Test objects are heap blocks made by newthing, boxed into Lua globals with bind, and
// released by Counter::collect, whose call count shows whether and how often Lua let go of them.
// The Ownership fixture registers classes with and without a collector and can look up the
// releasing function recorded for an address. Tests typically drop the global, force a collection
// and compare the count; where Lua does not own the block, the test frees it itself.
struct Thing {
  int v;
};

// Collector of the class "Owned": frees the object and counts.
struct Counter {
  // Static because a lua_CFunction carries no object; it is therefore shared by the tests and must
  // be reset before counting.
  static int calls;
  static int collect(lua_State* L) {
    calls++;
    // Matches the allocation in newthing, which callers also release with std::free.
    std::free(ombix_tousertype(L, 1, nullptr));
    return 0;
  }
};
int Counter::calls = 0;

// The copy is made without a Lua state, and nothing in Lua knows about it yet. The caller must
// free it or hand it over through ombix_clone or takeownership.
Thing* newthing(int v) {
  Thing t{v};
  return static_cast<Thing*>(ombix_copy(nullptr, &t, sizeof t));
}

class Ownership : public LuaTest {
 protected:
  // The base call comes first because it creates L. Types are registered before their classes, and
  // Plain is left without a collector as the counter-example to Owned and Derived.
  void SetUp() override {
    LuaTest::SetUp();
    Counter::calls = 0;
    types({"Owned", "Plain", "Derived"});
    cclass("Owned", "", Counter::collect);
    cclass("Plain");
    cclass("Derived", "Owned", Counter::collect);
  }

  // registry["ombix_gc"][p] as a C function (nullptr when none)
  lua_CFunction releaser(void* p) {
    pushregistry("ombix_gc");
    lua_pushlightuserdata(L, p);
    lua_rawget(L, -2);
    // A missing entry reads as nil, for which lua_tocfunction gives a null pointer, so callers can
    // compare against nullptr directly.
    lua_CFunction f = lua_tocfunction(L, -1);
    lua_pop(L, 2);
    return f;
  }

  // Two full cycles, because Lua keeps a userdata with a finalizer alive through the cycle that
  // runs it and frees its memory in a later one.
  void collect() { ASSERT_EQ(run("collectgarbage(); collectgarbage()"), ""); }
};

TEST_F(LuaTest, opening_again_changes_nothing) {
  const char* keys[] = {"ombix_types",       "ombix_gc",       "ombix_ubox",     "ombix_collector",
                        "ombix_fieldstring", "ombix_nopeer",   "ombix_proxykey", "ombix_ownerkey",
                        "ombix_memberskey",  "ombix_events",   "ombix_commonclass"};
  const int n = sizeof keys / sizeof keys[0];
  const void* before[n];
  for (int i = 0; i < n; i++) {
    pushregistry(keys[i]);
    // Table addresses serve as identities. The registry keeps the tables alive meanwhile, so an
    // equal address later means the same table and not a reused one.
    before[i] = lua_topointer(L, -1);
    ASSERT_NE(before[i], nullptr) << keys[i];
    lua_pop(L, 1);
  }
  // The module and the 7 stay on the stack on purpose: opening again must work above existing
  // values and leave exactly these two.
  push("ombix");
  const void* module = lua_topointer(L, -1);
  lua_pushinteger(L, 7);
  ombix_open(L);
  ombix_open(L);
  ASSERT_EQ(lua_gettop(L), 2);
  for (int i = 0; i < n; i++) {
    pushregistry(keys[i]);
    EXPECT_EQ(lua_topointer(L, -1), before[i]) << keys[i];
    lua_pop(L, 1);
  }
  push("ombix");
  EXPECT_EQ(lua_topointer(L, -1), module);
}

// Uses a bare state, because the fixture would already have opened the runtime. The marker is
// present but false, so its presence and not its truth decides whether the module gets made.
TEST(Opening, false_marker_counts_as_open) {
  lua_State* L = luaL_newstate();
  lua_pushliteral(L, "ombix_opened");
  lua_pushboolean(L, 0);
  lua_rawset(L, LUA_REGISTRYINDEX);
  ombix_open(L);
  EXPECT_EQ(lua_gettop(L), 0);
  lua_getglobal(L, "ombix");
  EXPECT_TRUE(lua_isnil(L, -1)) << "the module comes only with the marker";
  lua_getfield(L, LUA_REGISTRYINDEX, "ombix_types");
  EXPECT_TRUE(lua_istable(L, -1)) << "the runtime's own tables are made all the same";
  lua_close(L);
}

TEST(Opening, module_reuses_a_global_table_and_replaces_other_values) {
  struct Case {
    const char* before;
    bool same;
  };
  for (Case c : {Case{"{keep = 1}", true}, Case{"42", false}, Case{"'text'", false}}) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // The second global keeps the earlier value, so the rawequal below can tell reuse from
    // replacement. For 42 this builds "ombix = 42; saved = ombix".
    std::string code = "ombix = " + std::string(c.before) + "; saved = ombix";
    ASSERT_EQ(luaL_dostring(L, code.c_str()), 0);
    ombix_open(L);
    ASSERT_EQ(luaL_dostring(L, "return type(ombix.cast), rawequal(ombix, saved)"), 0);
    EXPECT_STREQ(lua_tostring(L, -2), "function") << c.before;
    EXPECT_EQ(lua_toboolean(L, -1), c.same) << c.before;
    lua_close(L);
  }
}

TEST_F(LuaTest, opened_state_holds_the_module_and_the_registry_tables) {
  std::set<std::string> names;
  push("ombix");
  lua_pushnil(L);
  // Index 1 is the module, which holds because the stack was empty before the push. Reading the
  // key with lua_tostring is harmless to the traversal as long as it is a string; a number would
  // be converted in place and confuse lua_next.
  while (lua_next(L, 1)) {
    EXPECT_TRUE(lua_iscfunction(L, -1)) << lua_tostring(L, -2);
    names.insert(lua_tostring(L, -2));
    lua_pop(L, 1);
  }
  EXPECT_EQ(names, std::set<std::string>({"type", "takeownership", "releaseownership", "cast"}));
  EXPECT_EQ(eval("getmetatable(ombix)"), "nil");
  lua_settop(L, 0);

  struct Weak {
    const char* key;
    const char* mode;
  };
  // Weak values let a box be collected although the box table still lists it, and weak keys do the
  // same for the owners of field strings. The null entries must be ordinary strong tables without
  // a metatable.
  for (Weak w : {Weak{"ombix_ubox", "v"}, Weak{"ombix_fieldstring", "k"}, Weak{"ombix_types", nullptr},
                 Weak{"ombix_gc", nullptr}, Weak{"ombix_collector", nullptr},
                 Weak{"ombix_nopeer", nullptr}, Weak{"ombix_proxykey", nullptr}, Weak{"ombix_ownerkey", nullptr},
                 Weak{"ombix_memberskey", nullptr}, Weak{"ombix_events", nullptr}}) {
    pushregistry(w.key);
    ASSERT_TRUE(lua_istable(L, 1)) << w.key;
    lua_pushliteral(L, "__mode");
    lua_rawget(L, 1);
    if (w.mode) {
      EXPECT_STREQ(lua_tostring(L, -1), w.mode) << w.key;
      ASSERT_TRUE(lua_getmetatable(L, 1)) << w.key;
      EXPECT_TRUE(lua_rawequal(L, 1, -1)) << w.key << " is its own metatable";
    } else {
      EXPECT_TRUE(lua_isnil(L, -1)) << w.key;
      EXPECT_FALSE(lua_getmetatable(L, 1)) << w.key;
    }
    // The next round addresses its table as index 1, so the stack has to be empty again.
    lua_settop(L, 0);
  }
  pushregistry("ombix_opened");
  EXPECT_EQ(lua_type(L, -1), LUA_TBOOLEAN);
  EXPECT_TRUE(lua_toboolean(L, -1));
  pushregistry("ombix_commonclass");
  EXPECT_FALSE(lua_getmetatable(L, -1));
  // Looks the table up as a key: the registry maps the name to the table and the table back to the
  // name.
  lua_pushvalue(L, -1);
  lua_rawget(L, LUA_REGISTRYINDEX);
  EXPECT_STREQ(lua_tostring(L, -1), "ombix_commonclass");
  lua_getfield(L, -2, "__gc");
  EXPECT_TRUE(lua_iscfunction(L, -1));
}

// Without a collector nothing is taken: Lua must not release a C++ object with
// free(). A const object is owned with the collector of its class.
TEST_F(Ownership, taking_ownership_needs_the_class_collector) {
  struct Case {
    const char* type;
    bool hasCollector;
  };
  const Case cases[] = {{"Owned", true}, {"Derived", true}, {"const Owned", true}, {"Plain", false}};
  for (const Case& c : cases) {
    Counter::calls = 0;
    Thing* t = newthing(1);
    // The global is the only strong reference the test makes to the box, so setting o to nil later
    // makes it garbage.
    bind("o", t, c.type);
    // only the first argument counts
    EXPECT_EQ(eval("ombix.takeownership(o, Owned)"), c.hasCollector ? "true" : "false") << c.type;
    EXPECT_EQ(releaser(t), c.hasCollector ? Counter::collect : nullptr) << c.type;
    EXPECT_EQ(eval("ombix.takeownership(o)"), c.hasCollector ? "true" : "false") << "again";
    ASSERT_EQ(run("o = nil"), "");
    collect();
    EXPECT_EQ(Counter::calls, c.hasCollector ? 1 : 0) << c.type;
    EXPECT_EQ(releaser(t), nullptr) << c.type;
    // With a collector the block was already freed during collect; for Plain it still belongs to
    // the test, and freeing it in the other cases would be a double free.
    if (!c.hasCollector) std::free(t);
  }
}

// An object that Lua owns already keeps its releasing function: a cast cannot
// make Lua release it as another class. Read as an unrelated type, the address
// is another object, which Lua does not own.
TEST_F(Ownership, ownership_keeps_its_collector_through_casts) {
  types({"Other"});
  cclass("Other", "", Counter::collect);
  cclass("Derived", "Owned", Counter::collect);
  // The null releaser selects the runtime's default one, which does not count. A nonzero
  // Counter::calls at the end would therefore mean that a class collector had been used instead.
  Thing* t = static_cast<Thing*>(ombix_clone(L, newthing(1), nullptr));
  bind("o", t, "Owned");
  lua_CFunction original = releaser(t);
  // Other is unrelated to Owned, so the cast gives a second box for the same address, and that box
  // carries no ownership.
  ASSERT_EQ(run("c = ombix.cast(o, 'Other')"), "");
  EXPECT_EQ(eval("rawequal(c, o)"), "false");
  EXPECT_EQ(eval("ombix.type(c) .. ' ' .. ombix.type(o)"), "Other Owned");
  EXPECT_EQ(eval("ombix.takeownership(c)"), "false") << "the object is another box's";
  EXPECT_EQ(eval("ombix.releaseownership(c)"), "false");
  // Derived is related to Owned, so the same box is relabelled; the recorded releaser must survive
  // this.
  ASSERT_EQ(run("assert(rawequal(ombix.cast(o, 'Derived'), o))"), "");
  EXPECT_EQ(eval("ombix.type(o)"), "Derived");
  EXPECT_EQ(eval("ombix.takeownership(o)"), "true");
  EXPECT_EQ(releaser(t), original) << "still the function the object was made for";
  // Both boxes share one address, so a release keyed on the address alone would free the block
  // while o still uses it.
  ASSERT_EQ(run("c = nil"), "");
  collect();
  EXPECT_EQ(releaser(t), original) << "the other object's collection releases nothing";
  ASSERT_EQ(run("o = nil"), "");
  collect();
  EXPECT_EQ(Counter::calls, 0) << "released by its own function, not a class collector";
  EXPECT_EQ(releaser(t), nullptr);
}

TEST_F(Ownership, collector_field_called_from_lua_deletes_nothing) {
  Counter::calls = 0;
  Thing* t = newthing(1);
  bind("o", t, "Owned");
  // Calls the field with an object, with nothing and with a number. None of these may raise an
  // error or reach Counter::collect.
  ASSERT_EQ(run("Owned['.collector'](o); Owned['.collector'](); Owned['.collector'](5)"), "");
  EXPECT_EQ(Counter::calls, 0);
  EXPECT_EQ(eval("ombix.takeownership(o)"), "true") << "ownership still finds the collector";
  // Repeated now that Lua owns the object: if this call freed the block, the later collection
  // would free it a second time.
  ASSERT_EQ(run("Owned['.collector'](o)"), "");
  EXPECT_EQ(Counter::calls, 0);
  ASSERT_EQ(run("o = nil"), "");
  collect();
  EXPECT_EQ(Counter::calls, 1) << "collected once, by Lua";
}

TEST_F(Ownership, taking_ownership_of_non_objects_does_nothing) {
  // Plants an unreachable object with a counting releaser, so that a collection started by the
  // calls under test would show up in Counter::calls.
  bind("garbage", ombix_clone(L, newthing(1), Counter::collect), "Owned");
  ASSERT_EQ(run("garbage = nil"), "");
  int z;
  lua_pushlightuserdata(L, &z);
  setglobal("light");
  lua_gc(L, LUA_GCSTOP, 0);  // only the calls under test may collect
  // The empty string at the end builds a call with no arguments at all.
  for (const char* v : {"5", "'s'", "{}", "nil", "light", "Owned", "newproxy()", ""})
    EXPECT_EQ(eval(std::string("ombix.takeownership(") + v + ")"), "false") << v;
  for (const char* v : {"5", "'s'", "{}", "nil", "light", "Owned", ""})
    EXPECT_EQ(eval(std::string("ombix.releaseownership(") + v + ")"), "false") << v;
  EXPECT_EQ(Counter::calls, 0) << "no collection ran";
  Thing* t = newthing(2);
  bind("o", t, "Owned");
  EXPECT_EQ(eval("ombix.takeownership(o)"), "true");
  EXPECT_EQ(eval("ombix.releaseownership(o)"), "true");
  EXPECT_EQ(Counter::calls, 0) << "taking and giving up ownership collect nothing";
  // restarted only now: Lua 5.4's collector would otherwise take the garbage
  // during the calls above on its own account
  lua_gc(L, LUA_GCRESTART, 0);
  // Ownership was given up above, so Lua will not free this block.
  std::free(t);
}

TEST_F(Ownership, releasing_ownership_leaves_the_object_to_c) {
  Thing* t = static_cast<Thing*>(ombix_clone(L, newthing(3), Counter::collect));
  bind("o", t, "Owned");
  EXPECT_EQ(eval("ombix.releaseownership(o)"), "true");
  // The first release removed the record, so there is nothing left to give up and the second call
  // answers false.
  EXPECT_EQ(eval("ombix.releaseownership(o)"), "false");
  EXPECT_EQ(releaser(t), nullptr);
  ASSERT_EQ(run("o = nil"), "");
  collect();
  EXPECT_EQ(Counter::calls, 0);
  // Reads the block after the box is gone, which is valid only because Lua no longer owned it.
  EXPECT_EQ(t->v, 3);
  std::free(t);
}

TEST_F(Ownership, clone_registers_the_given_or_default_releaser) {
  // Only the addresses matter here; no box is ever pushed for these variables.
  int a, b;
  EXPECT_EQ(ombix_clone(L, &a, nullptr), &a);
  EXPECT_EQ(ombix_clone(L, &b, Counter::collect), &b);
  // The default releaser is not named in the test, so it is recognised by being neither null nor
  // Counter::collect.
  EXPECT_NE(releaser(&a), nullptr);
  EXPECT_NE(releaser(&a), Counter::collect);
  EXPECT_EQ(releaser(&b), Counter::collect);
  ombix_clone(L, &b, nullptr);
  EXPECT_EQ(releaser(&b), releaser(&a)) << "a later registration replaces the earlier";
  EXPECT_EQ(lua_gettop(L), 0);
  // The records point at stack variables that must not be released, so they are taken out by hand.
  for (void* p : {static_cast<void*>(&a), static_cast<void*>(&b)}) {
    pushregistry("ombix_gc");
    lua_pushlightuserdata(L, p);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
}

TEST_F(Ownership, copy_makes_an_independent_heap_block) {
  double values[3] = {1, 2, 3};
  double* copy = static_cast<double*>(ombix_copy(L, values, sizeof values));
  ASSERT_NE(copy, values);
  // Changing the source after the copy shows that the two share no memory: copy[0] stays 1 while
  // values[0] is 9.
  values[0] = 9;
  EXPECT_EQ(copy[0], 1);
  EXPECT_EQ(copy[2], 3);
  std::free(copy);
  // A size of zero must still give a non-null pointer, which has to be freed like the others.
  void* empty = ombix_copy(L, values, 0);
  EXPECT_NE(empty, nullptr);
  std::free(empty);
}

TEST_F(Ownership, value_results_are_collected_exactly_once) {
  // the shapes of a wrapper that returns an object by value: the clone pushed,
  // and the push of a clone in one call
  const lua_CFunction makers[] = {
      [](lua_State* S) -> int {
        Thing t{static_cast<int>(lua_tonumber(S, 1))};
        void* p = ombix_copy(S, &t, sizeof t);
        ombix_pushusertype(S, ombix_clone(S, p, Counter::collect), lua_tostring(S, lua_upvalueindex(1)));
        return 1;
      },
      [](lua_State* S) -> int {
        Thing t{static_cast<int>(lua_tonumber(S, 1))};
        // Takes the bare copy, without ombix_clone around it, since this call does both the
        // registration and the push.
        ombix_pushclone(S, ombix_copy(S, &t, sizeof t), Counter::collect, lua_tostring(S, lua_upvalueindex(1)));
        return 1;
      },
  };
  for (lua_CFunction maker : makers) {
    // Plain has no class collector, yet its objects must be counted too, because the releaser is
    // given along with the object.
    for (const char* type : {"Owned", "Plain"}) {
      Counter::calls = 0;
      lua_pushstring(L, type);
      lua_pushcclosure(L, maker, 1);
      setglobal("make");
      ASSERT_EQ(run("for i = 1, 50 do local o = make(i) end"), "");
      collect();
      EXPECT_EQ(Counter::calls, 50) << type;
      // The eighth value kept in a global must survive the collection, so the count stays at 50
      // and rises to 51 only after keep is cleared.
      ASSERT_EQ(run("keep = make(7)"), "");
      collect();
      EXPECT_EQ(Counter::calls, 50) << type;
      EXPECT_EQ(eval("ombix.type(keep)"), type);
      EXPECT_EQ(eval("ombix.takeownership(keep)"), "true") << "Lua owns it already";
      ASSERT_EQ(run("keep = nil"), "");
      collect();
      EXPECT_EQ(Counter::calls, 51) << type;
      EXPECT_EQ(lua_gettop(L), 0);
    }
  }
}

TEST_F(Ownership, cast_returns_the_same_box_relabelled_when_more_derived) {
  struct Case {
    const char* first;
    const char* cast;
    const char* label;
  };
  // The label moves only towards the stronger type: Owned cast to Derived becomes Derived, while
  // Derived cast to Owned stays Derived. Dropping const works the same way.
  const Case cases[] = {
      {"Derived", "Owned", "Derived"},
      {"Derived", "const Owned", "Derived"},
      {"Owned", "Derived", "Derived"},
      {"const Owned", "Owned", "Owned"},
  };
  for (const Case& c : cases) {
    Thing t{0};
    bind("o", &t, c.first);
    std::string code = std::string("c = ombix.cast(o, '") + c.cast + "')";
    ASSERT_EQ(run(code), "");
    EXPECT_EQ(eval("rawequal(c, o)"), "true") << c.first << " as " << c.cast;
    EXPECT_EQ(eval("ombix.type(o)"), c.label) << c.first << " as " << c.cast;
    // The next round may place t at the same address, so the old box must be gone before that
    // address is boxed under another label.
    ASSERT_EQ(run("o = nil c = nil"), "");
    collect();
  }
  Thing t{0};
  bind("o", &t, "Owned");
  EXPECT_EQ(eval("ombix.type(ombix.cast(o, 'Plain')) .. ' ' .. ombix.type(o)"), "Plain Owned")
      << "an unrelated type: the address read as another object";
  // A repeated cast must find the box made by the first one instead of making another.
  EXPECT_EQ(eval("rawequal(ombix.cast(o, 'Plain'), ombix.cast(o, 'Plain'))"), "true");
  for (const char* call : {"ombix.cast(o)", "ombix.cast()", "ombix.cast(nil, 'Owned')",
                           "ombix.cast(5, 'Owned')", "ombix.cast(o, {})"})
    EXPECT_EQ(eval(call), "nil") << call;
  int z;
  lua_pushlightuserdata(L, &z);
  setglobal("light");
  EXPECT_EQ(eval("ombix.cast(light, 'Owned')"), "nil");
  EXPECT_EQ(eval("ombix.type(ombix.cast(o, 5))"), "userdata") << "5 names no metatable";
}

TEST_F(Ownership, type_names_the_last_argument) {
  Thing t{0};
  bind("o", &t, "Derived");
  struct Case {
    const char* call;
    const char* name;
  };
  // With several arguments the last one is named, so a trailing nil gives "nil" even though o
  // comes first.
  const Case cases[] = {
      {"ombix.type(o)", "Derived"},
      {"ombix.type(Owned)", "class Owned"},
      {"ombix.type({})", "table"},
      {"ombix.type(1, 'x', o)", "Derived"},
      {"ombix.type(o, nil)", "nil"},
      {"ombix.type()", "[no object]"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.call), c.name) << c.call;
}

TEST_F(Ownership, unbind_forgets_the_object) {
  Thing* t = static_cast<Thing*>(ombix_clone(L, newthing(4), Counter::collect));
  bind("o", t, "Owned");
  ASSERT_EQ(run("o.tag = 'peer'"), "");
  lua_pushinteger(L, 1);
  push("o");
  lua_pushinteger(L, 2);
  // The object sits between two numbers to test a relative index: -2 means slot 2 here, and the
  // stack must keep its three values.
  ombix_unbind(L, -2);
  ASSERT_EQ(lua_gettop(L), 3);
  EXPECT_EQ(releaser(t), nullptr);
  // The default t is passed to tell the cases apart: null means that the box was recognised and is
  // empty, whereas t would mean that the default was used.
  EXPECT_EQ(ombix_tousertype(L, 2, t), nullptr);
  ombix_Error err;
  EXPECT_EQ(ombix_isusertype(L, 2, "Owned", 0, &err), 1) << "still a typed object, now empty";
  ombix_pushusertype(L, t, "Owned");
  EXPECT_FALSE(lua_rawequal(L, 2, -1)) << "the address gets a new box";
  lua_settop(L, 0);
  EXPECT_EQ(eval("o.tag"), "nil") << "its Lua-side fields go";
  ASSERT_EQ(run("o.tag = 'again'"), "");
  EXPECT_EQ(eval("o.tag"), "again") << "the empty box takes fields anew";
  ASSERT_EQ(run("rawset(Owned, 'k', 'class field')"), "");
  EXPECT_EQ(eval("getmetatable(o) == Owned and ombix.type(o) .. ' ' .. o.k"), "Owned class field")
      << "it still shows its class and finds its members";
  // Numbers are not boxes, so these calls must have no effect and raise no error; the plain table
  // below is tried twice for the same reason.
  for (int i = 1; i <= 3; i++) {
    lua_pushinteger(L, i);
    ombix_unbind(L, 1);
    lua_settop(L, 0);
  }
  push("{}");
  ombix_unbind(L, 1);
  ombix_unbind(L, 1);
  EXPECT_EQ(lua_gettop(L), 1);
  ASSERT_EQ(run("o = nil"), "");
  collect();
  EXPECT_EQ(Counter::calls, 0);
  // Unbinding dropped the releaser record, so the block is still the test's to free.
  std::free(t);
}

TEST_F(Ownership, unbind_keeps_a_newer_box_of_the_address) {
  Thing t{0};
  bind("old", &t, "Plain");
  ombix_compat_pushaddress(L, &t);  // drop the box table entry as a collection would
  // After the insert the stack holds the box table and then the address, so the rawset stores nil
  // under that address.
  ombix_pushboxes(L, ombix_findtype(L, "Plain"));
  lua_insert(L, -2);
  lua_pushnil(L);
  lua_rawset(L, -3);
  lua_settop(L, 0);
  bind("new", &t, "Plain");
  push("old");
  // The address now belongs to the newer box, so emptying the old one must not remove that entry;
  // the push below has to return new again.
  ombix_unbind(L, 1);
  lua_settop(L, 0);
  ombix_pushusertype(L, &t, "Plain");
  push("new");
  EXPECT_TRUE(lua_rawequal(L, 1, 2));
  EXPECT_EQ(ombix_tousertype(L, 1, nullptr), &t);
}

}  // namespace
