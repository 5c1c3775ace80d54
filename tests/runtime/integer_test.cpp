// Integral C values: range checks, conversions that clamp, array indices, and
// pushes that give Lua integers from Lua 5.3 on.
#include <climits>
#include <cmath>
#include <string>

#include "lua_fixture.h"

namespace {

enum Color { RED, GREEN = 5, BLUE };  // 0..7 as C++ allows it: 3 bits
enum Signed { NEG = -3, POS = 2 };    // -4..3: 3 bits with the sign

// An enumerator's initializer must be a constant expression, so these definitions also hold the
// macros to working at compile time. Each enumerator of Color has to take part here and in
// color_range: 0, 5 and 6 together need the bits of 7. One added to Color must be added in both
// places.
enum { color_bits = OMBIX_ENUMBITS(RED) | OMBIX_ENUMBITS(GREEN) | OMBIX_ENUMBITS(BLUE) };
enum { color_range = OMBIX_ENUMRANGE(OMBIX_ENUMSIGN(RED) | OMBIX_ENUMSIGN(GREEN) | OMBIX_ENUMSIGN(BLUE),
                                     color_bits) };
// NEG brings the sign: -3 and 2 both fit in three bits of two's complement, which hold -4..3, so
// the limits tested below lie beyond the enumerators themselves.
enum { signed_bits = OMBIX_ENUMBITS(NEG) | OMBIX_ENUMBITS(POS) };
enum { signed_range = OMBIX_ENUMRANGE(OMBIX_ENUMSIGN(NEG) | OMBIX_ENUMSIGN(POS), signed_bits) };

// values near the bounds of integral ranges, and of other kinds
const int boundranges[] = {OMBIX_RANGE(signed char), OMBIX_RANGE(unsigned char), OMBIX_RANGE(int),
                           OMBIX_RANGE(unsigned int), OMBIX_INDEXRANGE(int), OMBIX_RANGE(long long),
                           OMBIX_RANGE(unsigned long long), OMBIX_INDEXRANGE(long long), color_range,
                           signed_range};
// Lua expressions, not C values. From Lua 5.3 on, 127 is an integer while 2^31 is a float, so both
// subtypes occur. Where math.maxinteger is nil, the "or" falls back to the float 2^63. The strings
// are there because Lua converts '12', ' 7 ' and '0x10' to numbers but not 'x' or the empty one.
const char* const boundvalues[] = {
    "0", "1", "-1", "0.5", "-0.5", "-0.99", "2.5", "127", "128", "-128", "-129", "-128.5",
    "255", "255.9", "256", "2^31 - 1", "2^31", "-2^31", "-2^31 - 1", "-2^31 + 0.5",
    "2^32 - 1", "2^32", "2^53", "2^63", "-2^63", "2^64", "-2^64", "1/0", "-1/0", "0/0",
    "math.maxinteger or 2^63", "math.mininteger or -2^63", "'12'", "'-3.5'", "' 7 '",
    "'0x10'", "'x'", "''", "nil", "true", "false", "{}", "print"};

class Integers : public LuaTest {
 protected:
  // whether this Lua has an integer subtype (5.3 and later)
  bool integers() { return eval("math.type ~= nil") == "true"; }

  // the value of a Lua expression at stack index 1 (the stack is left with it only)
  void value(const std::string& expr) {
    // Clearing the stack first is what puts the result at index 1, the index the checks and
    // conversions below are given.
    lua_settop(L, 0);
    push(expr);
  }

