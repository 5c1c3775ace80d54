-- The README's tutorial script, with its printed results as assertions.
local c = new(5)
assert(add(c) == 6)
assert(add(c, 10) == 16)
assert(COUNTER_MAX == 100)
assert(add(new()) == 1)
local ok, msg = pcall(add, "x")
assert(not ok)
assert(msg == "error in function 'add'.\n     argument #1 is 'string'; 'Counter' expected.\n", msg)
