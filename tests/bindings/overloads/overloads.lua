-- Overload choice from Lua, in every build: an overload that the arguments fit
-- exactly (by Lua type, an object by its very type) wins over one that takes
-- them only by conversion; without one, the chain decides as before, from the
-- last declared overload back to the first.

local checked = CHECKED == 1

local X = require "expect"
local eq, failure = X.eq, X.failure

-- a number picks the int overload, though the string one, declared last, takes
-- numbers too; a numeric string picks the string overload, though the int one
-- takes it too
eq(show(7), "int 7", "number")
eq(show("12"), "text 12", "numeric string")
eq(show(make_point(1, 2)), "point")
-- nil fits nothing exactly: the chain runs the last overload that takes it
eq(show(nil), "text NULL", "nil through the chain")

-- a whole number fits an int exactly, a fraction or a number out of the int's
-- range only a double; a whole number fits both, and the overload with more
-- integral parameters wins, as in C++, whichever is declared last
eq(num(2.5), "double 2.5", "fraction")
eq(num(2), "int 2", "whole number")
eq(mix(2), "int", "whole number, the double overload declared last")
eq(mix(2.5), "double")
eq(fid(1, 2), "ii")
eq(fid(1.5, 2.5), "dd")
eq(fid(1, 2.5), "id")
eq(fid(1.5, 2), "di")
-- from Lua 5.3 on, an integer and a float tell themselves apart
if math.type then
  eq(mix(2.0), "double", "a float")
  eq(fid(1, 2.0), "id")
end
eq(num(2^40), "double 1.09951e+12", "out of the int's range")
eq(num("3"), "int 3", "a numeric string goes through the chain")

-- an absent argument fits a parameter with a default
eq(pair(1), "ints 1 5")
eq(pair(1, 2), "ints 1 2")
eq(pair("x"), "text x")

-- objects fit by their very type, a const one a const parameter; a Lua value
-- parameter (declared last) takes anything, but only by conversion
eq(shape(make_point(3, 0)), "point 3", "object")
eq(shape(const_point()), "point 1", "const object")
eq(shape(make_label(4)), "label 4", "other type")
eq(shape(5), "any")
eq(shape({}), "any")

-- a failed call lists every overload, in declaration order, with its failure
if checked then
  eq(failure(show, {}), "error in function 'show'.\n" ..
     "     const char* show_int(int n): argument #1 is 'table'; 'number' expected.\n" ..
     "     const char* show_point(Point* p): argument #1 is 'table'; 'Point' expected.\n" ..
     "     const char* show_text(const char* s): argument #1 is 'table'; 'string' expected.\n")
  eq(failure(pair, 1, 2, 3), "error in function 'pair'.\n" ..
     "     const char* pair_ints(int a, int b): argument #3 is 'number'; '[no object]' expected.\n" ..
     "     const char* pair_text(const char* s): argument #2 is 'number'; '[no object]' expected.\n")
  eq(failure(num, true), "error in function 'num'.\n" ..
     "     const char* num_double(double d): argument #1 is 'boolean'; 'number' expected.\n" ..
     "     const char* num_int(int n): argument #1 is 'boolean'; 'number' expected.\n")
end