  // f(range, what) for every range and value above, the value at stack index 1
  // or absent (what names them); f must leave the stack as it found it
  template <class F>
  void near_the_bounds(F f) {
    for (int range : boundranges) {
      for (const char* v : boundvalues) {
        // The flag doubles as the stack height expected after f: 0 leaves index 1 with no value at
        // all, which Lua tells apart from the nil in the list above.
        for (int present = 0; present <= 1; present++) {
          // The value is pushed anew for each run, because reading a number as a string changes it
          // in its slot and the next run would otherwise start from the string.
          lua_settop(L, 0);
          if (present) push(v);
          const std::string what = std::string(v) + (present ? "" : " (absent)") + ", range " +
                                   std::to_string(range);
          f(range, what);
          EXPECT_EQ(lua_gettop(L), present) << what;
        }
      }
    }
  }
};

// width in bits less one, plus OMBIX_SIGNED for a signed type
TEST_F(Integers, ranges_follow_the_c_types_and_enumerations) {
  // The figures assume a 32-bit int and a 64-bit long long: 32 bits less one is 31, and the flag
  // is added because int has a sign.
  EXPECT_EQ(OMBIX_RANGE(int), 31 + OMBIX_SIGNED);
  EXPECT_EQ(OMBIX_RANGE(unsigned int), 31);
  EXPECT_EQ(OMBIX_RANGE(unsigned char), 7);
  EXPECT_EQ(OMBIX_RANGE(signed char), 7 + OMBIX_SIGNED);
  // Whether plain char is signed depends on the platform, so the expected value is chosen from
  // CHAR_MIN.
  EXPECT_EQ(OMBIX_RANGE(char), CHAR_MIN < 0 ? 7 + OMBIX_SIGNED : 7);
  EXPECT_EQ(OMBIX_RANGE(size_t), static_cast<int>(sizeof(size_t)) * 8 - 1);
  EXPECT_EQ(OMBIX_RANGE(long long), 63 + OMBIX_SIGNED);
  // OMBIX_LESSONE marks a signed range that must leave room for subtracting one, since INT_MIN - 1
  // overflows. The unsigned range carries no such mark: unsigned arithmetic wraps, so taking one
  // from 0 is well defined.
  EXPECT_EQ(OMBIX_INDEXRANGE(int), 31 + OMBIX_SIGNED + OMBIX_LESSONE);
  EXPECT_EQ(OMBIX_INDEXRANGE(unsigned), 31);
  EXPECT_EQ(color_range, 2) << "0..7";
  EXPECT_EQ(signed_range, 2 + OMBIX_SIGNED) << "-4..3";
}

TEST_F(Integers, checks_accept_numbers_the_type_holds_once_truncated) {
  // The type is only the name reported on rejection; the range alone decides what is accepted.
  struct Case {
    const char* value;
    const char* type;
    int range;
    const char* rejected;  // the expected name the record holds, or nullptr: accepted
  };
  // Truncation comes before the range test: -2147483648.9 becomes INT_MIN and passes, and -0.5
  // becomes 0, which even an unsigned type holds. A value that is no number is rejected as
  // "number", while NaN and the infinities are numbers and so are rejected under the C type's
  // name. Between 2^63 and 2^64 doubles lie 2048 apart, which makes 2^64 - 2048 the largest one
  // below 2^64.
  const Case cases[] = {
      {"0", "int", OMBIX_RANGE(int), nullptr},
      {"2147483647", "int", OMBIX_RANGE(int), nullptr},
      {"-2147483648", "int", OMBIX_RANGE(int), nullptr},
      {"2147483647.9", "int", OMBIX_RANGE(int), nullptr},
      {"-2147483648.9", "int", OMBIX_RANGE(int), nullptr},
      {"2.7", "int", OMBIX_RANGE(int), nullptr},
      {"'12'", "int", OMBIX_RANGE(int), nullptr},
      {"2147483648", "int", OMBIX_RANGE(int), "int"},
      {"-2147483649", "int", OMBIX_RANGE(int), "int"},
      {"1e20", "int", OMBIX_RANGE(int), "int"},
      {"0/0", "int", OMBIX_RANGE(int), "int"},
      {"1/0", "int", OMBIX_RANGE(int), "int"},
      {"-1/0", "int", OMBIX_RANGE(int), "int"},
      {"'x'", "int", OMBIX_RANGE(int), "number"},
      {"nil", "int", OMBIX_RANGE(int), "number"},
      {"{}", "int", OMBIX_RANGE(int), "number"},
      {"-1", "unsigned int", OMBIX_RANGE(unsigned int), "unsigned int"},
      {"-0.5", "unsigned int", OMBIX_RANGE(unsigned int), nullptr},
      {"4294967295", "unsigned int", OMBIX_RANGE(unsigned int), nullptr},
      {"4294967296", "unsigned int", OMBIX_RANGE(unsigned int), "unsigned int"},
      {"255", "unsigned char", OMBIX_RANGE(unsigned char), nullptr},
      {"256", "unsigned char", OMBIX_RANGE(unsigned char), "unsigned char"},
      {"-128", "signed char", OMBIX_RANGE(signed char), nullptr},
      {"-129", "signed char", OMBIX_RANGE(signed char), "signed char"},
      {"32768", "short", OMBIX_RANGE(short), "short"},
      {"-2^63", "long long", OMBIX_RANGE(long long), nullptr},
      {"2^63", "long long", OMBIX_RANGE(long long), "long long"},
      {"2^63", "unsigned long long", OMBIX_RANGE(unsigned long long), nullptr},
      {"2^64 - 2048", "unsigned long long", OMBIX_RANGE(unsigned long long), nullptr},
      {"2^64", "unsigned long long", OMBIX_RANGE(unsigned long long), "unsigned long long"},
      {"-1", "unsigned long long", OMBIX_RANGE(unsigned long long), "unsigned long long"},
      {"7", "Color", color_range, nullptr},
      {"3", "Color", color_range, nullptr},
      {"8", "Color", color_range, "Color"},
      {"-1", "Color", color_range, "Color"},
      {"-4", "Signed", signed_range, nullptr},
      {"-5", "Signed", signed_range, "Signed"},
      {"4", "Signed", signed_range, "Signed"},
      // the index an index operator gets less one: the least int would overflow
      {"-2147483647", "int", OMBIX_INDEXRANGE(int), nullptr},
      {"-2147483648", "int", OMBIX_INDEXRANGE(int), "int"},
      {"4294967295", "unsigned", OMBIX_INDEXRANGE(unsigned), nullptr},
  };
  for (const Case& c : cases) {
    value(c.value);
    ombix_Error err = {0, 0, "untouched"};
    int ok = ombix_isinteger(L, 1, c.type, c.range, 0, &err);
    EXPECT_EQ(ok, c.rejected == nullptr) << c.value << " as " << c.type;
    if (c.rejected) {
      EXPECT_STREQ(err.type, c.rejected) << c.value << " as " << c.type;
      EXPECT_EQ(err.index, 1);
      // Zero says that the argument itself was refused; the array check further down sets 1 when
      // an element was.
      EXPECT_EQ(err.array, 0);
    }
    EXPECT_EQ(lua_gettop(L), 1) << c.value;
  }
  // With the stack empty, index 1 is absent: the default flag alone turns this from a rejection
  // into an acceptance. The record is read only after the rejecting call has filled it.
  lua_settop(L, 0);
  ombix_Error err;
  EXPECT_EQ(ombix_isinteger(L, 1, "int", OMBIX_RANGE(int), 1, &err), 1) << "absent, with a default";
  EXPECT_EQ(ombix_isinteger(L, 1, "int", OMBIX_RANGE(int), 0, &err), 0);
  EXPECT_STREQ(err.type, "number");
}

TEST_F(Integers, the_64_bit_integers_of_lua_53_pass_exactly) {
  struct Case {
    const char* value;
    int range;
    int with_integers;  // the check's answer from Lua 5.3 on
    int without;        // before, where the literal is the float 2^63
  };
  // Read as a double, 9223372036854775807 rounds up to 2^63, one more than a long long holds but
  // well within an unsigned one. The least integer is written as a subtraction because
  // 9223372036854775808 alone does not fit a Lua integer and would be read as a float; as doubles
  // the subtraction still gives exactly -2^63.
  const Case cases[] = {
      {"9223372036854775807", OMBIX_RANGE(long long), 1, 0},
      {"-9223372036854775807 - 1", OMBIX_RANGE(long long), 1, 1},
      {"9223372036854775807", OMBIX_RANGE(unsigned long long), 1, 1},
  };
  for (const Case& c : cases) {
    value(c.value);
    ombix_Error err;
    EXPECT_EQ(ombix_isinteger(L, 1, "T", c.range, 0, &err), integers() ? c.with_integers : c.without)
        << c.value;
  }
  // 2^53 + 1 survives the way into C and back only as an integer
  value("9007199254740993");
  // Doubles above 2^53 are two apart, so before Lua 5.3 the literal ...993 is already rounded to
  // the even neighbour ...992 when the conversion sees it.
  long long v = ombix_tointeger(L, 1, OMBIX_RANGE(long long), 0);
  EXPECT_EQ(v, integers() ? 9007199254740993LL : 9007199254740992LL);
  ombix_pushinteger(L, 9007199254740993LL);
  setglobal("back");
  if (integers()) {
    EXPECT_EQ(eval("math.type(back)"), "integer");
    EXPECT_EQ(eval("back"), "9007199254740993");
    EXPECT_EQ(eval("back == 9007199254740993"), "true");
  } else {
    EXPECT_EQ(eval("back == 2^53"), "true") << "a double rounds it";
  }
}

TEST_F(Integers, conversions_truncate_and_clamp) {
  struct Case {
    const char* value;
    int range;
    long long expected;
  };
  // Beyond a bound the nearest bound is given: 9 in 0..7 becomes 7, and -9 in -4..3 becomes -4.
  // NaN and values that are no number become 0. For an index range the lower bound is INT_MIN + 1,
  // so that one can still be subtracted from the result.
  const Case cases[] = {
      {"2.7", OMBIX_RANGE(int), 2},
      {"-2.7", OMBIX_RANGE(int), -2},
      {"'12'", OMBIX_RANGE(int), 12},
      {"1e20", OMBIX_RANGE(int), INT_MAX},
      {"-1e20", OMBIX_RANGE(int), INT_MIN},
      {"1/0", OMBIX_RANGE(int), INT_MAX},
      {"-1/0", OMBIX_RANGE(int), INT_MIN},
      {"0/0", OMBIX_RANGE(int), 0},
      {"'x'", OMBIX_RANGE(int), 0},
      {"nil", OMBIX_RANGE(int), 0},
      {"{}", OMBIX_RANGE(int), 0},
      {"300", OMBIX_RANGE(signed char), 127},
      {"2^63", OMBIX_RANGE(long long), LLONG_MAX},
      {"-2^63", OMBIX_RANGE(long long), LLONG_MIN},
      {"-1e300", OMBIX_RANGE(long long), LLONG_MIN},
      {"2^64", OMBIX_RANGE(unsigned long long), LLONG_MAX},  // as far as a long long goes
      {"9", color_range, 7},
      {"-9", signed_range, -4},
      {"-2147483648", OMBIX_INDEXRANGE(int), INT_MIN + 1},
  };
  for (const Case& c : cases) {
    value(c.value);
    // The default 99 differs from each expected value, so a default used in the wrong place shows
    // up. An explicit nil argument must give 0 here, not the default.
    EXPECT_EQ(ombix_tointeger(L, 1, c.range, 99), c.expected) << c.value;
    lua_newtable(L);
    // A copy goes into the table because lua_rawseti pops what it stores, and the original has to
    // stay at index 1.
    lua_pushvalue(L, 1);
    lua_rawseti(L, 2, 1);
    // Storing nil in a table leaves no element, so the read cannot tell it from one never set and
    // gives the default, unlike a nil argument.
    long long element = std::string(c.value) == "nil" ? 99 : c.expected;  // nil: the default
    EXPECT_EQ(ombix_tofieldinteger(L, 2, 1, c.range, 99), element) << c.value << " as an element";
    EXPECT_EQ(lua_gettop(L), 2);
  }
  // A separate type is needed because results such as 2^63 and ULLONG_MAX do not fit the long long
  // of Case.
  struct UCase {
    const char* value;
    int range;
    unsigned long long expected;
  };
  // Negative values clamp to 0 and do not wrap: -1 gives 0, not UINT_MAX. The last case must come
  // through exactly, since 2^64 - 2048 is ULLONG_MAX - 2047.
  const UCase ucases[] = {
      {"-1", OMBIX_RANGE(unsigned int), 0},
      {"-0.5", OMBIX_RANGE(unsigned int), 0},
      {"1e20", OMBIX_RANGE(unsigned int), UINT_MAX},
      {"4294967295", OMBIX_RANGE(unsigned int), UINT_MAX},
      {"0/0", OMBIX_RANGE(unsigned int), 0},
      {"2^63", OMBIX_RANGE(unsigned long long), 1ULL << 63},
      {"2^64", OMBIX_RANGE(unsigned long long), ULLONG_MAX},
      {"2^64 - 2048", OMBIX_RANGE(unsigned long long), ULLONG_MAX - 2047},
  };
  for (const UCase& c : ucases) {
    value(c.value);
    EXPECT_EQ(ombix_tounsigned(L, 1, c.range, 99), c.expected) << c.value;
    lua_newtable(L);
    lua_pushvalue(L, 1);
    lua_rawseti(L, 2, 1);
    EXPECT_EQ(ombix_tofieldunsigned(L, 2, 1, c.range, 99), c.expected) << c.value << " as an element";
  }
  lua_settop(L, 0);
  EXPECT_EQ(ombix_tointeger(L, 1, OMBIX_RANGE(int), 99), 99) << "absent: the default";
  EXPECT_EQ(ombix_tounsigned(L, 1, OMBIX_RANGE(int), 99), 99u);
  lua_newtable(L);
  EXPECT_EQ(ombix_tofieldinteger(L, 1, 3, OMBIX_RANGE(int), 99), 99) << "a nil element: the default";
  // The table itself is missing here, as only index 1 is filled; the read still gives the default.
  EXPECT_EQ(ombix_tofieldinteger(L, 2, 1, OMBIX_RANGE(int), 99), 99) << "an absent table";
}

TEST_F(Integers, array_indices_count_from_one_and_never_overflow) {
  struct Case {
    const char* value;
    int index;
  };
  // The result is the truncated value less one, clamped as if the subtraction were done in a wider
  // type: 2.7 gives 2 - 1 = 1, and 2147483648 gives exactly INT_MAX. Clamping to an int before
  // subtracting would give INT_MAX - 1 there. -2147483647 reaches INT_MIN exactly, and one lower
  // stays at it. Whatever counts as 0, such as NaN, nil or 'x', ends at -1, before the first
  // element.
  const Case cases[] = {
      {"1", 0},           {"2.7", 1},         {"0.5", -1},          {"0", -1},
      {"-5", -6},         {"'3'", 2},         {"1e20", INT_MAX},    {"-1e20", INT_MIN},
      {"0/0", -1},        {"nil", -1},        {"'x'", -1},          {"2147483648", INT_MAX},
      {"-2147483648", INT_MIN}, {"-2147483647", INT_MIN},
  };
  for (const Case& c : cases) {
    value(c.value);
    EXPECT_EQ(ombix_toindex(L, 1), c.index) << c.value;
  }
  lua_settop(L, 0);
  EXPECT_EQ(ombix_toindex(L, 1), -1) << "absent";
}

TEST_F(Integers, integer_arrays_check_every_element) {
  struct Case {
    const char* table;
    int def;
    const char* rejected;
  };
  // Three elements are checked each time, so {1, 2} has a nil third one, which passes only with
  // the default flag. The empty tables with __index show that elements are read through
  // metamethods: i * 100 gives 100, 200 and 300, and the last exceeds 255.
  const Case cases[] = {
      {"{1, 2, 255}", 0, nullptr},
      {"{1, 2, 256}", 0, "unsigned char"},
      {"{1, 'x', 3}", 0, "number"},
      {"{1, 2}", 0, "number"},
      {"{1, 2}", 1, nullptr},
      {"setmetatable({}, {__index = function(_, i) return i * 100 end})", 0, "unsigned char"},
      {"setmetatable({}, {__index = function(_, i) return i end})", 0, nullptr},
  };
  for (const Case& c : cases) {
    value(c.table);
    ombix_Error err = {0, 0, "untouched"};
    int ok = ombix_isintegerarray(L, 1, "unsigned char", OMBIX_RANGE(unsigned char), 3, c.def, &err);
    EXPECT_EQ(ok, c.rejected == nullptr) << c.table;
    if (c.rejected) {
      // The record must say that an element was at fault, not the argument as a whole.
      EXPECT_EQ(err.array, 1) << c.table;
      EXPECT_STREQ(err.type, c.rejected) << c.table;
    }
    EXPECT_EQ(lua_gettop(L), 1);
  }
  value("5");
  ombix_Error err;
  EXPECT_EQ(ombix_isintegerarray(L, 1, "int", OMBIX_RANGE(int), 3, 0, &err), 0);
  EXPECT_STREQ(err.type, "table") << "not a table at all";
}

TEST_F(Integers, out_of_range_arguments_name_the_c_type) {
  // A lambda without captures converts to a plain function pointer, which is what Lua takes; it
  // has to use its own parameter S, as L cannot be captured.
  lua_pushcfunction(L, [](lua_State* S) -> int {
    ombix_Error err;
    if (!ombix_isinteger(S, 1, "unsigned int", OMBIX_RANGE(unsigned int), 0, &err)) {
      ombix_error(S, "#ferror in function 'twice'.", &err);
      return 0;
    }
    // The conversion follows a passed check, so nothing is clamped. The product is computed in 64
    // bits: 4294967295 gives 8589934590 and does not wrap at 32.
    ombix_pushunsigned(S, 2 * ombix_tounsigned(S, 1, OMBIX_RANGE(unsigned int), 0));
    return 1;
  });
  setglobal("twice");
  EXPECT_EQ(eval("twice(21)"), "42");
  // The two failures differ in what they expect: -1 is a number outside the range, so the C type
  // is named, while 'x' cannot become a number at all.
  EXPECT_EQ(run("twice(-1)"),
            "test:1: error in function 'twice'.\n     argument #1 is 'number'; 'unsigned int' expected.\n");
  EXPECT_EQ(run("twice('x')"),
            "test:1: error in function 'twice'.\n     argument #1 is 'string'; 'number' expected.\n");
}

TEST_F(Integers, pushes_give_integers_where_lua_has_them) {
  ombix_pushinteger(L, -7);
  setglobal("i");
  // No Lua integer holds 2^64 - 1, so it is pushed as a float, where it rounds to 2^64; LLONG_MAX
  // below is the largest value that can stay an integer.
  ombix_pushunsigned(L, ULLONG_MAX);
  setglobal("big");
  ombix_pushunsigned(L, LLONG_MAX);
  setglobal("max");
  ombix_pushnumber(L, 3);
  setglobal("d");
  // With null names the constants land among the globals, which is why K and H are read below
  // without a prefix.
  ombix_module(L, nullptr, 0);
  ombix_beginmodule(L, nullptr);
  ombix_constant(L, "K", 42);
  ombix_constant(L, "H", 0.5);
  ombix_endmodule(L);
  lua_newtable(L);
  // Index 1 is the new table only because everything pushed before it has been popped again.
  ombix_pushfieldinteger(L, 1, 1, 5);
  ombix_pushfieldunsigned(L, 1, 2, 6);
  setglobal("t");
  // These comparisons hold with and without an integer subtype, since Lua compares numbers by
  // value; before 5.3 both sides of the one for max round to 2^63.
  EXPECT_EQ(eval("i == -7 and big == 2^64 and max == 9223372036854775807 and d == 3"), "true");
  EXPECT_EQ(eval("t[1] + t[2]"), "11");
  if (integers()) {
    EXPECT_EQ(eval("math.type(i) .. math.type(t[1]) .. math.type(t[2]) .. math.type(K)"),
              "integerintegerintegerinteger");
    EXPECT_EQ(eval("max"), "9223372036854775807");
    EXPECT_EQ(eval("math.type(big)"), "float") << "above the largest integer";
    EXPECT_EQ(eval("math.type(d) .. math.type(H)"), "floatfloat") << "a double stays a float";
  } else {
    EXPECT_EQ(eval("i .. ',' .. K .. ',' .. d"), "-7,42,3");
  }
}

// Bindings check and convert through inline fast paths (ombix.h) that take the
// plain cases themselves: every value, near every bound, must get from them
// what the runtime's own functions give.
TEST_F(Integers, fast_paths_answer_as_the_runtime_does) {
  // A function-like macro expands only where its name is directly followed by a parenthesis, so
  // the bare calls below take the fast path and those with the name in parentheses reach the
  // runtime's function.
  near_the_bounds([&](int range, const std::string& what) {
    ombix_Error fast = {0, 0, nullptr}, full = {0, 0, nullptr};
    EXPECT_EQ(ombix_isexactinteger(L, 1, range), (ombix_isexactinteger)(L, 1, range)) << what;
    // The exact reads are tried on real Lua numbers only; a string such as '12' is left to the
    // general checks and conversions further down.
    if (lua_type(L, 1) == LUA_TNUMBER) {
      const int exact = (ombix_isexactinteger)(L, 1, range);
      EXPECT_EQ(ombix_isexactintegral(L, 1, range), exact) << what;
      // the exact reads pass as the test does and give what the conversions give
      long long s = 0, fs = 0;
      unsigned long long u = 0, fu = 0;
      EXPECT_EQ(ombix_readexactinteger(L, 1, range, &fs), exact) << what;
      EXPECT_EQ((ombix_readexactinteger)(L, 1, range, &s), exact) << what;
      EXPECT_EQ(ombix_readexactunsigned(L, 1, range, &fu), exact) << what;
      EXPECT_EQ((ombix_readexactunsigned)(L, 1, range, &u), exact) << what;
      // The values are compared only after a successful read, as a refused one has no result to
      // compare.
      if (exact) {
        EXPECT_EQ(fs, (ombix_tointeger)(L, 1, range, 0)) << what;
        EXPECT_EQ(s, (ombix_tointeger)(L, 1, range, 0)) << what;
        EXPECT_EQ(fu, (ombix_tounsigned)(L, 1, range, 0)) << what;
        EXPECT_EQ(u, (ombix_tounsigned)(L, 1, range, 0)) << what;
      }
    }
    for (int def = 0; def <= 1; def++) {
      EXPECT_EQ(ombix_isinteger(L, 1, "T", range, def, &fast),
                (ombix_isinteger)(L, 1, "T", range, def, &full)) << what;
      // Both records go through the same calls in the same order, so they must also match after an
      // accepting check, when they may still hold what an earlier rejection left.
      EXPECT_EQ(fast.type, full.type) << what;
      EXPECT_EQ(ombix_tointeger(L, 1, range, def ? 9 : 0),
                (ombix_tointeger)(L, 1, range, def ? 9 : 0)) << what;
      EXPECT_EQ(ombix_tounsigned(L, 1, range, def ? 9 : 0),
                (ombix_tounsigned)(L, 1, range, def ? 9 : 0)) << what;
      EXPECT_EQ(ombix_isnumber(L, 1, def, &fast), (ombix_isnumber)(L, 1, def, &full)) << what;
      EXPECT_EQ(ombix_isstring(L, 1, def, &fast), (ombix_isstring)(L, 1, def, &full)) << what;
      EXPECT_EQ(fast.type, full.type) << what;
      EXPECT_EQ(ombix_islstring(L, 1, def, &fast), (ombix_islstring)(L, 1, def, &full)) << what;
      EXPECT_EQ(fast.type, full.type) << what;
      EXPECT_EQ(ombix_isnoobj(L, 1, &fast), (ombix_isnoobj)(L, 1, &full)) << what;
      const lua_Number n = ombix_tonumber(L, 1, def ? 9 : 0);
      const lua_Number m = (ombix_tonumber)(L, 1, def ? 9 : 0);
      // NaN differs from itself, so two NaN results count as equal only through the second
      // condition.
      EXPECT_TRUE(n == m || (n != n && m != m)) << what;
      // The string reads stand at the end of the pass because they can turn a number in its slot
      // into a string, which the second pass then meets.
      const ombix_String fs = ombix_tolstring(L, 1);
      const ombix_String rs = (ombix_tolstring)(L, 1);
      EXPECT_EQ(fs.data == nullptr, rs.data == nullptr) << what;
      EXPECT_EQ(fs.size, rs.size) << what;
      if (fs.data && rs.data) {
        EXPECT_EQ(std::string(fs.data, fs.size), std::string(rs.data, rs.size)) << what;
      }
      const char* a = ombix_tostring(L, 1, def ? "d" : nullptr);
      const char* b = (ombix_tostring)(L, 1, def ? "d" : nullptr);
      EXPECT_EQ(a == nullptr, b == nullptr) << what;
      if (a && b) {
        EXPECT_STREQ(a, b) << what;
      }
    }
  });
}

// A wrapper converts what its checks read: a check that gives the value must
// accept what the plain check accepts, fill the same record, and give what the
// conversion gives, in the runtime and in the fast paths alike.
TEST_F(Integers, checks_that_give_the_value_agree_with_check_then_conversion) {
  near_the_bounds([&](int range, const std::string& what) {
    ombix_Error plain = {0, 0, nullptr}, fast = {0, 0, nullptr}, full = {0, 0, nullptr};
    // the answers of the fast path and of the runtime against the plain check's,
    // their values (read once both have run) against the conversion's
    auto agree = [&](const char* kind, int ok, int fastok, int fullok, const auto& fastvalue,
                     const auto& fullvalue, auto converted) {
      const std::string where = what + ", " + kind;
      EXPECT_EQ(fastok, ok) << where;
      EXPECT_EQ(fullok, ok) << where;
      // The records are shared by all the kinds below and are not reset between them, so each
      // comparison also covers what earlier rejections left behind.
      EXPECT_STREQ(fast.type, plain.type) << where;
      EXPECT_STREQ(full.type, plain.type) << where;
      EXPECT_EQ(fast.index, plain.index) << where;
      EXPECT_EQ(full.index, plain.index) << where;
      if (ok) {
        EXPECT_TRUE(fastvalue == converted || (fastvalue != fastvalue && converted != converted)) << where;
        EXPECT_TRUE(fullvalue == converted || (fullvalue != fullvalue && converted != converted)) << where;
      }
    };
    // No value in the list converts to -77, nor to 77 for the unsigned case, so a check that
    // accepts but forgets to store its result fails the comparison.
    long long fi = -77, ri = -77;
    int ok = (ombix_isinteger)(L, 1, "T", range, 0, &plain);
    agree("integer", ok, ombix_checkinteger(L, 1, "T", range, &fast, &fi),
          (ombix_checkinteger)(L, 1, "T", range, &full, &ri), fi, ri, (ombix_tointeger)(L, 1, range, 0));
    unsigned long long fu = 77, ru = 77;
    // The answer of the plain integer check is reused, since that one check serves signed and
    // unsigned ranges alike.
    agree("unsigned", ok, ombix_checkunsigned(L, 1, "T", range, &fast, &fu),
          (ombix_checkunsigned)(L, 1, "T", range, &full, &ru), fu, ru, (ombix_tounsigned)(L, 1, range, 0));
    lua_Number fn = -77, rn = -77;
    // The default flag is 0 throughout, because the checks that give a value take no default and
    // must refuse an absent argument.
    ok = (ombix_isnumber)(L, 1, 0, &plain);
    agree("number", ok, ombix_checknumber(L, 1, &fast, &fn), (ombix_checknumber)(L, 1, &full, &rn),
          fn, rn, (ombix_tonumber)(L, 1, 0));
    int fb = -77, rb = -77;
    ok = (ombix_isboolean)(L, 1, 0, &plain);
    agree("boolean", ok, ombix_checkboolean(L, 1, &fast, &fb), (ombix_checkboolean)(L, 1, &full, &rb),
          fb, rb, (ombix_toboolean)(L, 1, 0));
    // last: a number becomes a string in its slot, as the conversion makes it
    const char* fs = "?";
    const char* rs = "?";
    ok = (ombix_isstring)(L, 1, 0, &plain);
    // For strings the comparison is of pointers, not text: whichever call runs first leaves the
    // string in the slot, and the others must return that same string.
    agree("string", ok, ombix_checkstring(L, 1, &fast, &fs), (ombix_checkstring)(L, 1, &full, &rs),
          fs, rs, (ombix_tostring)(L, 1, 0));
  });
}

}  // namespace
