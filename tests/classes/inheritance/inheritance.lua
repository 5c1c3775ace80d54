-- Every public base counts, with the object's address converted as C++ does:
-- the values and addresses that C++ gives are compared with what Lua gets.

local fails = dofile("../support/fixture.lua").fails

local c, e, d, q = C:new(), E:new(), D:new(), Q:new()

-- methods of the second base reach its part (virtual and not), through one
-- class or two
assert(c:getb() == cxx_getb(c) and c:getb() == 202)
assert(c:geta() == cxx_geta(c) and c:geta() == 101)
assert(c:bonly() == 20 and c:bself() == cxx_asb(c) and c:aself() ~= c:bself())
assert(e:getb() == cxx_getb(e) and e:getb() == 502 and e:bself() == cxx_asb(e))

-- its members and member arrays, read and written
assert(c.b == 2 and c.a == 1 and c.c == 3)
c.b = 5
assert(c:bonly() == 50 and c:getb() == 205)
assert(c.bvals[2] == 22)
c.bvals[1] = 31
assert(c.bvals[1] == 31 and e.bvals[1] == 21)

-- objects of C are B objects for checks and arguments, converted
assert(takes_b(c) == 1000 + cxx_getb(c))
assert(takes_b(e) == 1502)

-- a class without virtual functions under one with them: its part starts after
-- the other's vtable pointer
assert(q:pself() == cxx_asp(q) and q:getp() == 7 and q.p == 7 and q:getq() == 8)
q.p = 9
assert(takes_p(q) == 1009)

-- a pointer to a constant base object is a member Lua can assign
local h = Holder:new()
h.bp = c
assert(cxx_held(h) == cxx_asb(c) and h.bp:getb() == 205)
h.bp = nil
assert(cxx_held(h) == 0)

-- The accessors in ".get" and ".set" are Lua's to call, copy or replace: called
-- directly they reach the object as the events do, and one put under another
-- name or class reads the member of its own class, of the object's part.
local getb, setb = rawget(B, ".get").b, rawget(B, ".set").b
setb(c, 6)
assert(getb(c) == 6 and c.b == 6 and c:bonly() == 60)
local cget = rawget(C, ".get")
rawset(cget, "alias", getb)
assert(c.alias == 6 and e.alias == e.b)
rawset(cget, "alias", nil)
if CHECKED == 1 then
  fails("value is 'string'; 'number' expected", function () setb(c, "x") end)
  fails("value is '[no object]'; 'number' expected", function () setb(c) end)
  local qget = rawget(Q, ".get")
  rawset(qget, "q", rawget(A, ".get").a)
  fails("invalid 'self' in accessing variable 'a'", function () return q.q end)
  rawset(qget, "q", nil)
end
setb(c, 5)
assert(c.b == 5 and c:getb() == 205)

-- a private base is no base
assert(d.bonly == nil and d:geta() == 1)
if CHECKED == 1 then
  fails("argument #1 is 'D'; 'const B' expected", function () return takes_b(d) end)
  -- a member accessor or method called with another class's object reaches no object
  local getb = rawget(B, ".get").b
  local other = A:new()
  fails("invalid 'self' in accessing variable 'b'", function () return getb(other) end)
  other:delete()
  fails("argument #1 is 'Q'; 'const B' expected", function () return B.getb(q) end)
end

-- casts: to a base, its part (another object, equal to the whole); back, the
-- object again
local asb = ombix.cast(c, "B")
assert(not rawequal(asb, c) and asb:bself() == cxx_asb(c) and asb:getb() == 205)
assert(rawequal(ombix.cast(asb, "C"), c) and ombix.type(c) == "C")
assert(asb == c and c == asb, "a base part equals its object")
assert(rawequal(ombix.cast(c, "A"), c), "the first base's part is at the object's address")
local a = A:new()
assert(ombix.cast(a, "B") == nil, "a sibling base: no way known")
assert(ombix.type(ombix.cast(a, "Holder")) == "Holder", "an unrelated type: the address read as it")
assert(rawequal(ombix.cast(ombix.cast(q, "P"), "Q"), q))
assert(rawequal(c:me(), c))

for _, o in ipairs { a, c, e, d, q, h } do o:delete() end
