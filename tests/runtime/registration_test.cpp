// Types with const twins, classes with inheritance, modules and members.
#include <set>
#include <string>
#include <vector>

#include "lua_fixture.h"

namespace {

using Names = std::set<std::string>;

// Inspects what the registration calls leave in the registry, the class tables and the modules.
// Tests register types first, then classes or modules through the fixture's helpers, and look at
// the result from both sides: with raw C API reads and with Lua expressions. The Registration
// fixture answers two separate questions, namely which types an object counts as and which tables
// a member lookup passes through, since these can differ for the same class. Small accessors with
// fixed results show which function was registered or called.
int one(lua_State* L) {
  lua_pushinteger(L, 1);
  return 1;
}

int two(lua_State* L) {
  lua_pushinteger(L, 2);
  return 1;
}

// Used where it matters only that a collector exists; the objects in these tests are local
// variables, so there is nothing to free.
int collect_nothing(lua_State*) { return 0; }

int elem_get(lua_State* L) {
  // Puts the key into the result, so R.arr[3] giving "elem 3" proves that the index arrives
  // unchanged.
  lua_pushfstring(L, "elem %s", lua_tostring(L, 2));
  return 1;
}

class Registration : public LuaTest {
 protected:
  // The other registered type names that an object labelled name counts as.
  Names countsas(const std::string& name) {
    Names all, out;
    int top = lua_gettop(L);
    pushregistry("ombix_types");
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      // The type test comes before lua_tostring, which would turn a number key into a string in
      // place and break the traversal.
      if (lua_type(L, -2) == LUA_TSTRING) all.insert(lua_tostring(L, -2));
      lua_pop(L, 1);
    }
    // Only the address is used, as something to box; the value is not read.
    int obj;
    ombix_pushusertype(L, &obj, name.c_str());
    for (const std::string& other : all) {
      ombix_Error err;
      if (other != name && ombix_isusertype(L, -1, other.c_str(), 0, &err)) out.insert(other);
    }
    lua_settop(L, top);
    lua_gc(L, LUA_GCCOLLECT, 0);  // the next call boxes the address afresh
    return out;
  }

