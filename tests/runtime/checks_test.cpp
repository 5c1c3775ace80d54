// Argument checks, type names and error messages.
#include "lua_fixture.h"

namespace {

using Check = int (*)(lua_State*, int lo, int def, ombix_Error*);

// One row for the tests that put every check through the same situation. Its name appears in the
// failure output.
struct NamedCheck {
  const char* name;
  Check check;
  const char* type;  // the expected name a rejection records
};

// The lambdas capture nothing, so they convert to plain function pointers; they fix the type "T"
// and the dimension 2 to fit the Check signature. The array checks record "table" when the
// argument is absent, since no element is reached. Keep the order:
// present_values_are_accepted_by_kind picks entries 7 and 8 by index.
const NamedCheck kChecks[] = {
    {"isvalue", ombix_isvalue, "value"},
    {"isboolean", ombix_isboolean, "boolean"},
    {"isnumber", ombix_isnumber, "number"},
    {"isstring", ombix_isstring, "string"},
    {"istable", ombix_istable, "table"},
    {"isfunction", ombix_isfunction, "function"},
    {"isuserdata", ombix_isuserdata, "userdata"},
    {"isusertype T",
     [](lua_State* L, int lo, int def, ombix_Error* e) { return ombix_isusertype(L, lo, "T", def, e); },
     "T"},
    {"isusertable T",
     [](lua_State* L, int lo, int def, ombix_Error* e) { return ombix_isusertable(L, lo, "T", def, e); },
     "T"},
    {"isnumberarray",
     [](lua_State* L, int lo, int def, ombix_Error* e) { return ombix_isnumberarray(L, lo, 2, def, e); },
     "table"},
    {"isusertypearray",
     [](lua_State* L, int lo, int def, ombix_Error* e) { return ombix_isusertypearray(L, lo, "T", 2, def, e); },
     "table"},
};

// A record preset with values that no check here writes. If the index is still -99 after a call,
// the check left the record alone.
const ombix_Error kUntouched = {-99, -99, "untouched"};

// D begins with its B, so a D and its base part share an address. Each of T and D has a plain and
// a const object, to test that const survives both a direct check and a check against a base.
class Checks : public LuaTest {
 protected:
  struct T { int v; } t{1}, t2{2};
  struct B { int v; } b{3};
  struct D { B base; int w; } d{{4}, 5}, d2{{6}, 7};

