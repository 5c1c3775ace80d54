-- Variables and arrays from Lua, in every build: C and C++, checked and release.

local fails = dofile("../support/fixture.lua").fails

local r = data.record

-- char arrays: the setter cuts what does not fit and always terminates
data.record_fill_name(string.byte("x"))
r.name = "a name much longer than eight bytes"
assert(r.name == "a name " and data.record_namelen() == 7)
r.name = "ok"
assert(r.name == "ok" and data.record_namelen() == 2)
r.name = nil
assert(r.name == "" and data.record_namelen() == 0, "nil stores the empty text")
r.name = 42
assert(r.name == "42", "a number is stored as its text")
r.tag = "label"
assert(r.tag == "lab", "an unsigned char array is a string too")
data.motto = "seize the day"
assert(data.motto == "seize" and data.motto_len() == 5)
data.motto = nil
assert(data.motto == "" and data.motto_len() == 0)

-- objects held by value: assigning copies, and nil or a non-object is refused
local p = r.origin
p.x, p.y = 1, 2
r.corners[1] = p
assert(data.corner_x(0) == 1 and not rawequal(r.corners[1], p), "the element is a copy")
r.origin = r.corners[1]
fails("value is 'nil'; 'Point' expected", function () r.origin = nil end)
fails("value is 'nil'; 'Point' expected", function () r.corners[2] = nil end)
fails("value is 'number'; 'Point' expected", function () r.corners[2] = 5 end)
fails("invalid type in array assignment.", function () r.corners[1] = false end)

-- pointers: stored as given, nil stores NULL
r.link = r.corners[1]
assert(data.record_linkx() == 1 and rawequal(r.link, r.corners[1]))
r.link = nil
assert(r.link == nil and data.record_linkx() == -1)

-- numbers: arrays indexed from 1, the index truncated toward zero
assert(data.table[1] == 10 and data.table[4] == 40)
assert(data.table[2.7] == 20 and data.table["3"] == 30)
data.table[4] = 44.9
assert(data.table[4] == 44)
r.flags = 7
assert(r.flags == 7)
r.scores[3] = -2
assert(r.scores[3] == -2)

-- integral members are Lua integers from Lua 5.3 on; a number an int cannot hold
-- is refused in a checked build and clamped in a release build
if math.type then
  assert(math.type(data.table[1]) == "integer" and math.type(r.flags) == "integer")
  assert(math.type(data.ratio) == "float", "a double stays a float")
end
if CHECKED == 1 then
  fails("value is 'number'; 'int' expected", function () data.table[1] = 1e20 end)
  fails("value is 'number'; 'int' expected", function () r.scores[1] = 0/0 end)
  fails("value is 'number'; 'unsigned int' expected", function () r.flags = -1 end)
  fails("invalid type in array assignment.\n     value is 'string'; 'number' expected.",
        function () data.table[2] = "x" end)
else
  data.table[1] = 1e20
  assert(data.table[1] == 2147483647)
  r.flags = -1
  assert(r.flags == 0)
end
data.table[1] = 10
r.flags = 7

-- # and ipairs of a bound array, a member array too: from Lua 5.2 on # is its
-- dimension and ipairs visits its elements and stops at its end, in every
-- build; 5.1 and LuaJIT take its table as it is, which holds no element (# is
-- 0, ipairs sees nothing).
local events = _VERSION ~= "Lua 5.1"
for _, a in ipairs { { data.table, 4 }, { r.scores, 3 } } do
  local array, dim = a[1], a[2]
  local seen = {}
  for i, v in ipairs(array) do seen[i] = v end
  if events then
    assert(#array == dim and #seen == dim)
    for i = 1, dim do assert(seen[i] == array[i]) end
  else
    assert(#array == 0 and next(seen) == nil)
  end
end
assert(data.table[4] == 44)

-- constants: no setter; a const array refuses every element assignment
assert(data.ratio == 0.5 and data.primes[3] == 5)
fails("value of const array cannot be changed", function () data.primes[1] = 4 end)

-- a read outside the elements is an error in every build; the other checks exist
-- only in checked builds
fails("array indexing out of range.", function () return data.table[0] end)
fails("array indexing out of range.", function () return data.table[5] end)
fails("array indexing out of range.", function () return r.scores[4] end)
if CHECKED == 1 then
  fails("array indexing out of range.", function () return data.table[0.5] end)
  fails("array indexing out of range.", function () data.table[5] = 1 end)
  fails("invalid type in array indexing.\n     value is 'string'; 'number' expected.",
        function () return r.scores.first end)
  fails("invalid type in variable assignment.\n     value is 'table'; 'string' expected.",
        function () r.name = {} end)
  fails("value is 'string'; 'number' expected", function () r.flags = "many" end)
  -- a member array's accessors are the array table's own events: called by
  -- hand with anything but an object's proxy they report, never read
  local get = getmetatable(r.scores).__index
  local set = getmetatable(r.scores).__newindex
  for _, junk in ipairs { 5, "s", {}, getmetatable(r.scores) } do
    fails("invalid 'self' in accessing array 'scores'", function () return get(junk, 1) end)
    fails("invalid 'self' in accessing array 'scores'", function () set(junk, 1, 2) end)
  end
else
  -- release builds still never copy through a null pointer
  r.name = {}
  assert(r.name == "")
end