  // Names along the metatable chain that starts at registry[name].
  std::vector<std::string> chain(const std::string& name) {
    std::vector<std::string> out;
    int top = lua_gettop(L);
    pushregistry(name.c_str());
    // The limit of ten ends the walk if a table is its own metatable or the chain loops in some
    // other way.
    while (lua_istable(L, -1) && out.size() < 10) {
      lua_pushvalue(L, -1);
      lua_rawget(L, LUA_REGISTRYINDEX);
      out.push_back(lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
      lua_pop(L, 1);
      // The next table is pushed above the current one, so the stack grows by one per step until
      // the settop below restores it.
      if (!lua_getmetatable(L, -1)) break;
    }
    lua_settop(L, top);
    return out;
  }

  // registry[name] as a pointer, for identity comparisons
  const void* meta(const std::string& name) {
    pushregistry(name.c_str());
    // For an unknown name the value is nil and the pointer null, which is how the tests recognise
    // an unregistered type.
    const void* p = lua_topointer(L, -1);
    lua_pop(L, 1);
    return p;
  }
};

TEST_F(Registration, type_and_const_twin_are_registered_both_ways) {
  types({"T"});
  ASSERT_NE(meta("T"), nullptr);
  ASSERT_NE(meta("const T"), nullptr);
  EXPECT_NE(meta("T"), meta("const T"));
  for (const char* name : {"T", "const T"}) {
    pushregistry(name);
    lua_pushvalue(L, -1);
    lua_rawget(L, LUA_REGISTRYINDEX);
    EXPECT_STREQ(lua_tostring(L, -1), name);
    lua_getfield(L, -2, "__index");
    EXPECT_TRUE(lua_iscfunction(L, -1)) << name << " carries the class events";
    lua_settop(L, 0);
  }
  // Const can be added but not removed: a T is accepted as const T, while a const T is not
  // accepted as T.
  EXPECT_EQ(countsas("T"), Names({"const T"}));
  EXPECT_EQ(countsas("const T"), Names({}));
}

TEST_F(Registration, registering_a_type_twice_changes_nothing) {
  types({"T"});
  const void* mt = meta("T");
  const void* cmt = meta("const T");
  int obj;
  ombix_pushusertype(L, &obj, "T");
  setglobal("o");
  types({"T"});
  // The box pushed earlier refers to the old metatable, so replacing the table here would cut
  // existing objects off from their type.
  EXPECT_EQ(meta("T"), mt);
  EXPECT_EQ(meta("const T"), cmt);
  EXPECT_EQ(countsas("T"), Names({"const T"}));
  EXPECT_EQ(eval("getmetatable(o) == debug.getregistry()['T']"), "true");
}

TEST_F(Registration, class_chain_counts_as_its_bases_and_links_the_lookup_chain) {
  types({"A", "B", "C"});
  cclass("A");
  cclass("B", "A");
  cclass("C", "B");
  EXPECT_EQ(countsas("C"), Names({"const C", "B", "const B", "A", "const A"}));
  // A const C keeps its constness on the way up, so it counts as const B and const A but not as B
  // or A.
  EXPECT_EQ(countsas("const C"), Names({"const B", "const A"}));
  EXPECT_EQ(countsas("A"), Names({"const A"}));
  // Lookup goes from the const twin to the plain class and then through the plain bases; the const
  // twins of B and A are not on the path although C counts as them.
  EXPECT_EQ(chain("const C"),
            std::vector<std::string>({"const C", "C", "B", "A", "ombix_commonclass"}));
  EXPECT_EQ(chain("A"), std::vector<std::string>({"A", "ombix_commonclass"}));
}

// What an object counts as follows the bases known when it is asked, whatever
// the order the classes were registered in.
TEST_F(Registration, class_registered_before_its_base_class_counts_as_all_its_bases) {
  types({"A", "B", "C"});
  // The classes are registered from the most derived down, so B has no base yet when C is linked
  // to it.
  cclass("C", "B");
  cclass("B", "A");
  cclass("A");
  EXPECT_EQ(countsas("C"), Names({"const C", "B", "const B", "A", "const A"}));
  EXPECT_EQ(countsas("B"), Names({"const B", "A", "const A"}));
}

TEST_F(Registration, registering_a_class_again_relinks_and_adds) {
  types({"A", "B", "C"});
  cclass("B");
  cclass("C", "A");
  cclass("C", "B");
  // The lookup chain follows the last registration alone, while the type relation below keeps both
  // A and B.
  EXPECT_EQ(chain("C"), std::vector<std::string>({"C", "B", "ombix_commonclass"}));
  EXPECT_EQ(countsas("C"), Names({"const C", "A", "const A", "B", "const B"}));
}

TEST_F(Registration, class_table_lives_in_the_module_under_its_lua_name) {
  types({"geo::Vec"});
  ombix_module(L, nullptr, 0);
  ombix_beginmodule(L, nullptr);
  ombix_module(L, "geo", 0);
  ombix_beginmodule(L, "geo");
  // The second argument is the name seen in Lua and the third the type name in the registry, so
  // the class is found as geo.Vec and as "geo::Vec".
  ombix_cclass(L, "Vec", "geo::Vec", "", collect_nothing);
  ombix_endmodule(L);
  ombix_endmodule(L);
  ASSERT_EQ(lua_gettop(L), 0);
  push("geo.Vec");
  EXPECT_EQ(lua_topointer(L, -1), meta("geo::Vec"));
  lua_getfield(L, -1, ".collector");
  EXPECT_TRUE(lua_iscfunction(L, -1)) << "the field says there is a collector";
  lua_pop(L, 1);
  pushregistry("ombix_collector");
  // Both twins need an entry, so that a const object finds a collector too.
  for (const char* name : {"geo::Vec", "const geo::Vec"}) {
    lua_getfield(L, LUA_REGISTRYINDEX, name);
    lua_rawget(L, -2);
    EXPECT_EQ(lua_tocfunction(L, -1), collect_nothing) << name << ": the collector, out of Lua's reach";
    lua_pop(L, 1);
  }
  lua_settop(L, 1);
  EXPECT_EQ(eval("ombix.type(geo.Vec)"), "class geo::Vec");
  EXPECT_EQ(eval("rawget(_G, 'Vec')"), "nil");
}

TEST_F(Registration, class_without_collector_leaves_the_field_unset) {
  types({"T"});
  cclass("T");
  EXPECT_EQ(eval("rawget(T, '.collector')"), "nil");
  cclass("T", "", collect_nothing);
  EXPECT_EQ(eval("type(rawget(T, '.collector'))"), "function");
  // Registering once more without a collector must clear the field set by the call before, not
  // leave it behind.
  cclass("T");
  EXPECT_EQ(eval("rawget(T, '.collector')"), "nil");
}

TEST_F(Registration, long_type_names_keep_their_whole_const_name) {
  const std::string names[] = {
      std::string(121, 'n'),
      std::string(300, 'q'),
      "std::map<std::basic_string<char, std::char_traits<char>, std::allocator<char> >, "
      "std::vector<std::pair<int, double>, std::allocator<std::pair<int, double> > > >",
  };
  for (const std::string& name : names) {
    const std::string base = name + "_base";
    const std::string cname = "const " + name;
    ombix_usertype(L, base.c_str());
    ombix_usertype(L, name.c_str());
    cclass(name.c_str(), base.c_str());
    ASSERT_NE(meta(cname), nullptr) << name.size();
    pushregistry(cname.c_str());
    // Uses the metatable as the key to read its name back, which shows that the stored name was
    // not cut off.
    lua_rawget(L, LUA_REGISTRYINDEX);
    EXPECT_EQ(lua_tostring(L, -1), cname);
    lua_pop(L, 1);
    EXPECT_EQ(countsas(name), Names({cname, base, "const " + base}));
    EXPECT_EQ(countsas(cname), Names({"const " + base}));

    int obj;
    ombix_pushusertype(L, &obj, name.c_str());
    ombix_Error err;
    EXPECT_EQ(ombix_isusertype(L, 1, cname.c_str(), 0, &err), 1);
    EXPECT_EQ(ombix_isusertype(L, 1, ("const " + base).c_str(), 0, &err), 1);
    // The value is an object and not the class table, so the table check must refuse it even under
    // a matching name.
    EXPECT_EQ(ombix_isusertable(L, 1, cname.c_str(), 0, &err), 0);
    lua_settop(L, 0);
    ombix_pushusertype(L, &obj, cname.c_str());
    EXPECT_EQ(label(1), name) << "const push keeps the stronger label";
    lua_settop(L, 0);
  }
}

TEST_F(Registration, module_takes_over_a_name_or_reuses_its_table) {
  // Prepares the three cases: N holds a number and gets replaced, E is a table and must be kept
  // with its contents, and Fresh does not exist.
  ASSERT_EQ(run("N = 5; E = {k = 1}; keep = E"), "");
  ombix_module(L, nullptr, 0);
  ombix_beginmodule(L, nullptr);
  ombix_module(L, "N", 0);
  ombix_module(L, "E", 0);
  ombix_module(L, "Fresh", 0);
  ombix_endmodule(L);
  ASSERT_EQ(lua_gettop(L), 0);
  EXPECT_EQ(eval("type(N) .. tostring(next(N))"), "tablenil");
  EXPECT_EQ(eval("E == keep and E.k"), "1");
  EXPECT_EQ(eval("type(Fresh)"), "table");
  EXPECT_EQ(eval("getmetatable(Fresh)"), "nil");
}

TEST_F(Registration, module_events_are_installed_once_above_the_previous_metatable) {
  ASSERT_EQ(run("prev = {}; W = setmetatable({}, prev)"), "");
  ombix_module(L, nullptr, 0);
  ombix_beginmodule(L, nullptr);
  ombix_module(L, "W", 1);
  push("getmetatable(W)");
  const void* events = lua_topointer(L, -1);
  lua_pop(L, 1);
  // The second request must find the events already there; adding another layer would change the
  // address compared below.
  ombix_module(L, "W", 1);
  ombix_endmodule(L);
  push("getmetatable(W)");
  EXPECT_EQ(lua_topointer(L, -1), events);
  EXPECT_EQ(ombix_ismodulemetatable(L), 0) << "the events table itself has no events";
  lua_pop(L, 1);
  // The chain is now W, events, prev, so the metatable that W had before still takes part in
  // lookups.
  EXPECT_EQ(eval("getmetatable(getmetatable(W)) == prev"), "true");
  push("W");
  EXPECT_EQ(ombix_ismodulemetatable(L), 1);
}

TEST_F(Registration, global_table_can_be_the_module) {
  ombix_module(L, nullptr, 1);
  ASSERT_EQ(lua_gettop(L), 0);
  ombix_compat_pushglobals(L);
  EXPECT_EQ(ombix_ismodulemetatable(L), 1);
  lua_settop(L, 0);

  ombix_module(L, nullptr, 0);
  ombix_beginmodule(L, nullptr);
  ombix_module(L, "Inner", 0);
  ombix_beginmodule(L, "Inner");
  // Enters the global table again from inside Inner, so gv becomes a global. The matching
  // endmodule returns to Inner, where the function inner is then stored.
  ombix_beginmodule(L, nullptr);
  ombix_variable(L, "gv", one, nullptr);
  ombix_endmodule(L);
  ombix_function(L, "inner", two);
  ombix_endmodule(L);
  ombix_endmodule(L);
  ASSERT_EQ(lua_gettop(L), 0);
  EXPECT_EQ(eval("gv"), "1");
  EXPECT_EQ(eval("Inner.inner()"), "2");
}

TEST_F(Registration, members_are_stored_raw_in_the_current_module) {
  ombix_module(L, nullptr, 0);
  ombix_beginmodule(L, nullptr);
  ombix_module(L, "R", 1);
  ombix_beginmodule(L, "R");
  ombix_function(L, "f", one);
  // The same name again: the later function wins, so R.f() gives 2.
  ombix_function(L, "f", two);
  ombix_constant(L, "K", 2.5);
  ombix_variable(L, "rw", one, two);
  ombix_variable(L, "ro", one, nullptr);
  ombix_array(L, "arr", elem_get, nullptr, 3);
  ombix_endmodule(L);
  ombix_endmodule(L);
  ASSERT_EQ(lua_gettop(L), 0);
  struct Case {
    const char* expr;
    const char* expected;
  };
  const Case cases[] = {
      {"R.f()", "2"},
      {"R.K", "2.5"},
      {"type(rawget(R, '.set').rw)", "function"},
      {"rawget(R, '.set').ro", "nil"},
      {"rawget(R, '.get').arr == R.arr", "true"},
      {"getmetatable(R.arr) == R.arr", "true"},
      {"R.arr[3]", "elem 3"},
      {"rawget(R, 'arr')", "nil"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.expr), c.expected) << c.expr;
  EXPECT_EQ(run("R.arr[1] = 0"), "test:1: value of const array cannot be changed");
  EXPECT_EQ(eval("R.arr[1]"), "elem 1");
}

TEST_F(Registration, read_only_variable_creates_no_set_table) {
  ombix_module(L, nullptr, 0);
  ombix_beginmodule(L, nullptr);
  ombix_module(L, "S", 0);
  ombix_beginmodule(L, "S");
  // Neither this variable nor the array below has a setter, so there is no reason for a '.set'
  // table to exist.
  ombix_variable(L, "ro", one, nullptr);
  ombix_array(L, "a", elem_get, nullptr, 2);
  ombix_endmodule(L);
  ombix_endmodule(L);
  EXPECT_EQ(eval("rawget(S, '.set')"), "nil");
}

TEST_F(Registration, registration_calls_balance_the_stack) {
  types({"T", "U"});
  struct Step {
    const char* name;
    void (*call)(lua_State*);
    // The expected difference in stack height: entering a scope leaves its table on the stack, and
    // leaving it takes that table off.
    int change;
  };
  // The steps depend on their order: U needs T as its base, and the members go into U because its
  // scope is the open one.
  const Step steps[] = {
      {"module", [](lua_State* S) { ombix_module(S, nullptr, 1); }, 0},
      {"begin global", [](lua_State* S) { ombix_beginmodule(S, nullptr); }, 1},
      {"module named", [](lua_State* S) { ombix_module(S, "Mod", 1); }, 0},
      {"module again", [](lua_State* S) { ombix_module(S, "Mod", 1); }, 0},
      {"class", [](lua_State* S) { ombix_cclass(S, "T", "T", "", nullptr); }, 0},
      {"derived class", [](lua_State* S) { ombix_cclass(S, "U", "U", "T", collect_nothing); }, 0},
      {"begin class", [](lua_State* S) { ombix_beginmodule(S, "U"); }, 1},
      {"function", [](lua_State* S) { ombix_function(S, "f", one); }, 0},
      {"constant", [](lua_State* S) { ombix_constant(S, "c", 1); }, 0},
      {"variable", [](lua_State* S) { ombix_variable(S, "v", one, two); }, 0},
      {"array", [](lua_State* S) { ombix_array(S, "a", one, two, 1); }, 0},
      {"end", [](lua_State* S) { ombix_endmodule(S); }, -1},
      {"usertype", [](lua_State* S) { ombix_usertype(S, "V"); }, 0},
      {"end global", [](lua_State* S) { ombix_endmodule(S); }, -1},
      {"open again", [](lua_State* S) { ombix_open(S); }, 0},
  };
  // A marker below everything else, which catches a call that pops too much or overwrites values
  // it does not own.
  lua_pushliteral(L, "below");
  for (const Step& s : steps) {
    int before = lua_gettop(L);
    s.call(L);
    EXPECT_EQ(lua_gettop(L), before + s.change) << s.name;
  }
  EXPECT_STREQ(lua_tostring(L, 1), "below");
  // Both members were registered while U was open, so the sum is 1 + 1.
  EXPECT_EQ(eval("U.f() + U.c"), "2");
}

}  // namespace
