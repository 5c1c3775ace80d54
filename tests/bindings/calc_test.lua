-- The C library calc through its binding: results, overload choice, defaults,
-- out-parameters, arrays, enumerations, typedefs, objects returned by value and
-- their collection, Lua values as parameters, and the texts of failed calls.

local checked = CALC_CHECKED == 1

-- The message of a call that must fail.
local function failure (f, ...)
  local ok, msg = pcall(f, ...)
  assert(not ok, "call succeeded")
  return msg
end

local function argerror (fname, n, got, want)
  return "error in function '" .. fname .. "'.\n     argument #" .. n .. " is '" .. got ..
         "'; '" .. want .. "' expected.\n"
end

local function eq (got, want, what)
  if got ~= want then
    error(string.format("%s: got [%s], want [%s]", what or "value", tostring(got), tostring(want)), 2)
  end
end

-- constants
eq(CALC_VERSION, 3)
eq(limit, 30)
eq(RED, 0)
eq(GREEN, 5)
eq(blue, 6)
eq(BLUE, nil, "renamed enumerator")
eq(OFF, 0)
eq(ON, 1)
eq(SMALL, 1)
eq(LARGE, 100)

-- overload choice: the overload the arguments fit exactly, else the last
-- declared that accepts them
eq(add(1.5, 2.25), 3.75, "double overload")
eq(add(1), 3, "int overload with its default")
eq(add("2", 3), 5, "numeric string")
eq(describe("abc"), "string abc")
eq(describe(7), "number 7", "a number picks the int overload, not the string one")
eq(describe("7"), "string 7", "a numeric string picks the string overload")
eq(describe(make_point(3, 4)), "point 5")
eq(tag(5, origin()), "5", "a number passes the string check of the last overload tried")
eq(mark(5, origin()), "5", "and of the first")

-- out-parameters come back as extra results; a default makes them optional
local q, r = divmod(17, 5)
eq(q, 3)
eq(r, 2)
eq(select("#", divmod(17, 5, 0, 0)), 2, "results of divmod")

-- arrays: fixed and variable dimension, written back unless const
eq(sum(3, { 1, 2, 3.5 }), 6.5)
local v = { 1, 2, 3 }
scale3(v, 2)
assert(v[1] == 2 and v[2] == 4 and v[3] == 6, "scale3 writes back")
local seq = {}
iota(3, seq, 10)
eq(table.concat(seq, ","), "10,11,12", "iota fills a table from nothing")
eq(count_true({ true, false, true, true }), 3)
local const = { 4, 5 }
eq(sum(2, const), 9)
eq(const[1] + const[2], 9, "a const array is not written back")

-- enumerations and typedefs are numbers
eq(color_name(GREEN), "green")
eq(color_name(blue), "blue")
eq(flip(ON), OFF)
eq(twice(21), 42)
eq(is_even(4), true)
eq(is_even(3), false)
eq(greet("Lua"), "hello, Lua")

-- integral C values: Lua integers from Lua 5.3 on (math.type), floats before; a
-- float for an integral parameter truncates toward zero; a double stays a float
local integers = math.type ~= nil
local q7, r7 = divmod(7.9, 2)
eq(q7, 3, "7.9 truncates to 7")
eq(r7, 1)
eq(twice(2.5), 4)
eq(low_byte(0x1234), 0x34)
eq(negate_short(-32767), 32767)
eq(next_char(string.byte("a")), string.byte("b"), "a char is a number")
eq(length("four"), 4)
eq(ull_half(2^63), 2^62)
if integers then
  for _, v in ipairs { add(1), select(1, divmod(7, 2)), twice(21), length("x"), RED, LARGE,
                       CALC_VERSION, next_char(65), low_byte(1), ull_half(10), flip(ON) } do
    eq(math.type(v), "integer", "an integral result")
  end
  eq(tostring(add(1)), "3", "the int overload")
  -- integers fit the int overload exactly, floats the double one
  eq(tostring(add(1, 2)), "3", "the int overload, for integers")
  eq(tostring(add(1.0, 2.0)), "3.0", "the double overload, for floats")
  eq(math.type(add(1.5, 2.25)), "float", "a double result")
  eq(math.type(sum(1, { 2 })), "float")
  -- 64 bits travel whole: 2^53 + 1 is no double
  eq(add_ll(9007199254740992, 1), 9007199254740993)
  eq(add_ll(math.maxinteger, 0), math.maxinteger)
  eq(add_ll(math.mininteger, 0), math.mininteger)
  -- above the largest Lua integer an unsigned value is the nearest float
  eq(math.type(ull_max()), "float")
  eq(ull_max(), 2^64)
  eq(tostring(ull_half(math.maxinteger)), "4611686018427387903")
  local t = {}
  iota(3, t, 1)
  eq(math.type(t[1]), "integer", "an int array is written back as integers")
else
  eq(add_ll(9007199254740992, 1), 2^53, "a double rounds 2^53 + 1")
  eq(ull_max(), 2^64)
end

