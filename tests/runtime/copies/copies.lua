-- Two bindings, each with its own copy of the runtime, share one set of boxes,
-- ownership, types and Lua-side fields: what one copy makes the other finds.

local i = Item:new()

-- one box per address, whichever copy pushes it
assert(rawequal(b.same(i), i))
assert(b.id(i) == i.id)

-- a derived object passes the other copy's argument check
local s = Special:new()
assert(b.id(s) == s.id and rawequal(b.same(s), s) and ombix.type(s) == "Special")

-- a value result of one copy is collected by the other's events, once
local before = Item.live
do
  local c = b.copy(i)
  assert(Item.live == before + 1 and ombix.type(c) == "Item")
  c.tag = "copy"
end
collectgarbage("collect")
collectgarbage("collect")
assert(Item.live == before, "the copy was collected")

-- Lua-side fields of objects boxed by one copy, stored by the other's events
local x, y = b.make(), b.make()
x.tag = "x"
assert(x.tag == "x" and y.tag == nil, "each object has its own fields")

-- member arrays and ownership across the copies
local t = y.vals
t[2] = 7
assert(y.vals[2] == 7 and rawequal(y.vals, t))
assert(ombix.takeownership(x) == true and ombix.takeownership(y) == true)
x, y, t = nil, nil, nil
collectgarbage("collect")
collectgarbage("collect")
assert(Item.live == before, "taken objects are collected")

i:delete()
s:delete()
assert(Item.live == 0)
