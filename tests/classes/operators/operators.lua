-- Operators, comparisons and construction as a C++ user expects them.

local fixture = dofile("../support/fixture.lua")
local fails = fixture.fails

local function live ()
  return fixture.live(Vec)
end

local base = live()
local a, b = Vec(1, 2), Vec(3, 5)

-- Class(...) makes an object that Lua owns and collects
assert(ombix.type(a) == "Vec" and a.x == 1 and live() == base + 2)
do
  local tmp = Vec(9, 9)
  assert(live() == base + 3)
end
assert(live() == base + 2, "collected")
Vec:hold(Vec:new(7, 7))
assert(live() == base + 3, "Class:new is C's: not collected")
Vec:drop()
assert(live() == base + 2)

-- arithmetic: members, free operators, a number on the left, unary minus
local c = a + b
assert(c.x == 4 and c.y == 7)
assert((b - a).x == 2 and (a * 2).y == 4 and (2 * a).y == 4 and (2 * a + b).x == 5)
assert((-a).x == -1 and (-a).y == -2)
assert((Vec(7, 8) % 3).x == 1)
fails("Attempt to perform operation on an invalid operand", function () return a / 2 end)

-- an object called: its operator(), const or not
assert(a(0) == 1 and a(1) == 2)

-- tostring through operator<<, or a tostring() method; # through size()
assert(tostring(a) == "(1, 2)" and tostring(c) == "(4, 7)")
local bits = Bits(10)
assert(tostring(bits) == "bits 10" and #bits == 4 and bits:size() == 4)
assert(string.find(tostring(Named(1, 1)), "^%(1, 1%)"), "a base's operator<<")

-- bitwise operators from Lua 5.3 on (C++'s ^ is exclusive or: Lua's ~)
if _VERSION == "Lua 5.3" or _VERSION == "Lua 5.4" then
  local bxor = load("local p, q = ... return p ~ q, p & 3, p << 2, ~p")
  local x, y, z, n = bxor(Bits(12), Bits(10))
  assert(x.v == 6 and y.v == 0 and z.v == 48 and n.v == 4294967283)
end

-- == and < as C++ compares: a const object and a plain one of equal value, a
-- derived object and a base one, on every Lua
local t = a:twin()
assert(ombix.type(t) == "const Vec" and t == a and a == t and t ~= b)
local n = Named(1, 2)
assert(n == a and a == n and n ~= b and a < b and n < b and not (b < n))
assert(Vec(3, 5) == b)
assert(bits ~= a, "objects of unrelated classes are never equal")
fails("attempt to compare two userdata values", function () return bits < a end)

a, b, c, t, n, bits = nil
assert(live() == base)
-- Class(...) gives Lua the ownership that takeownership gives a C object
local again = Vec:new(0, 0)
assert(ombix.takeownership(again) == true and live() == base + 1)
again = nil
assert(live() == base)