-- numbers an integral type cannot hold: refused in a checked build, the nearest
-- bound (0 for NaN) in a release build
if checked then
  eq(failure(divmod, 1e20, 2), argerror("divmod", 1, "number", "int"))
  eq(failure(divmod, 1, -1e20), argerror("divmod", 2, "number", "int"))
  eq(failure(divmod, 0/0, 2), argerror("divmod", 1, "number", "int"))
  eq(failure(divmod, 1/0, 2), argerror("divmod", 1, "number", "int"))
  eq(failure(twice, -1), argerror("twice", 1, "number", "uint"))
  eq(failure(low_byte, 2^32), argerror("low_byte", 1, "number", "unsigned int"))
  eq(failure(negate_short, 32768), argerror("negate_short", 1, "number", "short"))
  eq(failure(ull_half, -1), argerror("ull_half", 1, "number", "unsigned long long"))
  eq(failure(add_ll, 2^63, 0), argerror("add_ll", 1, "number", "long long"))
  -- an enumeration holds the values of the bits its constants take: 0 to 7 here
  eq(color_name(7), "?")
  eq(failure(color_name, 8), argerror("color_name", 1, "number", "Color"))
  eq(failure(color_name, -1), argerror("color_name", 1, "number", "Color"))
  eq(failure(flip, 2), argerror("flip", 1, "number", "Switch"))
else
  eq(divmod(1e20, 2147483647), 1, "INT_MAX / INT_MAX")
  eq(divmod(-1e20, -2147483648), 1)
  eq(divmod(0/0, 5), 0)
  eq(twice(-1), 0)
  eq(low_byte(2^40), 0xff)
  eq(negate_short(1e9), -32767)
  eq(color_name(100), "?")
  eq(flip(5), OFF, "5 is ON, the largest Switch")
end

-- objects returned by value are owned by Lua; pointers are not
local p = make_point(3, 4)
eq(norm(p), 5)
local m = midpoint(p, make_point(1, 2))
eq(norm(m), math.sqrt(4 + 9), "midpoint")
move(m, 1, 1)
eq(norm(m), 5, "moved in place")
local o = origin()
eq(o, origin(), "one box per address")
eq(ombix.releaseownership(o), false, "a returned pointer is not owned")
eq(ombix.type(p), "Point")

-- returned values are released when Lua collects them (the sanitizer build checks
-- that each heap copy is freed once)
local boxes = setmetatable({}, { __mode = "v" })
for i = 1, 50 do
  boxes[i] = make_point(i, i)
end
collectgarbage("collect")
eq(next(boxes), nil, "collected boxes")

-- the Lua state and Lua values as parameters
eq(top_plus(5), 6, "the state takes no argument")
eq(type_of({}), "table")
eq(type_of(nil), "nil")
eq(apply(function (x) return x * x end, 3), 9)
local t = {}
eq(first_of(nil, "x"), "x")
eq(first_of(t, 1), t)

if checked then
  -- an overloaded name lists each overload with its failure, in declaration order
  eq(failure(add, "x"), "error in function 'add'.\n" ..
     "     int add_int(int a, int b): argument #1 is 'string'; 'number' expected.\n" ..
     "     double add_double(double a, double b): argument #1 is 'string'; 'number' expected.\n")
  eq(failure(add, 1, 2, 3), "error in function 'add'.\n" ..
     "     int add_int(int a, int b): argument #3 is 'number'; '[no object]' expected.\n" ..
     "     double add_double(double a, double b): argument #3 is 'number'; '[no object]' expected.\n")
  eq(failure(describe, {}), "error in function 'describe'.\n" ..
     "     const char* describe_number(int n): argument #1 is 'table'; 'number' expected.\n" ..
     "     const char* describe_string(const char* s): argument #1 is 'table'; 'string' expected.\n" ..
     "     const char* describe_point(const Point* p): argument #1 is 'table'; 'const Point' expected.\n")
  -- a number that passed a string check is still a number to the overloads
  -- tried after it, and in their messages
  eq(failure(tag, 5, {}), "error in function 'tag'.\n" ..
     "     const char* tag_text(const char* s, const Point* p): argument #2 is 'table'; 'const Point' expected.\n" ..
     "     const char* tag_point(const Point* p, int n): argument #1 is 'number'; 'const Point' expected.\n")
  eq(failure(mark, 5, {}), "error in function 'mark'.\n" ..
     "     const char* mark_point(const Point* p, int n): argument #1 is 'number'; 'const Point' expected.\n" ..
     "     const char* mark_text(const char* s, const Point* p): argument #2 is 'table'; 'const Point' expected.\n")
  eq(failure(scale3, { 1, "x", 3 }, 2),
     "error in function 'scale3'.\n     argument #1 is array of 'table'; array of 'number' expected.\n")
  eq(failure(norm, 1), argerror("norm", 1, "number", "const Point"))
  eq(failure(type_of), argerror("type_of", 1, "[no object]", "value"))
  eq(failure(apply, 3, 3), argerror("apply", 1, "number", "function"))
  eq(failure(top_plus, 5, nil), argerror("top_plus", 2, "nil", "[no object]"))
else
  -- the first overload converts without checking; the later ones still check
  eq(add(1, 2, 3), 3, "unchecked first overload")
  eq(describe({}), "number 0", "the chain ends at the unchecked first overload")
end