  void SetUp() override {
    LuaTest::SetUp();
    types({"T", "B", "D"});
    cclass("T");
    cclass("B");
    cclass("D", "B");
    bind("t", &t, "T");
    bind("ct", &t2, "const T");
    bind("d", &d, "D");
    bind("cd", &d2, "const D");
    // A bare address carries no type. Although it points to a real B, the cases below expect it to
    // be refused as a B.
    lua_pushlightuserdata(L, &b);
    setglobal("light");
  }
};

TEST_F(Checks, absent_argument_with_default_passes_every_check) {
  for (const NamedCheck& c : kChecks) {
    // With one value on the stack, 2 and 5 lie above the top and -2 lies below the bottom. All
    // three count as absent.
    for (int lo : {2, -2, 5}) {
      lua_settop(L, 0);
      lua_pushinteger(L, 1);
      ombix_Error err = kUntouched;
      EXPECT_EQ(c.check(L, lo, 1, &err), 1) << c.name << " lo " << lo;
      EXPECT_EQ(err.index, kUntouched.index) << c.name << ": accepting must not touch the record";
      EXPECT_EQ(lua_gettop(L), 1) << c.name;
    }
  }
}

TEST_F(Checks, absent_argument_without_default_fails_with_no_object_provided) {
  for (const NamedCheck& c : kChecks) {
    lua_settop(L, 0);
    // One value is present, so argument 3 is missing with a gap before it, and the record must
    // still say 3.
    lua_pushinteger(L, 1);
    ombix_Error err = kUntouched;
    EXPECT_EQ(c.check(L, 3, 0, &err), 0) << c.name;
    EXPECT_EQ(err.index, 3) << c.name;
    EXPECT_EQ(err.array, 0) << c.name;
    EXPECT_STREQ(err.type, c.type) << c.name;
    EXPECT_EQ(lua_gettop(L), 1) << c.name;
    // Nothing is pushed on S, so the message also finds argument 3 missing there and prints '[no
    // object]' as the actual type.
    std::string msg = protect([&](lua_State* S) { ombix_error(S, "#fcall of f failed.", &err); });
    EXPECT_EQ(msg, std::string("call of f failed.\n     argument #3 is '[no object]'; '") + c.type +
                       "' expected.\n")
        << c.name;
  }
}

TEST_F(Checks, usertype_check_records_the_callers_pointer) {
  const char* type = "T";
  ombix_Error err = kUntouched;
  push("d");
  EXPECT_EQ(ombix_isusertype(L, 1, type, 0, &err), 0);
  // This compares addresses, not text. The record keeps the caller's pointer without copying the
  // name, so the name must live as long as the record is used.
  EXPECT_EQ(err.type, type);
  EXPECT_EQ(ombix_isusertable(L, 1, type, 0, &err), 0);
  EXPECT_EQ(err.type, type);
}

TEST_F(Checks, noobj_accepts_only_a_missing_argument) {
  ombix_Error err = kUntouched;
  lua_pushinteger(L, 1);
  lua_pushinteger(L, 2);
  EXPECT_EQ(ombix_isnoobj(L, 3, &err), 1);
  EXPECT_EQ(err.index, kUntouched.index);
  // The third push turns the same slot from missing into surplus, and the check now fails with
  // "[no object]" as the expected type.
  lua_pushinteger(L, 3);
  EXPECT_EQ(ombix_isnoobj(L, 3, &err), 0);
  EXPECT_EQ(err.index, 3);
  EXPECT_STREQ(err.type, "[no object]");
  EXPECT_EQ(lua_gettop(L), 3);
  // The arguments are pushed again on S because the message takes the actual type from the slots
  // of the state it is given.
  std::string msg = protect([&](lua_State* S) {
    lua_pushinteger(S, 1);
    lua_pushinteger(S, 2);
    lua_pushinteger(S, 3);
    ombix_error(S, "#ferror in function 'f'.", &err);
  });
  EXPECT_EQ(msg, "error in function 'f'.\n     argument #3 is 'number'; '[no object]' expected.\n");
}

TEST_F(Checks, present_values_are_accepted_by_kind) {
  // Columns: boolean number string table function userdata usertype(T) usertable(T).
  struct Row {
    const char* value;
    const char* accepts;
  };
  // Each digit answers one column, from left to right. Nil reads "10100110": it passes as boolean,
  // string, userdata and usertype, where it can stand for false or a null pointer, but not as
  // number, table, function or class table. Numeric strings pass as numbers, even ' 0x10 ' with
  // its spaces and hex digits. The const object ct passes as userdata but not as T.
  const Row rows[] = {
      {"nil", "10100110"},
      {"false", "10000000"},
      {"12", "01100000"},
      {"'12'", "01100000"},
      {"' 0x10 '", "01100000"},
      {"'x'", "00100000"},
      {"{}", "00010000"},
      {"T", "00010001"},
      {"print", "00001000"},
      {"function() end", "00001000"},
      {"light", "00000100"},
      {"newproxy()", "00000100"},
      {"t", "00000110"},
      {"ct", "00000100"},
      {"d", "00000100"},
      {"coroutine.create(function() end)", "00000000"},
  };
  // The two entries taken from kChecks are the usertype and usertable checks with "T" filled in,
  // matching the last two digits of each row.
  const Check cols[] = {
      ombix_isboolean, ombix_isnumber, ombix_isstring, ombix_istable, ombix_isfunction,
      ombix_isuserdata, kChecks[7].check, kChecks[8].check,
  };
  for (const Row& r : rows) {
    std::string accepts = r.accepts;
    // A default excuses an absent argument, not a wrong one, so both values of def must give the
    // same answer for a value that is present.
    for (int def : {0, 1}) {
      for (size_t i = 0; i < 8; i++) {
        lua_settop(L, 0);
        push(r.value);
        ombix_Error err = kUntouched;
        int got = cols[i](L, 1, def, &err);
        EXPECT_EQ(got, accepts[i] - '0') << r.value << " column " << i << " def " << def;
        EXPECT_EQ(err.index, got ? kUntouched.index : 1) << r.value << " column " << i;
        EXPECT_EQ(lua_gettop(L), 1) << r.value << " column " << i;
      }
    }
  }
}

TEST_F(Checks, value_check_accepts_any_present_value_or_a_default) {
  ombix_Error err = kUntouched;
  // A nil in slot 1 is still a present value, so it passes without a default. Slot 2 lies past the
  // top and needs one.
  lua_pushnil(L);
  EXPECT_EQ(ombix_isvalue(L, 1, 0, &err), 1);
  EXPECT_EQ(ombix_isvalue(L, 2, 1, &err), 1);
  EXPECT_EQ(err.index, kUntouched.index);
  EXPECT_EQ(ombix_isvalue(L, 2, 0, &err), 0);
  EXPECT_STREQ(err.type, "value");
}

TEST_F(Checks, objects_pass_for_their_bases_and_const_names_only) {
  struct Case {
    const char* object;
    const char* type;
    int accepted;
  };
  // A plain object passes as const and as its base, but a const object does not lose its const on
  // the way to the base: cd fits "const B" and not "B". Names are compared exactly, so the
  // trailing space in "D " and the double space in "const  D" make them unknown types. Userdata
  // that are not boxes of objects fail as well.
  const Case cases[] = {
      {"d", "D", 1},        {"d", "const D", 1},  {"d", "B", 1},  {"d", "const B", 1},
      {"d", "T", 0},        {"d", "const T", 0},  {"d", "D ", 0}, {"d", "const  D", 0},
      {"cd", "const D", 1}, {"cd", "const B", 1}, {"cd", "D", 0}, {"cd", "B", 0},
      {"t", "T", 1},        {"t", "const T", 1},  {"ct", "T", 0}, {"ct", "const T", 1},
      {"light", "T", 0},    {"light", "B", 0},    {"newproxy(true)", "T", 0},
  };
  for (const Case& c : cases) {
    for (int lo : {1, -1}) {
      lua_settop(L, 0);
      push(c.object);
      ombix_Error err = kUntouched;
      EXPECT_EQ(ombix_isusertype(L, lo, c.type, 0, &err), c.accepted) << c.object << " as " << c.type;
      EXPECT_EQ(lua_gettop(L), 1);
      if (!c.accepted) {
        // The record repeats the index as the caller gave it, so a check at -1 records -1 and not
        // the equivalent slot 1.
        EXPECT_EQ(err.index, lo);
      }
    }
  }
}

TEST_F(Checks, object_check_refuses_nil_and_deleted_objects) {
  struct T gone{9};
  bind("gone", &gone, "T");
  lua_settop(L, 0);
  push("gone");
  // The global is fetched, emptied and stored back, so that the loop below can push a box whose
  // label is still T but which holds no object.
  ombix_unbind(L, 1);
  setglobal("gone");
  struct Case {
    const char* value;
    int def;
    int accepted;
  };
  // Nil is refused even when a default is allowed, which is where this check is stricter than
  // ombix_isusertype. The default counts only when the argument is absent, as the two calls after
  // the loop show on an empty stack.
  const Case cases[] = {
      {"t", 0, 1}, {"d", 0, 0}, {"nil", 0, 0}, {"nil", 1, 0}, {"gone", 0, 0}, {"light", 0, 0},
  };
  for (const Case& c : cases) {
    lua_settop(L, 0);
    push(c.value);
    ombix_Error err = kUntouched;
    EXPECT_EQ(ombix_isobject(L, 1, "T", c.def, &err), c.accepted) << c.value;
    EXPECT_EQ(lua_gettop(L), 1);
    if (!c.accepted) {
      EXPECT_EQ(err.index, 1);
      EXPECT_STREQ(err.type, "T");
    }
  }
  lua_settop(L, 0);
  ombix_Error err = kUntouched;
  EXPECT_EQ(ombix_isobject(L, 1, "T", 1, &err), 1) << "absent with a default";
  EXPECT_EQ(ombix_isobject(L, 1, "T", 0, &err), 0) << "absent without a default";
}

TEST_F(Checks, class_table_passes_usertable_for_its_name_and_const_name) {
  struct Case {
    const char* value;
    const char* type;
    int accepted;
  };
  // One leading "const " is set aside before the name is compared, so "const T" fits the table of
  // T, while "constT", "const const T" and a bare "const" do not. Inheritance does not count for
  // class tables: D is refused as B. The string 'T' and the object t are refused too, because
  // neither is the class table.
  const Case cases[] = {
      {"T", "T", 1},  {"T", "const T", 1}, {"T", "B", 0},        {"T", "const", 0},
      {"T", "constT", 0}, {"T", "const const T", 0}, {"D", "B", 0}, {"D", "D", 1},
      {"{}", "T", 0}, {"'T'", "T", 0},     {"t", "T", 0},        {"nil", "T", 0},
  };
  for (const Case& c : cases) {
    for (int lo : {1, -1}) {
      lua_settop(L, 0);
      push(c.value);
      ombix_Error err = kUntouched;
      EXPECT_EQ(ombix_isusertable(L, lo, c.type, 0, &err), c.accepted) << c.value << " as " << c.type;
      EXPECT_EQ(lua_gettop(L), 1);
      // the constructor's check answers the same and records the same failure
      ombix_Error classerr = kUntouched;
      const ombix_Type* record = nullptr;
      EXPECT_EQ(ombix_checkclass(L, lo, c.type, &classerr, &record), c.accepted) << c.value << " as " << c.type;
      EXPECT_EQ(lua_gettop(L), 1);
      // On success the record must keep its preset index. On failure it must hold lo just as it
      // was passed, negative or not.
      EXPECT_EQ(classerr.index, c.accepted ? kUntouched.index : lo) << c.value << " as " << c.type;
      EXPECT_STREQ(classerr.type, c.accepted ? kUntouched.type : c.type) << c.value << " as " << c.type;
    }
  }
}

// The record that the class table's check gives labels a pushed object as the
// push by the type's name does: the same box for the same address, a const
// object for the const type; no record (a release build) looks the name up.
TEST_F(Checks, class_check_gives_the_record_that_a_push_takes) {
  struct Case {
    const char* table;
    const char* type;
    const char* passes;  // the checks the pushed box passes
    const char* fails;
  };
  // The D case passes as its base B, which shows that the record brings the inheritance along with
  // the label. The const case must fail as plain T.
  const Case cases[] = {
      {"T", "T", "T", "B"},
      {"T", "const T", "const T", "T"},
      {"D", "D", "B", "T"},
  };
  // Each case gets its own address because a box keeps the label that says the most. If the "const
  // T" case reused the first object, it would find the box already labelled "T", and the check
  // that it fails as "T" would break.
  T objects[3] = {{7}, {8}, {9}};
  for (const Case& c : cases) {
    // The index comes from the position of c in the array, which works because c is a reference to
    // the element and not a copy.
    T& object = objects[&c - cases];
    lua_settop(L, 0);
    push(c.table);
    const ombix_Type* record = nullptr;
    ASSERT_EQ(ombix_checkclass(L, 1, c.type, nullptr, &record), 1) << c.type;
    ASSERT_NE(record, nullptr) << c.type;
    // With the class table in slot 1, the three pushes fill slots 2 to 4: by record, by name, and
    // by a null record. All three must give the same box.
    ombix_pushtyped(L, &object, c.type, record);
    ombix_pushusertype(L, &object, c.type);
    ombix_pushtyped(L, &object, c.type, nullptr);
    EXPECT_TRUE(lua_rawequal(L, 2, 3) && lua_rawequal(L, 2, 4)) << c.type;
    EXPECT_EQ(ombix_isusertype(L, 2, c.passes, 0, nullptr), 1) << c.type;
    EXPECT_EQ(ombix_isusertype(L, 2, c.fails, 0, nullptr), 0) << c.type;
    EXPECT_EQ(ombix_toobject(L, 2, c.type, nullptr), &object) << c.type;
  }
  lua_settop(L, 0);
  const ombix_Type* record = nullptr;
  push("T");
  ASSERT_EQ(ombix_checkclass(L, 1, "T", nullptr, &record), 1);
  // The record still holds the pointer found for T on the line before, so this also shows that a
  // failed check resets it to null.
  EXPECT_EQ(ombix_checkclass(L, 1, "Unregistered", nullptr, &record), 0);
  EXPECT_EQ(record, nullptr) << "a type never registered has no record";
  ombix_pushtyped(L, nullptr, "T", nullptr);
  EXPECT_TRUE(lua_isnil(L, -1)) << "no object is nil";
  EXPECT_EQ(lua_gettop(L), 2);
}

TEST_F(Checks, array_checks_test_each_element_by_kind) {
  struct Case {
    const char* table;
    const char* check;
    int dim;
    int def;
    int accepted;
    int array;          // recorded on rejection
    const char* type;   // recorded on rejection
  };
  // A default covers a missing element but not a wrong one: {1, 2} with dimension 3 passes for
  // numbers when def is 1, while {1, 'x'} fails even so. Missing elements pass without a default
  // for strings, booleans, userdata and usertypes. Object arrays refuse them even with one. With a
  // dimension of 0 or -1 no element is tested, yet the argument must still be a table, so 7 fails
  // with array 0 and type "table".
  const Case cases[] = {
      {"{1, 2}", "number", 3, 0, 0, 1, "number"},
      {"{1, 2}", "number", 3, 1, 1, 0, nullptr},
      {"{1, 2}", "string", 3, 0, 1, 0, nullptr},
      {"{1, '2', '0x3'}", "number", 3, 0, 1, 0, nullptr},
      {"{1, 'x'}", "number", 2, 1, 0, 1, "number"},
      {"{1, 2}", "number", 2, 0, 1, 0, nullptr},
      {"{'a', 2, nil}", "string", 3, 0, 1, 0, nullptr},
      {"{'a', {}}", "string", 2, 0, 0, 1, "string"},
      {"{true, nil, false}", "boolean", 3, 0, 1, 0, nullptr},
      {"{true, 1}", "boolean", 2, 0, 0, 1, "boolean"},
      {"{{}, {}}", "table", 2, 0, 1, 0, nullptr},
      {"{{}}", "table", 2, 0, 0, 1, "table"},
      {"{{}}", "table", 2, 1, 1, 0, nullptr},
      {"{light, newproxy(), nil}", "userdata", 3, 0, 1, 0, nullptr},
      {"{light, 1}", "userdata", 2, 0, 0, 1, "userdata"},
      {"{t, nil, t}", "usertype", 3, 0, 1, 0, nullptr},
      {"{t, ct}", "usertype", 2, 0, 0, 1, "T"},
      {"{t, light}", "usertype", 2, 0, 0, 1, "T"},
      {"{t, t}", "object", 2, 0, 1, 0, nullptr},
      {"{t, nil, t}", "object", 3, 0, 0, 1, "T"},
      {"{t}", "object", 2, 1, 0, 1, "T"},
      {"{t, ct}", "object", 2, 0, 0, 1, "T"},
      {"{'x'}", "number", 0, 0, 1, 0, nullptr},
      {"{'x'}", "number", -1, 0, 1, 0, nullptr},
      {"7", "number", 0, 0, 0, 0, "table"},
      {"nil", "string", 0, 1, 0, 0, "table"},
      {"'str'", "value", 5, 0, 0, 0, "table"},
      {"{nil, 'y'}", "value", 5, 0, 1, 0, nullptr},
      // elements are read through __index
      {"setmetatable({}, {__index = function(_, i) return i end})", "number", 4, 0, 1, 0, nullptr},
      {"setmetatable({}, {__index = function(_, i) return i < 3 and i or {} end})", "number", 4, 0, 0,
       1, "number"},
  };
  for (const Case& c : cases) {
    lua_settop(L, 0);
    // A filler in slot 1 moves the table to slot 2, so a check that mixed up the argument's index
    // with an element's would show.
    lua_pushinteger(L, 0);
    push(c.table);
    ombix_Error err = kUntouched;
    int got;
    std::string check = c.check;
    if (check == "number") got = ombix_isnumberarray(L, 2, c.dim, c.def, &err);
    else if (check == "string") got = ombix_isstringarray(L, 2, c.dim, c.def, &err);
    else if (check == "boolean") got = ombix_isbooleanarray(L, 2, c.dim, c.def, &err);
    else if (check == "table") got = ombix_istablearray(L, 2, c.dim, c.def, &err);
    else if (check == "userdata") got = ombix_isuserdataarray(L, 2, c.dim, c.def, &err);
    else if (check == "usertype") got = ombix_isusertypearray(L, 2, "T", c.dim, c.def, &err);
    else if (check == "object") got = ombix_isobjectarray(L, 2, "T", c.dim, c.def, &err);
    else got = ombix_isvaluearray(L, 2, c.dim, c.def, &err);
    EXPECT_EQ(got, c.accepted) << c.table << " " << c.check;
    EXPECT_EQ(lua_gettop(L), 2) << c.table << " " << c.check;
    if (c.accepted) {
      EXPECT_EQ(err.index, kUntouched.index);
    } else {
      // A bad element is reported under the index of the whole argument. The array field, not the
      // index, tells that an element was at fault.
      EXPECT_EQ(err.index, 2) << c.table;
      EXPECT_EQ(err.array, c.array) << c.table;
      EXPECT_STREQ(err.type, c.type) << c.table;
    }
  }
}

TEST_F(Checks, array_check_with_absent_argument_and_default_reads_nothing) {
  ombix_Error err = kUntouched;
  lua_pushinteger(L, 1);
  // There is no table in slot 2, so with a default the check has to accept before it tries to read
  // an element. Without one it fails on the table itself, and array stays 0.
  EXPECT_EQ(ombix_isnumberarray(L, 2, 3, 1, &err), 1);
  EXPECT_EQ(ombix_isusertypearray(L, 2, "T", 3, 1, &err), 1);
  EXPECT_EQ(ombix_isnumberarray(L, 2, 3, 0, &err), 0);
  EXPECT_EQ(err.array, 0);
  EXPECT_STREQ(err.type, "table");
  EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(Checks, typename_names_values_as_the_runtime_sees_them) {
  struct Case {
    const char* value;
    const char* name;
  };
  // A const label is part of the name, and a class table is told apart from a plain table by
  // "class ". A userdata whose metatable has no registered name gives "[undefined]"; one without a
  // metatable gives "userdata".
  const Case cases[] = {
      {"t", "T"},
      {"ct", "const T"},
      {"d", "D"},
      {"newproxy(true)", "[undefined]"},
      {"newproxy()", "userdata"},
      {"light", "userdata"},
      {"T", "class T"},
      {"D", "class D"},
      {"{}", "table"},
      {"nil", "nil"},
      {"true", "boolean"},
      {"1.5", "number"},
      {"'s'", "string"},
      {"print", "function"},
      {"coroutine.create(function() end)", "thread"},
  };
  for (const Case& c : cases) {
    for (int lo : {1, -1}) {
      lua_settop(L, 0);
      push(c.value);
      EXPECT_STREQ(ombix_typename(L, lo), c.name) << c.value;
      // The returned pointer belongs to a Lua string, and the string left on the stack keeps it
      // valid. A caller has to pop it once done with the name.
      ASSERT_EQ(lua_gettop(L), 2) << c.value << ": the name stays pushed";
      EXPECT_STREQ(lua_tostring(L, -1), c.name);
    }
  }
  // The last case leaves its value and the pushed name. Cutting the stack to one makes slot 2
  // absent, and -9 reaches below the bottom.
  lua_settop(L, 1);
  EXPECT_STREQ(ombix_typename(L, 2), "[no object]");
  EXPECT_STREQ(ombix_typename(L, -9), "[no object]");
}

TEST_F(Checks, error_builds_argument_and_value_messages) {
  struct Case {
    const char* msg;
    ombix_Error err;
    const char* expected;
  };
  // The letter after '#' picks the second line: 'f' names the argument by number, and 'v' speaks
  // of the value. A message without '#' comes out unchanged. The text is not used as a format, so
  // "100%s %d" keeps its percent signs. Argument 3 prints '[no object]' because two values are on
  // the stack.
  const Case cases[] = {
      {"#ferror in function 'f'.", {2, 0, "number"},
       "error in function 'f'.\n     argument #2 is 'string'; 'number' expected.\n"},
      {"#ferror in function 'f'.", {1, 1, "number"},
       "error in function 'f'.\n     argument #1 is array of 'table'; array of 'number' expected.\n"},
      {"#vinvalid type in variable assignment.", {2, 0, "const T"},
       "invalid type in variable assignment.\n     value is 'string'; 'const T' expected.\n"},
      {"#vinvalid type in array indexing.", {1, 1, "number"},
       "invalid type in array indexing.\n     value is array of 'table'; array of 'number' expected.\n"},
      {"#f", {3, 0, "T"}, "\n     argument #3 is '[no object]'; 'T' expected.\n"},
      {"#f100%s %d", {2, 0, "T"}, "100%s %d\n     argument #2 is 'string'; 'T' expected.\n"},
      {"plain %s %d text", {0, 0, nullptr}, "plain %s %d text"},
      {"insuficient memory", {0, 0, nullptr}, "insuficient memory"},
  };
  for (const Case& c : cases) {
    // The plain messages have no type to report and pass a null record, which shows that the
    // record is not needed without a '#'.
    const ombix_Error* err = c.err.type ? &c.err : nullptr;
    std::string got = protect([&](lua_State* S) {
      lua_newtable(S);
      lua_pushliteral(S, "s");
      ombix_error(S, c.msg, const_cast<ombix_Error*>(err));
    });
    EXPECT_EQ(got, c.expected) << c.msg;
  }
}

TEST_F(Checks, error_with_other_detail_letter_returns_leaving_the_provided_name) {
  ombix_Error err = {1, 0, "number"};
  lua_pushliteral(L, "s");
  // Neither message has a known detail letter, so both calls return instead of raising an error.
  // Each leaves the name of argument 1 on the stack: one value plus two names makes three.
  ombix_error(L, "#x no such form", &err);
  ombix_error(L, "#", &err);
  ASSERT_EQ(lua_gettop(L), 3);
  EXPECT_STREQ(lua_tostring(L, 2), "string");
  EXPECT_STREQ(lua_tostring(L, 3), "string");
}

// A wrapper in the shape of generated code: check, then report.
int wrapper_f(lua_State* L) {
  ombix_Error err;
  // The || stops at the first check that fails, so err, which starts uninitialised, is filled
  // before ombix_error reads it and describes that failure. Checking slot 2 for no object is what
  // rejects surplus arguments.
  if (!ombix_isnumber(L, 1, 0, &err) || !ombix_isnoobj(L, 2, &err)) {
    ombix_error(L, "#ferror in function 'f'.", &err);
    return 0;
  }
  lua_pushnumber(L, ombix_tonumber(L, 1, 0) * 2);
  return 1;
}

TEST_F(Checks, wrapper_errors_carry_the_lua_position) {
  lua_pushcfunction(L, wrapper_f);
  setglobal("f");
  EXPECT_EQ(eval("f(21) == 42"), "true");
  EXPECT_EQ(run("f({})"),
            "test:1: error in function 'f'.\n     argument #1 is 'table'; 'number' expected.\n");
  EXPECT_EQ(run("\nf(1, t)"),
            "test:2: error in function 'f'.\n     argument #2 is 'T'; '[no object]' expected.\n");
  EXPECT_EQ(run("f(T)"),
            "test:1: error in function 'f'.\n     argument #1 is 'class T'; 'number' expected.\n");
}

}  // namespace
