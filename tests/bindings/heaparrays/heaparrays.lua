-- Array parameters whose size is another parameter: the size and the elements
-- are checked before the array is made, it is held where no error strands it
-- (the sanitizer build reports any leak), and the copies of objects in a C++
-- build are all destroyed.

local checked = CHECKED == 1

local X = require "expect"
local eq, failure = X.eq, X.failure

eq(sum(3, { 1, 2, 3.5 }), 6.5)
eq(sum(0, {}), 0, "an empty array")
local t = { 1, 2 }
scale(2, t, 3)
assert(t[1] == 3 and t[2] == 6, "written back")
eq(count_set(3, { "a", nil, "c" }), 2, "nil strings are NULL")
eq(count_set(2, {}), 0)
eq(total(2, { make_item(3), make_item(4) }), 7)
eq(items_alive(), 0, "the copies are destroyed after the call")

local function sizeerror (fname, n, what)
  return "error in function '" .. fname .. "'.\n     argument #" .. n .. " is 'table'; '" .. what .. "' expected.\n"
end

if checked then
  -- a size out of range never reaches the allocation
  eq(failure(sum, -1, {}), sizeerror("sum", 2, "array of a size from 0 up"))
  eq(failure(sum, 2^31 - 1, { 1 }), sizeerror("sum", 2, "array of at most 16777216 elements"))
  eq(failure(count_set, 16777217, {}), sizeerror("count_set", 2, "array of at most 16777216 elements"))
  eq(count_set(16, {}), 0, "a size within range, the elements absent")
  -- elements that must be present are checked before the array is made
  eq(failure(sum, 1000000, { 1, 2 }),
     "error in function 'sum'.\n     argument #2 is array of 'table'; array of 'number' expected.\n")
  eq(failure(total, 2, { make_item(1) }),
     "error in function 'total'.\n     argument #2 is array of 'table'; array of 'Item' expected.\n")
else
  -- unchecked, a size out of range is still refused before anything is made
  assert(string.find(failure(sum, -1, {}), "array size out of range", 1, true))
  assert(string.find(failure(count_set, 2^31 - 1, {}), "array size out of range", 1, true))
end

-- A table whose elements are read through __index, raising at the read number
-- at: the checks read each element once and the fill again, so a late read
-- raises while the array exists. Nothing leaks, call after call.
local function raising (value, at)
  local reads = 0
  return setmetatable({}, { __index = function (_, k)
    reads = reads + 1
    if reads == at then
      error("element " .. k .. " unreadable")
    end
    return value(k)
  end })
end
local n = 4
local late = checked and n + 2 or 2
for _ = 1, 100 do
  assert(string.find(failure(sum, n, raising(function (k) return k end, late)), "element 2 unreadable", 1, true))
  assert(string.find(failure(total, n, raising(make_item, late)), "element 2 unreadable", 1, true))
end
eq(sum(n, raising(function (k) return k end, 0)), 10)
collectgarbage("collect")
eq(items_alive(), 0, "the copies made before the error are destroyed when Lua collects their array")
