// A binding in the shape of generated code, built as C and as C++, run against the runtime.
#include <string>

#include "lua_fixture.h"

// Drives two builds of one small binding through the same Lua snippets and expects the same
// answers from both. For a row of kBindings the test calls the opener on the fixture's state,
// points the global m at the module by name, then compares values through eval and error texts
// through run. Both modules live in one Lua state, so a global such as loaded carries over from
// one pass to the next, while counter must start at 0 in both.
OMBIX_API int ombix_minibind_open (lua_State* ombix_S);
OMBIX_API int ombix_minibindcxx_open (lua_State* ombix_S);

namespace {

struct Binding {
  const char* language;
  int (*open)(lua_State*);
  const char* module;
};

const Binding kBindings[] = {
    {"C", ombix_minibind_open, "minic"},
    {"C++", ombix_minibindcxx_open, "minicxx"},
};

TEST_F(LuaTest, bindings_built_as_c_and_cxx_work_alike) {
  for (const Binding& b : kBindings) {
    // The opener is called as a plain C function, so its 1 is just a return value and the stack
    // must still be empty afterwards.
    ASSERT_EQ(b.open(L), 1) << b.language;
    ASSERT_EQ(lua_gettop(L), 0) << b.language;
    ASSERT_EQ(run(std::string("m = ") + b.module), "");
    struct Case {
      const char* code;
      const char* result;
    };
    // The order matters for counter, which is read as 0 before a later case sets it to 5. In Lua
    // 5.1 the length operator and ipairs ignore metamethods on tables, hence the version tests in
    // the slots cases.
    const Case cases[] = {
        {"select('#', m.sum(1, 2))", "2"},
        {"m.sum(1, 2) == 3", "true"},
        {"select(2, m.sum(1, 2))", "true"},
        {"m.sum(15) == 25", "true"},
        {"m.makepair(1.5, 2).a", "1.5"},
        {"(function() local p = m.makepair(1, 2) p.a = '4' return p.a == 4 end)()", "true"},
        {"ombix.type(m.makepair(1, 2))", "Pair"},
        {"ombix.type(m.Pair)", "class Pair"},
        {"m.pass('x')", "x"},
        {"m.counter", "0"},
        {"(function() m.counter = 5; return m.counter end)()", "5"},
        {"m.slots[2]", "2"},
        {"#m.slots == 3 or _VERSION == 'Lua 5.1'", "true"},
        {"(function() local n = 0 for _ in ipairs(m.slots) do n = n + 1 end return n end)() == "
         "(_VERSION == 'Lua 5.1' and 0 or 3)", "true"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.code), c.result) << b.language << ": " << c.code;
    // 2^31 is one more than a 32-bit int can hold, so it passes as a number but fails as an int.
    // The two __gc cases empty the box by hand and then expect the accessors to refuse it.
    const Case errors[] = {
        {"m.sum('x')",
         "test:1: error in function 'sum'.\n     argument #1 is 'string'; 'number' expected.\n"},
        {"m.sum(1, 2, 3)",
         "test:1: error in function 'sum'.\n     argument #3 is 'number'; '[no object]' expected.\n"},
        {"m.pass()",
         "test:1: error in function 'pass'.\n     argument #1 is '[no object]'; 'value' expected.\n"},
        // accessors run under the module and class events: no Lua position
        {"m.counter = {}",
         "invalid type in variable assignment.\n     value is 'table'; 'number' expected.\n"},
        {"m.counter = 2^31",
         "invalid type in variable assignment.\n     value is 'number'; 'int' expected.\n"},
        {"return m.Pair.a", "invalid 'self' in accessing variable 'a'"},
        {"m.makepair(1, 2).a = 'x'",
         "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n"},
        {"local p = m.makepair(1, 2) getmetatable(p).__gc(p) return p.a",
         "invalid 'self' in accessing variable 'a'"},
        {"local p = m.makepair(1, 2) getmetatable(p).__gc(p) p.a = 1",
         "invalid 'self' in accessing variable 'a'"},
        {"return m.slots[4]", "test:1: array indexing out of range."},
        {"m.slots[1] = 0", "test:1: value of const array cannot be changed"},
    };
    for (const Case& c : errors) EXPECT_EQ(run(c.code), c.result) << b.language << ": " << c.code;
  }
  // The embedded chunk adds one to a missing or existing count: nil becomes 1 in the first pass,
  // and 1 becomes 2 in the second.
  EXPECT_EQ(eval("loaded"), "2") << "each binding ran its embedded code once";
  ASSERT_EQ(run("for i = 1, 20 do m.makepair(i, i) end m = nil minic = nil minicxx = nil"), "");
  lua_gc(L, LUA_GCCOLLECT, 0);
}

}  // namespace
