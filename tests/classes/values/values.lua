-- Value results of types that need no destruction live in their boxes; Lua
-- sees them as any other object, one box per address.

local fails = dofile("../support/fixture.lua").fails

local function collect ()
  collectgarbage("collect")
  collectgarbage("collect")
end

-- an object like any other: its class, its members, its Lua-side fields
do
  local p = Point:make(1, 2)
  assert(getmetatable(p) == Point and ombix.type(p) == "Point")
  assert(p.x == 1 and p.y == 2)
  p.x = 5
  assert(p.x == 5)
  p.note = "peer"
  assert(p.note == "peer" and p:self().note == "peer")
  local t = Tagged:make(3, 7)
  assert(getmetatable(t) == Tagged and ombix.type(t) == "Tagged")
  assert(t.x == 3 and t.y == -3 and t.tag == 7)
end

-- one box per address: the object's address pushed again finds its box,
-- whether by a reference, a pointer, or a pointer C code kept
do
  local p = Point:make(1, 2)
  assert(rawequal(p:self(), p) and rawequal(p:me(), p))
  local q = Point:make(3, 4)
  remember(q)
  assert(rawequal(remembered(), q))
  assert(rawequal(ombix.cast(q, "Point"), q))
  local t = Tagged:make(1, 2)
  assert(rawequal(t:me(), t) and ombix.type(t:me()) == "Tagged", "its label stays the derived one")
  assert(rawequal(ombix.cast(t, "Point"), t))
  remember(nil)
end

-- operators, also inherited, and on objects that are no values (a member)
do
  local a, b = Point:make(1, 2), Point:make(10, 20)
  local c = a + b + a
  assert(ombix.type(c) == "Point" and c.x == 12 and c.y == 24)
  local d = a * 3
  assert(d.x == 3 and d.y == 6)
  local t = Tagged:make(2, 0)
  local s = t + t
  assert(ombix.type(s) == "Point" and s.x == 4 and s.y == -4)
  local p = Point:make(1, 1) + Point:make(2, 2)
  assert(p.x == 3)
  local pair = Pair:make(5)
  assert((pair.first + a).x == 6 and (a + pair.second).y == -3)
end

-- ownership: Lua owns the object; a box of another type at its address is
-- no owner (a first member, an unrelated cast)
do
  local p = Point:make(1, 2)
  assert(ombix.takeownership(p) == true)
  local pair = Pair:make(4)
  local first = pair_first(pair)
  assert(ombix.type(first) == "Point" and first.x == 4 and not rawequal(first, pair))
  assert(rawequal(pair.first, first), "the member read through its struct is the same object")
  assert(ombix.takeownership(first) == false and ombix.releaseownership(first) == false)
  local other = ombix.cast(p, "Other")
  assert(not rawequal(other, p) and ombix.type(other) == "Other")
  assert(ombix.takeownership(other) == false and ombix.releaseownership(other) == false)
  other, first = nil, nil
  collect()
  assert(p.x == 1 and pair.first.x == 4 and pair.second.x == -4)
end

-- given up, the object stays where it is, kept alive, until it is deleted
-- or taken again
do
  local p = Point:make(6, 7)
  remember(p)
  local address = p:address()
  assert(ombix.releaseownership(p) == true and ombix.releaseownership(p) == false)
  p = nil
  collect()
  local back = remembered()
  assert(back.x == 6 and back:address() == address)
  assert(ombix.takeownership(back) == true)
  back = nil
  remember(nil)
  collect()

  local q = Point:make(8, 9)
  assert(ombix.releaseownership(q) == true)
  q:delete()
  if CHECKED == 1 then
    fails("invalid 'self' in accessing variable 'x'", function () return q.x end)
  end
  assert(q.note == nil and ombix.releaseownership(q) == false and ombix.takeownership(q) == false)
end

-- deleting one empties its box; the memory goes with the box
do
  local p = Point:make(1, 2)
  p.note = 1
  p:delete()
  if CHECKED == 1 then
    fails("invalid 'self' in accessing variable 'x'", function () return p.x end)
    fails("invalid 'self' in function 'self'", function () return p:self() end)
  end
  assert(p.note == nil)
  p = nil
  collect()
end

-- many lives leave nothing behind: no box-table or ownership entries
do
  local function lives (n)
    for i = 1, n do
      local p = Point:make(i, i)
      if i % 2 == 0 then
        remember(p)
        assert(rawequal(remembered(), p))
      end
      local s = p + p
      s.note = i
      if i % 3 == 0 then
        assert(ombix.releaseownership(p))
        p:delete()
      end
    end
    remember(nil)
  end
  -- the first round sizes the runtime's tables; a leak grows with every round.
  -- A table may still double in the second (Lua 5.2 seeds its string hash from
  -- the time, so where resizes fall varies by run): the bound leaves room for
  -- that, and a leak of one box or object per life exceeds it many times over.
  lives(100000)
  collect()
  local before = collectgarbage("count")
  lives(100000)
  collect()
  local grown = collectgarbage("count") - before
  assert(grown < 512, string.format("%.0f KB left after 100000 lives", grown))
end
