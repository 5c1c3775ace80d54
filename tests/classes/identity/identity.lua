-- A struct and its first member are two objects, whichever was boxed first;
-- an object reached through another keeps it alive.

-- the member first reached through its struct, or the other way round
for _, memberfirst in ipairs { false, true } do
  local o = outer_new(5)
  local first
  if memberfirst then
    first = outer_first(o)
  end
  local i = o["in"]
  assert(ombix.type(o) == "Outer" and ombix.type(i) == "Inner")
  assert(o.b == 6 and i.v == 5, "the struct keeps its type")
  assert(not rawequal(i, o) and i ~= o)
  assert(rawequal(outer_first(o), i), "one box per address and type")
  if memberfirst then
    assert(rawequal(first, i))
  end
  assert(inner_value(o["in"]) == 5 and o.b == 6)
  i.v = 7
  assert(o["in"].v == 7 and o.arr[2].v == 25)
  outer_free(o)
end

-- a member read through an object that Lua owns keeps it alive: read after the
-- object's own box is gone, it still holds its values
do
  local i = make_out(3)["in"]
  local e = make_out(4).arr[2]
  collectgarbage("collect")
  collectgarbage("collect")
  churn()
  assert(i.v == 3 and i.w == 1.5 and inner_value(i) == 3)
  assert(e.v == 24)
end

-- the box of a first member never releases the struct that Lua owns
do
  local o = make_out(9)
  local first = outer_first(o)
  assert(ombix.takeownership(first) == false and ombix.releaseownership(first) == false)
  first = nil
  collectgarbage("collect")
  churn()
  assert(o.b == 10 and o["in"].v == 9)
end

-- once both are dropped, both go
do
  local o = make_out(8)
  local i = o["in"]
  o = nil
  collectgarbage("collect")
  assert(i.v == 8)
  i = nil
  collectgarbage("collect")
end
