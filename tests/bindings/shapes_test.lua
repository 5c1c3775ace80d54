-- The C++ library shapes through its binding: overloads, defaults, reference
-- out-parameters, heap arrays, enumerations in a namespace, typedefs, objects
-- returned by value and their collectors, and deleting an object Lua owns.

local checked = SHAPES_CHECKED == 1

local function failure (f, ...)
  local ok, msg = pcall(f, ...)
  assert(not ok, "call succeeded")
  return msg
end

local function eq (got, want, what)
  if got ~= want then
    error(string.format("%s: got [%s], want [%s]", what or "value", tostring(got), tostring(want)), 2)
  end
end

eq(SHAPES_MAX, 64)
eq(PLAIN, 0)
eq(fancy, 1)
eq(geo.MM, 0)
eq(geo.metre, 2)

-- overloads and defaults
eq(count("abcd"), 4, "string overload")
eq(count(2, 3), 5, "two-number overload")
eq(power(3), 9, "default exponent")
eq(power(2, 10), 1024)
eq(both(true), true, "default second flag")
eq(both(true, false), false)
eq(label(false), "off")
eq(label(true), "on")
eq(label(nil), "off", "nil is false")
eq(nargs(), 0, "the state takes no argument")
eq(nargs(5), 6)
eq(next_id(41), 42, "typedef of long is a number")
eq(geo.convert(25, geo.CM, geo.MM), 250, "enumerations of a namespace")
eq(geo.convert(1500, geo.MM, geo.metre), 1.5)

-- basic values by reference come back as extra results
local ip, fp = split(3.25, 0, 0)
eq(ip, 3)
eq(fp, 0.25)

-- heap arrays: read, and written back when not const
eq(mean(4, { 1, 2, 3, 6 }), 3)
local v = { 2, -8, 4 }
normalize(3, v)
assert(v[1] == 0.25 and v[2] == -1 and v[3] == 0.5, "normalize writes back")

-- objects returned by value belong to Lua and are deleted by their collector
local base = tallies_alive()
do
  local a, b = make_tally(2), make_tally(3)
  eq(read_tally(merge(a, b)), 5)
  eq(ombix.type(a), "Tally")
  eq(tallies_alive(), base + 3, "three copies alive")
end
collectgarbage("collect")
eq(tallies_alive(), base, "copies deleted on collection")
local shared = shared_tally()
eq(read_tally(shared), 7)
eq(ombix.releaseownership(shared), false, "a returned pointer is not owned")

-- an owned object deleted from Lua is not released again when collected
local before = counters_alive()
local c = make_counter(3)
eq(c:bump(), 4)
eq(counters_alive(), before + 1)
c:delete()
eq(counters_alive(), before, "deleted once")
if checked then
  eq(failure(c.bump, c), "invalid 'self' in function 'bump'")
end
c = nil
collectgarbage("collect")
eq(counters_alive(), before, "not deleted again")
local made = Counter:new(1)
eq(made:bump(), 2)
eq(ombix.releaseownership(made), false, "a constructed object is not owned")
made:delete()
eq(counters_alive(), before)

if checked then
  -- every overload's signature and failure
  eq(failure(count, {}), "error in function 'count'.\n" ..
     "     int count(const char* s): argument #1 is 'table'; 'string' expected.\n" ..
     "     int count(int a, int b): argument #1 is 'table'; 'number' expected.\n")
  eq(failure(power, "x"), "error in function 'power'.\n     argument #1 is 'string'; 'number' expected.\n")
  eq(failure(label, 1), "error in function 'label'.\n     argument #1 is 'number'; 'boolean' expected.\n")
  eq(failure(read_tally, 3), "error in function 'read_tally'.\n     argument #1 is 'number'; 'const Tally' expected.\n")
end

-- Objects copied or reached by reference must be there: nil is refused, not read.
if checked then
  eq(failure(read_tally, nil), "error in function 'read_tally'.\n     argument #1 is 'nil'; 'const Tally' expected.\n")
  eq(failure(merge, make_tally(1), nil), "error in function 'merge'.\n     argument #2 is 'nil'; 'const Tally' expected.\n")
end

-- A failed element check frees the heap arrays already made (the sanitizer build
-- reports a leak otherwise), then reports as usual.
if checked then
  for _ = 1, 3 do
    eq(failure(normalize, 3, { 1, 2, "x" }),
       "error in function 'normalize'.\n     argument #2 is array of 'table'; array of 'number' expected.\n")
  end
end
