// What calls need beyond the checks: exact matches for overloads, std::string
// values, the sizes and blocks of heap arrays, the report of a failed
// overloaded call, and the message of a C++ exception.
#include <stdexcept>

#include "lua_fixture.h"

namespace {

// A D begins with its T, so the derived object and its base part share one address. The three
// globals cover a plain object, one labelled const and one of a derived class.
class Calls : public LuaTest {
 protected:
  struct T { int v; } t{1}, t2{2};
  struct D { T base; } d{{3}};

  void SetUp() override {
    LuaTest::SetUp();
    types({"T", "D"});
    cclass("T");
    cclass("D", "T");
    bind("t", &t, "T");
    bind("ct", &t2, "const T");
    bind("d", &d, "D");
  }
};

TEST_F(Calls, exact_object_is_of_that_very_type) {
  // An exact match may add const but not drop it, and a derived object does not match its base. So
  // t fits "const T", while ct does not fit "T" and d does not fit "T". Nil also fails here,
  // although ombix_isusertype accepts it.
  struct Case { const char* value; const char* type; int exact; } cases[] = {
      {"t", "T", 1}, {"t", "const T", 1}, {"ct", "const T", 1}, {"ct", "T", 0},
      {"d", "T", 0}, {"d", "D", 1}, {"nil", "T", 0}, {"1", "T", 0}, {"{}", "T", 0},
  };
  for (const Case& c : cases) {
    push(c.value);
    EXPECT_EQ(ombix_isexactobject(L, 1, c.type), c.exact) << c.value << " as " << c.type;
    // the read passes alike and gives the address the conversion gives
    void* object = nullptr;
    EXPECT_EQ(ombix_readexactobject(L, 1, c.type, &object), c.exact) << c.value << " as " << c.type;
    if (c.exact) {
      EXPECT_EQ(object, ombix_toobject(L, 1, c.type, nullptr)) << c.value << " as " << c.type;
      EXPECT_NE(object, nullptr) << c.value;
    }
    EXPECT_EQ(lua_gettop(L), 1) << c.value;
    lua_settop(L, 0);
  }
  // a deleted object (an empty box) fits nothing exactly
  push("t");
  // Unbinding leaves the userdata in slot 1 and takes the object out of it, so a matching label
  // alone must not be enough.
  ombix_unbind(L, 1);
  EXPECT_EQ(ombix_isexactobject(L, 1, "T"), 0);
  void* object = nullptr;
  EXPECT_EQ(ombix_readexactobject(L, 1, "T", &object), 0);
}

// from Lua 5.3 on a float is no integer's exact match, whatever its value
TEST_F(Calls, exact_integer_is_a_whole_number_in_range) {
  const int range = OMBIX_RANGE(signed char);
  // Before Lua 5.3 numbers have no integer subtype, so 127.0 is the same value as 127 and matches.
  // From 5.3 on it is a float and the expected answer becomes 0.
  const int floats = LUA_VERSION_NUM < 503;
  // The cases -128 and 127.0 sit on the ends of the signed char range, and -129 and 128 lie one
  // past them. NaN and the infinity match no integer, and neither does '1', since a string is not
  // converted for an exact match.
  struct Case { const char* value; int exact; } cases[] = {
      {"1", 1}, {"-128", 1}, {"127.0", floats}, {"127.5", 0}, {"128", 0}, {"-129", 0},
      {"'1'", 0}, {"0/0", 0}, {"1/0", 0}, {"nil", 0},
  };
  for (const Case& c : cases) {
    push(c.value);
    EXPECT_EQ(ombix_isexactinteger(L, 1, range), c.exact) << c.value;
    lua_settop(L, 0);
  }
  push("-1");
  EXPECT_EQ(ombix_isexactinteger(L, 1, OMBIX_RANGE(unsigned int)), 0);
}

TEST_F(Calls, lstring_check_takes_strings_and_numbers_never_nil) {
  ombix_Error err{};
  for (const char* v : {"'a'", "''", "3"}) {
    push(v);
    EXPECT_EQ(ombix_islstring(L, 1, 0, &err), 1) << v;
    lua_settop(L, 0);
  }
  // Nil is refused here, unlike in ombix_isstring, which takes it as a null pointer.
  for (const char* v : {"nil", "{}", "true"}) {
    push(v);
    EXPECT_EQ(ombix_islstring(L, 1, 0, &err), 0) << v;
    EXPECT_STREQ(err.type, "string");
    lua_settop(L, 0);
  }
  EXPECT_EQ(ombix_islstring(L, 1, 1, &err), 1) << "absent with a default";
}

TEST_F(Calls, lstring_keeps_embedded_zeros_both_ways) {
  // The length is passed explicitly because a C string function would stop at the zero and see
  // just "a".
  lua_pushlstring(L, "a\0b", 3);
  lua_pushinteger(L, 12);
  lua_pushnil(L);
  ombix_String s = ombix_tolstring(L, 1);
  EXPECT_EQ(std::string(s.data, s.size), std::string("a\0b", 3));
  s = ombix_tolstring(L, 2);
  EXPECT_EQ(std::string(s.data, s.size), "12");
  // The two empty results differ on purpose: nil in slot 3 gives a non-null pointer with size 0,
  // while the absent slot 4 gives a null pointer, by which a caller can tell that no argument
  // came.
  s = ombix_tolstring(L, 3);
  EXPECT_TRUE(s.data != nullptr && s.size == 0) << "a non-string is the empty string";
  s = ombix_tolstring(L, 4);
  EXPECT_TRUE(s.data == nullptr) << "an absent argument has no data";
  ombix_pushlstring(L, "x\0y", 3);
  size_t len;
  const char* p = lua_tolstring(L, -1, &len);
  EXPECT_EQ(std::string(p, len), std::string("x\0y", 3));
}

TEST_F(Calls, array_size_is_a_whole_number_up_to_the_limit) {
  ombix_Error err{};
  for (double ok : {0.0, 1.0, (double)OMBIX_MAXARRAY})
    EXPECT_EQ(ombix_isarraysize(L, 2, ok, &err), 1) << ok;
  // NaN compares false with everything, and it gets the "from 0 up" message. The limit plus one,
  // 16777217, is exact in a double, so that case lies precisely one element past the limit. Index
  // 2 is just the argument number to record; the stack is empty.
  struct Case { double size; const char* type; } bad[] = {
      {-1, "array of a size from 0 up"}, {0.5, "array of a size from 0 up"},
      {0.0 / 0.0, "array of a size from 0 up"}, {OMBIX_MAXARRAY + 1.0, "array of at most 16777216 elements"},
      {1e300, "array of at most 16777216 elements"},
  };
  for (const Case& c : bad) {
    EXPECT_EQ(ombix_isarraysize(L, 2, c.size, &err), 0) << c.size;
    EXPECT_EQ(err.index, 2);
    EXPECT_STREQ(err.type, c.type) << c.size;
  }
}

// The destroy callback receives no context pointer, so its count lives at namespace scope. It
// accumulates, and a test must reset it first.
int destroyed;
void countdestroy(void* items, size_t count) {
  (void)items;
  destroyed += (int)count;
}

TEST_F(Calls, heap_array_block_is_aligned_and_destroys_what_it_holds) {
  destroyed = 0;
  void* plain = ombix_newarray(L, 3, sizeof(double), nullptr);
  EXPECT_EQ((uintptr_t)plain % 16, 0u);
  static_cast<double*>(plain)[2] = 1.5;
  EXPECT_EQ(lua_type(L, -1), LUA_TUSERDATA) << "held by a userdata on the stack";
  EXPECT_FALSE(lua_getmetatable(L, -1)) << "a block of plain values needs no collector";
  // The block has room for four objects, but ombix_arrayfilled says that three exist, so the
  // release destroys three. Releasing also clears that count, which is why the second release adds
  // nothing.
  void* objects = ombix_newarray(L, 4, 8, countdestroy);
  ombix_arrayfilled(objects, 3);
  ombix_releasearray(objects);
  EXPECT_EQ(destroyed, 3) << "released at once";
  ombix_releasearray(objects);
  EXPECT_EQ(destroyed, 3) << "and only once";
  // The userdata still holds the block after the release, so it can be marked as filled again.
  // Dropping it from the stack and collecting then destroys two more: 3 + 2 = 5.
  ombix_arrayfilled(objects, 2);
  lua_settop(L, 0);
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(destroyed, 5) << "what is left goes with the collected block";
  // Multiplied by 8, this count would wrap around size_t, so the count has to be refused before
  // any byte size is computed from it.
  EXPECT_EQ(protect([](lua_State* S) { ombix_newarray(S, (size_t)-1, 8, nullptr); }),
            "array size out of range (at most 16777216 elements)");
  // With elements of one byte the total is small, which leaves the element limit as the reason for
  // the refusal.
  EXPECT_EQ(protect([](lua_State* S) { ombix_newarray(S, OMBIX_MAXARRAY + 1, 1, nullptr); }),
            "array size out of range (at most 16777216 elements)");
}

TEST_F(Calls, overload_error_lists_each_signature_with_its_failure) {
  std::string got = protect([](lua_State* S) {
    lua_newtable(S);
    ombix_Error first = {1, 0, "string"}, second = {2, 0, "[no object]"}, third = {1, 1, "number"};
    // The failures form a list from t1 to t3 that stops at a node of null pointers. The nodes are
    // declared last to first because each takes the address of the next. The first failure goes
    // with the first line of the signature text, the second with the second, and so on.
    ombix_Tried end = {nullptr, nullptr}, t3 = {&third, &end}, t2 = {&second, &t3}, t1 = {&first, &t2};
    lua_pushinteger(S, 5);
    ombix_overloaderror(S, "#ferror in function 'f'.", &t1, "int f(const char* s)\nint f(int a)\nint f(double v[2])");
  });
  EXPECT_EQ(got, "error in function 'f'.\n"
                 "     int f(const char* s): argument #1 is 'table'; 'string' expected.\n"
                 "     int f(int a): argument #2 is 'number'; '[no object]' expected.\n"
                 "     int f(double v[2]): argument #1 is array of 'table'; array of 'number' expected.\n");
}

// A function in the shape of a wrapper: the C++ it runs throws.
template <class F>
int throwing(lua_State* L) {
  // No C++ exception may pass through Lua's C frames, so everything is caught here. lua_error
  // comes after the handler has ended, because it may leave by longjmp and would then skip the
  // destruction of the caught exception.
  try {
    F::run();
    return 0;
  } catch (...) { ombix_exception(L); }
  return lua_error(L);
}

struct ThrowsStd { static void run() { throw std::out_of_range("index 7"); } };
struct ThrowsInt { static void run() { throw 7; } };
struct Custom {};
struct ThrowsCustom { static void run() { throw Custom(); } };

TEST_F(Calls, exception_message_is_what_or_the_type) {
  // The caller is a C function, which has no source line, so the message carries no position. The
  // Lua call further down adds "test:1: ".
  EXPECT_EQ(protect([](lua_State* S) { lua_pushcfunction(S, throwing<ThrowsStd>); lua_call(S, 0, 0); }),
            "index 7");
  EXPECT_EQ(protect([](lua_State* S) { lua_pushcfunction(S, throwing<ThrowsInt>); lua_call(S, 0, 0); }),
            "C++ exception of type 'int'");
  EXPECT_EQ(protect([](lua_State* S) { lua_pushcfunction(S, throwing<ThrowsCustom>); lua_call(S, 0, 0); }),
            "C++ exception of type '(anonymous namespace)::Custom'");
  // called from Lua code, with its position
  lua_pushcfunction(L, throwing<ThrowsStd>);
  setglobal("f");
  EXPECT_EQ(run("local ok, m = pcall(function () f() end) assert(not ok and m == 'test:1: index 7', m)"), "");
}

}  // namespace
