// Conversions into C values, pushes, element access and one box per address.
#include "lua_fixture.h"
#include "ombix_private.h"

namespace {

// T and U are unrelated, D derives from B, and Inner is a member of Outer without inheritance.
// Since first opens Outer, both have the same address, which is the case where an address alone
// does not identify an object.
class Boxes : public LuaTest {
 protected:
  struct Inner { int a; };
  struct Outer { Inner first; int b; } outer{{1}, 2};
  struct Obj { int v; } x{1}, y{2};

  void SetUp() override {
    LuaTest::SetUp();
    types({"T", "U", "B", "D", "Inner", "Outer"});
    cclass("T");
    cclass("U");
    cclass("B");
    cclass("D", "B");
    cclass("Inner");
    cclass("Outer");
  }

  // Number of entries in the box table of T's family besides its "__mode".
  int boxed() {
    int n = 0;
    ombix_pushboxes(L, ombix_findtype(L, "T"));
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      // The key is tested by its type and not converted, since changing a key in place would
      // confuse lua_next. Popping just the value leaves the key for the next step.
      if (lua_type(L, -2) != LUA_TSTRING) n++;  // an address
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return n;
  }
};

TEST_F(Boxes, push_same_address_gives_same_box) {
  ombix_pushusertype(L, &x, "T");
  ASSERT_EQ(lua_gettop(L), 1);
  ombix_pushusertype(L, &x, "T");
  ASSERT_EQ(lua_gettop(L), 2);
  EXPECT_TRUE(lua_rawequal(L, 1, 2));
  // The userdata's block holds a pointer to the object, not the object, so its first word must be
  // the address of x.
  EXPECT_EQ(*static_cast<void**>(lua_touserdata(L, 1)), &x) << "the block starts with the address";
  ombix_pushusertype(L, &y, "T");
  EXPECT_FALSE(lua_rawequal(L, 1, 3));
  // Three pushes give two entries, one for x and one for y; pushing x again added none.
  EXPECT_EQ(boxed(), 2);
}

// Within a family (a type and those inheritance links it to) an address has one
// box, whose label says the most of the object: the derived type, and const
// only when every push was.
TEST_F(Boxes, box_keeps_the_most_derived_label) {
  struct Case {
    const char* first;
    const char* second;
    const char* label;
  };
  // The order of the pushes must not matter: B then D and D then B both end as "D". One push
  // without const is enough to drop const, so "const D" then "B" gives "D", while "const D" then
  // "const B" stays const.
  const Case cases[] = {
      {"B", "D", "D"},
      {"D", "B", "D"},
      {"D", "const B", "D"},
      {"T", "const T", "T"},
      {"const T", "T", "T"},
      {"const D", "const B", "const D"},
      {"const D", "B", "D"},
      {"const B", "D", "D"},
      {"const B", "const D", "const D"},
  };
  for (const Case& c : cases) {
    // The object of each turn may well lie at the same address as the last one. That is why the
    // stack is cleared and a full collection runs at the end of the loop: a box left over would
    // pass its old label on to the next case.
    Obj o{0};
    lua_settop(L, 0);
    ombix_pushusertype(L, &o, c.first);
    ombix_pushusertype(L, &o, c.second);
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_TRUE(lua_rawequal(L, 1, 2)) << c.first << " then " << c.second;
    EXPECT_EQ(label(2), c.label) << c.first << " then " << c.second;
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
  }
}

// A struct and its first member share an address but are two objects: each box
// keeps its type, whichever was made first.
TEST_F(Boxes, member_at_the_objects_address_is_another_object) {
  for (bool outerfirst : {true, false}) {
    lua_settop(L, 0);
    if (outerfirst) {
      ombix_pushusertype(L, &outer, "Outer");
      ombix_pushusertype(L, &outer.first, "Inner");
    } else {
      ombix_pushusertype(L, &outer.first, "Inner");
      ombix_pushusertype(L, &outer, "Outer");
      // Puts the Outer box in slot 1 whichever order was used, so the checks below hold for both.
      lua_insert(L, 1);
    }
    EXPECT_FALSE(lua_rawequal(L, 1, 2));
    EXPECT_EQ(label(1), "Outer");
    EXPECT_EQ(label(2), "Inner");
    // By now both boxes exist at this address, so each push must choose by type and find its own.
    ombix_pushusertype(L, &outer, "Outer");
    ombix_pushusertype(L, &outer.first, "Inner");
    EXPECT_TRUE(lua_rawequal(L, 1, 3));
    EXPECT_TRUE(lua_rawequal(L, 2, 4));
    lua_settop(L, 0);
    // Without this collection the second round would find the boxes of the first, and the order of
    // creation would no longer be tested.
    lua_gc(L, LUA_GCCOLLECT, 0);
  }
  Obj o{0};
  ombix_pushusertype(L, &o, "T");
  ombix_pushusertype(L, &o, "U");
  EXPECT_FALSE(lua_rawequal(L, 1, 2)) << "unrelated types: two objects";
  EXPECT_EQ(label(1), "T");
}

TEST_F(Boxes, collected_box_is_replaced_by_a_new_one) {
  bind("o", &x, "T");
  ASSERT_EQ(run("o.tag = 'first box'"), "");
  // Lua finalizes a userdata that has a finalizer in one collection and frees it in a later one,
  // hence the two calls.
  ASSERT_EQ(run("o = nil; collectgarbage(); collectgarbage()"), "");
  EXPECT_EQ(boxed(), 0);
  bind("o", &x, "T");
  // The tag belonged to the collected box and not to the C++ object, so a new box for the same
  // address starts without it.
  EXPECT_EQ(eval("o.tag"), "nil");
  EXPECT_EQ(boxed(), 1);
}

TEST_F(Boxes, unregistered_type_gives_a_box_without_metatable) {
  // The push still gives a userdata, but with no class behind the name there is no metatable to
  // attach, so Lua code gets no methods on it.
  ombix_pushusertype(L, &x, "Nowhere");
  EXPECT_FALSE(lua_getmetatable(L, 1));
  ombix_pushusertype(L, &y, "ombix_opened");  // registry holds no table there
  EXPECT_FALSE(lua_getmetatable(L, 2));
}

TEST_F(LuaTest, null_pushes_give_nil) {
  ombix_pushstring(L, nullptr);
  ombix_pushuserdata(L, nullptr);
  ombix_pushusertype(L, nullptr, "T");
  ASSERT_EQ(lua_gettop(L), 3);
  for (int i = 1; i <= 3; i++) EXPECT_TRUE(lua_isnil(L, i)) << i;
}

TEST_F(LuaTest, pushes_give_one_value_of_their_kind) {
  int z;
  ombix_pushboolean(L, 7);
  ombix_pushboolean(L, 0);
  ombix_pushnumber(L, 2.5);
  ombix_pushstring(L, "abc");
  ombix_pushuserdata(L, &z);
  ombix_pushvalue(L, 3);
  // Six values are on the stack at this point, so -3 means slot 4, the string.
  ombix_pushvalue(L, -3);
  ASSERT_EQ(lua_gettop(L), 7);
  EXPECT_EQ(lua_type(L, 1), LUA_TBOOLEAN);
  EXPECT_EQ(lua_toboolean(L, 1), 1);
  EXPECT_EQ(lua_toboolean(L, 2), 0);
  EXPECT_EQ(lua_tonumber(L, 3), 2.5);
  EXPECT_STREQ(lua_tostring(L, 4), "abc");
  EXPECT_EQ(lua_type(L, 5), LUA_TLIGHTUSERDATA);
  EXPECT_EQ(lua_touserdata(L, 5), &z);
  EXPECT_EQ(lua_tonumber(L, 6), 2.5);
  EXPECT_STREQ(lua_tostring(L, 7), "abc");
}

TEST_F(Boxes, argument_conversions_give_def_only_when_absent) {
  int z;
  lua_pushnil(L);                     // 1
  lua_pushliteral(L, "3.5");          // 2
  lua_pushinteger(L, 12);              // 3
  lua_pushlightuserdata(L, &z);       // 4
  ombix_pushusertype(L, &x, "T");     // 5
  lua_pushboolean(L, 0);              // 6
  lua_newtable(L);                    // 7
  int dflt;
  void* d = &dflt;

  // Seven values are pushed, so 8 is past the top and -8 is below the bottom: both are absent and
  // give the default. A nil in slot 1 is present and gives 0 instead.
  EXPECT_EQ(ombix_tonumber(L, 8, 9), 9);
  EXPECT_EQ(ombix_tonumber(L, -8, 9), 9);
  EXPECT_EQ(ombix_tonumber(L, 1, 9), 0);
  EXPECT_EQ(ombix_tonumber(L, 2, 9), 3.5);
  EXPECT_EQ(ombix_tonumber(L, -5, 9), 12);
  EXPECT_EQ(ombix_tonumber(L, 7, 9), 0);

  EXPECT_STREQ(ombix_tostring(L, 8, "def"), "def");
  EXPECT_EQ(ombix_tostring(L, 1, "def"), nullptr);
  EXPECT_STREQ(ombix_tostring(L, 2, "def"), "3.5");
  EXPECT_EQ(ombix_tostring(L, 7, "def"), nullptr);
  EXPECT_STREQ(ombix_tostring(L, 3, "def"), "12");
  // Because the conversion changes the slot itself, the numeric reads of slot 3 come before it in
  // this test.
  EXPECT_EQ(lua_type(L, 3), LUA_TSTRING) << "a number is converted in its own slot";

  EXPECT_EQ(ombix_touserdata(L, 8, d), d);
  EXPECT_EQ(ombix_touserdata(L, 1, d), nullptr);
  EXPECT_EQ(ombix_touserdata(L, 4, d), &z);
  // For a box, ombix_touserdata gives the block that Lua allocated, while ombix_tousertype gives
  // the object address stored in it.
  EXPECT_EQ(ombix_touserdata(L, 5, d), lua_touserdata(L, 5));
  EXPECT_EQ(ombix_touserdata(L, 2, d), nullptr);

  EXPECT_EQ(ombix_tousertype(L, 8, d), d);
  EXPECT_EQ(ombix_tousertype(L, 5, d), &x);
  EXPECT_EQ(ombix_tousertype(L, -3, d), &x);
  // Slot 4 is a light userdata: it holds an address but is not a box, so it gives null like the
  // other kinds of value.
  for (int i : {1, 2, 3, 4, 6, 7}) EXPECT_EQ(ombix_tousertype(L, i, d), nullptr) << i;

  EXPECT_EQ(ombix_tovalue(L, 8, -1), -1);
  // The result is a stack index and not the value, which is why the default is an index as well.
  EXPECT_EQ(ombix_tovalue(L, 1, -1), 1);
  EXPECT_EQ(ombix_tovalue(L, 7, -1), 7);

  // The default comes back as given, 5 and not 1. For a present value Lua's own rule decides, so
  // the string and the table count as true.
  EXPECT_EQ(ombix_toboolean(L, 8, 5), 5);
  EXPECT_EQ(ombix_toboolean(L, 1, 5), 0);
  EXPECT_EQ(ombix_toboolean(L, 6, 5), 0);
  EXPECT_EQ(ombix_toboolean(L, 2, 5), 1);
  EXPECT_EQ(ombix_toboolean(L, 7, 5), 1);

  EXPECT_EQ(lua_gettop(L), 7);
}

TEST_F(Boxes, element_conversions_read_elements_or_give_def) {
  bind("o", &x, "T");
  int z;
  lua_pushlightuserdata(L, &z);
  setglobal("light");
  lua_pushinteger(L, 0);
  // Eight elements, so 9 is the first missing one and gives the default. An element of the wrong
  // kind gives zero or null instead: 'abc' reads as the number 0, and true as a null string.
  push("{1.5, '2', 'abc', true, false, light, o, {}}");
  int dflt;
  void* d = &dflt;
  struct NumCase {
    int index;
    lua_Number expected;
  };
  for (NumCase c : {NumCase{1, 1.5}, {2, 2}, {3, 0}, {8, 0}, {9, -1}, {100, -1}})
    EXPECT_EQ(ombix_tofieldnumber(L, 2, c.index, -1), c.expected) << c.index;
  EXPECT_STREQ(ombix_tofieldstring(L, 2, 3, "def"), "abc");
  EXPECT_STREQ(ombix_tofieldstring(L, 2, 9, "def"), "def");
  EXPECT_EQ(ombix_tofieldstring(L, 2, 4, "def"), nullptr);
  EXPECT_EQ(ombix_tofielduserdata(L, 2, 6, d), &z);
  EXPECT_EQ(ombix_tofielduserdata(L, 2, 1, d), nullptr);
  EXPECT_EQ(ombix_tofielduserdata(L, 2, 9, d), d);
  EXPECT_EQ(ombix_tofieldusertype(L, 2, 7, d), &x);
  EXPECT_EQ(ombix_tofieldusertype(L, 2, 6, d), nullptr);
  EXPECT_EQ(ombix_tofieldusertype(L, 2, 9, d), d);
  EXPECT_EQ(ombix_tofieldboolean(L, 2, 4, 7), 1);
  EXPECT_EQ(ombix_tofieldboolean(L, 2, 5, 7), 0);
  EXPECT_EQ(ombix_tofieldboolean(L, 2, 1, 7), 1);
  EXPECT_EQ(ombix_tofieldboolean(L, 2, 9, 7), 7);
  EXPECT_EQ(ombix_tofieldvalue(L, 2, 8, -1), 2) << "the table's own index, not the element's";
  // The index comes back in the form it was passed, here -1, so it holds while the stack keeps its
  // height.
  EXPECT_EQ(ombix_tofieldvalue(L, -1, 8, -5), -1);
  EXPECT_EQ(ombix_tofieldvalue(L, 2, 9, -5), -5);
  EXPECT_EQ(ombix_tofieldnumber(L, -1, 1, -1), 1.5);
  EXPECT_EQ(ombix_tofieldusertype(L, -1, 7, d), &x);
  EXPECT_EQ(lua_gettop(L), 2);
}

TEST_F(LuaTest, element_conversion_of_an_absent_table_gives_def) {
  int dflt;
  void* d = &dflt;
  lua_pushinteger(L, 1);
  EXPECT_EQ(ombix_tofieldnumber(L, 2, 1, 4), 4);
  // One value is on the stack, so -2 is as absent as 2, and the default is returned with no table
  // to index.
  EXPECT_EQ(ombix_tofieldnumber(L, -2, 1, 4), 4);
  EXPECT_STREQ(ombix_tofieldstring(L, 2, 1, "def"), "def");
  EXPECT_EQ(ombix_tofielduserdata(L, 2, 1, d), d);
  EXPECT_EQ(ombix_tofieldusertype(L, 2, 1, d), d);
  EXPECT_EQ(ombix_tofieldvalue(L, 2, 1, 3), 3);
  EXPECT_EQ(ombix_tofieldboolean(L, 2, 1, 3), 3);
  EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(LuaTest, element_conversions_go_through_index_events) {
  push("setmetatable({}, {__index = function(_, i) return i * 10 end})");
  EXPECT_EQ(ombix_tofieldnumber(L, 1, 4, -1), 40);
  EXPECT_STREQ(ombix_tofieldstring(L, 1, 2, "def"), "20");
  EXPECT_EQ(lua_gettop(L), 1);
}

// Pointers of converted numeric elements must outlive the collections
// that can happen before the C call is done with them.
TEST_F(LuaTest, converted_string_elements_stay_valid_for_the_call) {
  struct Case {
    const char* table;
    const char* expected[3];
  };
  // The text made from a number or returned by __index is not stored in the table, so the table
  // does not keep it alive. Only 'raw' is an element as it stands.
  const Case cases[] = {
      {"{12, 3.5, -7}", {"12", "3.5", "-7"}},
      {"setmetatable({}, {__index = function(_, i) return 'made ' .. i end})",
       {"made 1", "made 2", "made 3"}},
      {"setmetatable({'raw'}, {__index = function(_, i) return i + 0.25 end})",
       {"raw", "2.25", "3.25"}},
  };
  for (const Case& c : cases) {
    lua_settop(L, 0);
    push(c.table);
    const char* s[3];
    for (int i = 0; i < 3; i++) s[i] = ombix_tofieldstring(L, 1, i + 1, nullptr);
    // The strings are not kept alive by extra stack slots, so the conversion has to hold them
    // somewhere else.
    ASSERT_EQ(lua_gettop(L), 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // Lua promises a C caller just a few free slots, so room for 200 is asked for first. The new
    // strings are there to reuse memory that a collection may have freed, which would spoil a
    // pointer left dangling.
    ASSERT_TRUE(lua_checkstack(L, 200));
    for (int i = 0; i < 200; i++) lua_pushfstring(L, "garbage %d", i);
    lua_settop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    for (int i = 0; i < 3; i++) EXPECT_STREQ(s[i], c.expected[i]) << c.table << " " << i;
  }
}

TEST_F(LuaTest, converting_a_number_element_leaves_the_table_unchanged) {
  push("{12}");
  EXPECT_STREQ(ombix_tofieldstring(L, 1, 1, nullptr), "12");
  // A raw read shows the stored element itself. The conversion worked on a copy, since converting
  // in place would have turned the 12 into a string.
  lua_rawgeti(L, 1, 1);
  EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);
}

TEST_F(Boxes, field_pushes_store_elements_and_keep_the_stack) {
  int z;
  lua_pushinteger(L, 0);
  lua_newtable(L);
  lua_pushliteral(L, "v");
  ombix_pushfieldnumber(L, 2, 1, 2.5);
  ombix_pushfieldstring(L, 2, 2, "two");
  ombix_pushfieldboolean(L, 2, 3, 9);
  ombix_pushfielduserdata(L, 2, 4, &z);
  ombix_pushfieldusertype(L, 2, 5, &x, "T");
  // The last argument is a stack index: the value in slot 3, the string "v", is stored as element
  // 6.
  ombix_pushfieldvalue(L, 2, 6, 3);
  EXPECT_EQ(lua_gettop(L), 3);
  // The globals are set from the top down: the string goes first, and then the table is on top.
  setglobal("v");
  setglobal("t");
  bind("o", &x, "T");
  EXPECT_EQ(eval("t[1]"), "2.5");
  EXPECT_EQ(eval("t[2]"), "two");
  EXPECT_EQ(eval("t[3]"), "true");
  EXPECT_EQ(eval("type(t[4])"), "userdata");
  // The element holds the one box for this address, so it equals the object bound separately as o.
  EXPECT_EQ(eval("t[5] == o"), "true");
  EXPECT_EQ(eval("t[6]"), "v");
}

TEST_F(LuaTest, null_field_pushes_remove_the_element) {
  push("{'a', 'b'}");
  ombix_pushfieldstring(L, 1, 1, nullptr);
  ombix_pushfielduserdata(L, 1, 2, nullptr);
  ombix_pushfieldusertype(L, 1, 3, nullptr, "T");
  ASSERT_EQ(lua_gettop(L), 1);
  // A nil key starts the traversal. For an empty table lua_next pops it and returns 0. Storing nil
  // at 1 and 2 removed both elements, and at 3 it added none.
  lua_pushnil(L);
  EXPECT_EQ(lua_next(L, 1), 0) << "the table is empty";
}

TEST_F(LuaTest, field_pushes_go_through_newindex_events) {
  ASSERT_EQ(run("log = {} t = setmetatable({}, {__newindex = function(_, k, v) log[k] = v end})"), "");
  push("t");
  ombix_pushfieldnumber(L, 1, 3, 7.5);
  // The value being stored is pushed above the table, so a negative index has to be resolved
  // before that push.
  ombix_pushfieldstring(L, -1, 4, "s");
  EXPECT_EQ(lua_gettop(L), 1);
  // The metamethod puts the values in log and not in t, so rawget finds nothing: 7.5, "s" and nil
  // join to "7.5snil".
  EXPECT_EQ(eval("log[3] .. log[4] .. tostring(rawget(t, 3))"), "7.5snil");
}

}  // namespace

namespace {

// A class whose base's part sits 8 bytes into the object, as a second base's
// does: the conversions the C++ binding would register, by hand.
struct Whole {
  double first;
  double part;
};
// The address moves up by the size of the first double to reach the part, and down moves it back,
// so that down(up(p)) is p. A base at offset zero needs no such pair.
void* up(void* p) { return static_cast<char*>(p) + sizeof(double); }
void* down(void* p) { return static_cast<char*>(p) - sizeof(double); }

class Conversions : public LuaTest {
 protected:
  Whole w{1, 2};
  void SetUp() override {
    LuaTest::SetUp();
    types({"Whole", "First", "Part", "Other"});
    cclass("First");
    cclass("Part");
    cclass("Other");
    cclass("Whole", "First");
    // First comes through cclass and shares the object's address. Part is added as another base
    // with both conversions, since its address differs.
    ombix_base(L, "Whole", "Part", up, down);
  }
};

TEST_F(Conversions, objects_convert_to_every_base_and_nothing_else) {
  // The first two pushes give the same box, labelled "Whole" because one of them was not const.
  // The push as "Other" makes a second box, since that type is outside the family, and the equal
  // address does not let it convert to Whole.
  ombix_pushusertype(L, &w, "Whole");
  ombix_pushusertype(L, &w, "const Whole");
  lua_pushinteger(L, 1);
  ombix_pushusertype(L, &w, "Other");  // the same address read as another family's
  EXPECT_EQ(ombix_toobject(L, 1, "Whole", nullptr), &w);
  EXPECT_EQ(ombix_toobject(L, 1, "First", nullptr), &w);
  EXPECT_EQ(ombix_toobject(L, 1, "Part", nullptr), &w.part);
  EXPECT_EQ(ombix_toobject(L, 1, "const Part", nullptr), &w.part) << "constness aside";
  EXPECT_EQ(ombix_toobject(L, 2, "Part", nullptr), &w.part);
  EXPECT_EQ(ombix_toobject(L, 1, "Other", nullptr), nullptr);
  EXPECT_EQ(ombix_toobject(L, 4, "Whole", nullptr), nullptr);
  EXPECT_EQ(ombix_toobject(L, 3, "Whole", nullptr), nullptr);
  int d;
  EXPECT_EQ(ombix_toobject(L, 5, "Whole", &d), &d) << "absent: the default";
  ombix_Error err;
  EXPECT_EQ(ombix_isusertype(L, 1, "Part", 0, &err), 1);
  EXPECT_EQ(ombix_isusertype(L, 1, "const First", 0, &err), 1);
  EXPECT_EQ(ombix_isusertype(L, 4, "Whole", 0, &err), 0);
  push("{}");
  lua_pushvalue(L, 1);
  // Storing the box pops it, so the table is on top again for the two element reads.
  lua_rawseti(L, -2, 1);
  EXPECT_EQ(ombix_tofieldobject(L, -1, 1, "Part", nullptr), &w.part);
  EXPECT_EQ(ombix_tofieldobject(L, -1, 2, "Part", &d), &d) << "nil: the default";
  lua_pushvalue(L, 1);
  setglobal("w");
  // The cast to Part moves the address up and the cast back moves it down again. The original
  // address then finds the original box, so even rawequal holds.
  EXPECT_EQ(eval("rawequal(ombix.cast(ombix.cast(w, 'Part'), 'Whole'), w)"), "true");
  EXPECT_EQ(eval("ombix.cast(w, 'Part') == w"), "true") << "a base part equals its object";
  lua_settop(L, 1);
  ombix_pushusertype(L, &w.part, "Part");
  EXPECT_EQ(ombix_toobject(L, -1, "Part", nullptr), &w.part);
  EXPECT_EQ(eval("ombix.type(ombix.cast(w, 'Part'))"), "Part");
}

// A method's self check reads the box once for its answer and the object's
// address: both as the check and the conversion it stands for give them, a
// base part that does not start at the object's address included.
TEST_F(Conversions, self_check_answers_as_usertype_and_gives_the_converted_address) {
  Whole gone{3, 4};
  // Slot 1 keeps a box that has been emptied. The pushes after it fill slots 2 to 7, which makes
  // absent 8, and the loop runs from the emptied box to one past the top.
  ombix_pushusertype(L, &gone, "Whole");
  ombix_unbind(L, -1);
  const int objects = lua_gettop(L) + 1;
  ombix_pushusertype(L, &w, "Whole");
  ombix_pushusertype(L, &w, "const Whole");
  ombix_pushusertype(L, &w, "Other");
  lua_pushnil(L);
  lua_pushinteger(L, 7);
  lua_pushlightuserdata(L, &w);
  const int absent = lua_gettop(L) + 1;
  for (int lo = objects - 1; lo <= absent; lo++) {
    for (const char* type : {"Whole", "const Whole", "First", "Part", "const Part", "Other"}) {
      ombix_Error want = {-1, -1, nullptr}, got = want;
      // The pointer starts out non-null, so a refused check has to write null to pass; leaving it
      // untouched would show.
      void* self = &gone;
      int accepted = ombix_isusertype(L, lo, type, 0, &want);
      EXPECT_EQ(ombix_checkself(L, lo, type, &got, &self), accepted) << lo << " as " << type;
      EXPECT_EQ(self, accepted ? ombix_toobject(L, lo, type, nullptr) : nullptr) << lo << " as " << type;
      EXPECT_EQ(got.index, want.index);
      EXPECT_EQ(got.array, want.array);
      // The same pointer is passed to both checks, so comparing addresses is enough to show that
      // each records the caller's name.
      EXPECT_EQ(got.type, want.type);
      EXPECT_EQ(lua_gettop(L), absent - 1);
    }
  }
  EXPECT_EQ(ombix_toobject(L, objects, "Part", nullptr), &w.part) << "the case that converts";
}

// A part's box keeps its owner's box alive and is emptied with it.
TEST_F(Conversions, parts_keep_their_owner_and_go_with_it) {
  ombix_pushusertype(L, &w, "Whole");
  // The last argument is the stack index of the owner. Pushing the same part twice must give one
  // box, as it does for whole objects.
  ombix_pushmember(L, &w.part, "Part", 1);
  ombix_pushmember(L, &w.part, "Part", 1);
  EXPECT_TRUE(lua_rawequal(L, 2, 3));
  ombix_pushmember(L, &w, "Whole", 1);
  EXPECT_TRUE(lua_rawequal(L, 1, 4)) << "an object is no part of itself";
  setglobal("same");
  setglobal("p");
  lua_pop(L, 1);
  setglobal("w");
  ASSERT_EQ(run("w = nil; collectgarbage(); collectgarbage()"), "");
  push("p");
  // A part's box reaches its owner through its user value, a table holding the owner's box under a
  // key kept in the registry. The raw read takes that box without running metamethods.
  ombix_compat_getuservalue(L, -1);
  ombix_pushregistry(L, OMBIX_OWNERKEY);
  lua_rawget(L, -2);
  // Emptying the owner must empty the part as well, since its address lies inside the owner's
  // object. With no object left, Lua cannot take ownership of the part either.
  ombix_unbind(L, -1);
  EXPECT_EQ(ombix_toobject(L, 1, "Part", nullptr), nullptr) << "its owner's box emptied it";
  EXPECT_EQ(eval("ombix.takeownership(p)"), "false");
}

}  // namespace
