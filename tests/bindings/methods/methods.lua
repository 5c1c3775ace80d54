-- Overloaded methods, constructors and operators: a non-const object gets the
-- non-const overload and a const one the const overload, whichever is declared
-- first and whatever boxes exist; objects fit their very class exactly.

local eq = require("expect").eq

-- objects made with new belong to Lua here, so that its collector deletes them
local function own (o)
  assert(ombix.takeownership(o))
  return o
end

local shelf = own(Shelf:new())
local sealed = Shelf:sealed()
eq(ombix.type(sealed), "const Shelf")

-- the result of get keeps the constness of the overload that ran, every time
for _ = 1, 2 do
  eq(ombix.type(shelf:get()), "Item", "non-const object")
  eq(ombix.type(sealed:get()), "const Item", "const object")
end
shelf:get().v = 5
eq(shelf:get().v, 5, "written through the non-const reference")
eq(shelf:kind(), 1, "non-const overload declared first")
eq(sealed:kind(), 2, "const overload declared last")

-- a derived object fits the derived overload exactly, although the base one is
-- declared last and takes it too; a static overload of the same name is
-- reached through the class table
local sorter = own(Sorter:new())
eq(sorter:take(own(Derived:new())), "derived")
eq(sorter:take(own(Base:new())), "base")
eq(Sorter:take(3), "static int")

-- constructors: a number the int one, a string the text one, none the default
eq(own(Sorter:new(1)).made, "int")
eq(own(Sorter:new("1")).made, "text", "a numeric string is a string exactly")
eq(own(Sorter:new()).made, "none")

-- operators: a number the double overload, a vector the vector one
local a = own(Vec:new(1))
eq((a + 2).x, 3)
eq((a + own(Vec:new(3))).x, 7)
