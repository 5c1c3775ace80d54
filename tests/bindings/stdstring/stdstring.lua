-- std::string as a Lua string both ways, embedded zeros kept: parameters by
-- value and by const reference, results by value and by reference, in-out
-- parameters by reference and by pointer, defaults, members, member arrays
-- and variables.

local eq = require("expect").eq

local zeros = "a\0b\0\0c"
eq(echo(zeros), zeros, "embedded zeros, both ways")
eq(#echo(zeros), 6)
eq(last(), zeros, "a reference result")
eq(length(zeros), 6, "by value")
eq(echo(""), "")
eq(echo(12), "12", "a number is a string, as for const char*")
eq(select("#", echo("x")), 1, "a const reference is not handed back")

eq(greet(), "hello world", "default")
eq(greet("you"), "hello you")

-- the callee's changes come back as one more result
eq(append("ab\0", "c\0d"), "ab\0c\0d", "reference")
eq(fill("old", 3), "***", "pointer")

-- overloads: a string fits the std::string overload exactly, a number the int one
eq(describe("x"), "string x")
eq(describe(7), "int 7")
eq(describe("y", 2), "chars y 2")

-- members, arrays of them and variables
local p = Person:new()
assert(ombix.takeownership(p), "Lua deletes it")
eq(p.name, "anon")
p.name = "x\0y"
eq(p.name, "x\0y")
eq(p:get(), "x\0y")
p:set("z")
eq(p.name, "z")
p.tags[1] = "t\0u"
p.tags[2] = 5
eq(p.tags[1], "t\0u")
eq(p.tags[2], "5")
eq(m.motto, "carpe diem")
m.motto = "seize\0the day"
eq(m.motto, "seize\0the day")

-- nil is no std::string (a null const char* has no std::string form)
if CHECKED == 1 then
  local ok, msg = pcall(echo, nil)
  assert(not ok and string.find(msg, "argument #1 is 'nil'; 'string' expected.", 1, true), msg)
  ok, msg = pcall(function () p.name = nil end)
  assert(not ok and string.find(msg, "value is 'nil'; 'string' expected.", 1, true), msg)
end
