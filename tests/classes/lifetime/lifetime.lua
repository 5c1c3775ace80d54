-- Who releases bound objects, and that each is released exactly once.

local fails = dofile("../support/fixture.lua").fails

local function live ()
  collectgarbage("collect")
  return Counts.made - Counts.freed
end

local base = live()

-- value results are Lua's: each collected copy is destroyed once
do
  local t = Tracked:new(7)
  for i = 1, 10 do
    local c = t:copy()
    assert(c:get() == 7 and ombix.type(c) == "Tracked")
  end
  assert(live() == base + 1, "ten copies made and destroyed")
  t:delete()
  assert(live() == base)
end

-- deleting an object that Lua owns releases it once: the collector must not
-- run again, and the object must be unreachable afterwards
do
  local orig = Tracked:new(1)
  local c = orig:copy()
  orig:delete()
  local freed = Counts.freed
  c:delete()
  assert(Counts.freed == freed + 1)
  if CHECKED == 1 then
    fails("invalid 'self' in function 'get'", function () return c:get() end)
    fails("invalid 'self' in accessing variable 'value'", function () return c.value end)
  end
  c = nil
  collectgarbage("collect")
  assert(Counts.freed == freed + 1, "collecting the deleted object releases nothing")
end
assert(live() == base)

-- ownership taken by a script, then given up again
do
  local t = Tracked:make(3)
  assert(ombix.takeownership(t) == true)
  t = nil
  assert(live() == base, "the taken object is collected")

  local k = Tracked:new(4)
  assert(ombix.takeownership(k))
  k:delete()
  k = nil
  assert(live() == base, "deleting an owned object releases it once")

  local orig = Tracked:new(5)
  local v = orig:copy()
  orig:delete()
  assert(ombix.releaseownership(v) == true)
  assert(ombix.releaseownership(v) == false)
  local keep = v
  v = nil
  collectgarbage("collect")
  assert(keep:get() == 5)
  local freed = Counts.freed
  keep:delete()
  assert(Counts.freed == freed + 1)
end
assert(live() == base)

-- one box per address: a reference result is the object itself
do
  local t = Tracked:new(9)
  assert(rawequal(t:self(), t))
  t.note = "peer"
  assert(t:self().note == "peer")
  t:delete()
end

-- a class without a destructor still gets a collector for its value results
do
  for i = 1, 3 do
    assert(Plain:one().n == 1)
  end
  assert(live() == base)
end

-- a class declared in a namespace
do
  local item = store.Item:new()
  assert(ombix.type(item) == "store::Item" and ombix.type(store.Item) == "class store::Item")
  assert(rawequal(item:next(), item) and item.n == 1 and store.count(item) == 1)
  local made = store.make()
  assert(ombix.takeownership(made) == true, "the namespace class has its collector")
  made = nil
  item:delete()
  assert(live() == base)
end

-- Lua owns an object only with a collector that deletes it as what it is
do
  local h = Handle:make(1)
  assert(ombix.takeownership(h) == true, "a class without a declared destructor has a collector too")
  h = nil
  assert(live() == base and Counts.handles == 1, "deleted as a Handle")

  local c = Tracked:makeconst(2)
  assert(ombix.type(c) == "const Tracked")
  assert(ombix.takeownership(c) == true, "a const object is owned with its class's collector")
  c = nil
  assert(live() == base)

  -- no collector can exist: nothing is taken, and C keeps releasing
  local s = Sealed:make()
  assert(ombix.takeownership(s) == false, "a destructor out of reach")
  assert(ombix.releaseownership(s) == false, "nothing was taken")
  local o = opaque_make()
  assert(ombix.takeownership(o) == false, "an incomplete class")
  s, o = Sealed:destroy(s), opaque_free(o)
  collectgarbage("collect")
  assert(live() == base)

  -- a cast never changes how Lua releases the object: read as an unrelated
  -- class, the address is another object, which Lua does not own
  local orig = Tracked:new(3)
  local v = orig:copy()
  orig:delete()
  local h = ombix.cast(v, "Handle")
  assert(not rawequal(h, v) and ombix.type(h) == "Handle" and ombix.type(v) == "Tracked")
  assert(ombix.takeownership(h) == false and ombix.releaseownership(h) == false)
  h = nil
  collectgarbage("collect")
  assert(v:get() == 3, "the other object's collection releases nothing")
  assert(ombix.takeownership(v) == true)
  v = nil
  assert(live() == base and Counts.handles == 1, "deleted as the Tracked it is")
end

-- a member array's table keeps its object, and knows when it is gone
do
  local t = Tracked:new(4)
  local a = t.slots
  a[2] = 40
  t = nil
  collectgarbage("collect")
  assert(a[1] == 4 and a[2] == 40, "the table still reaches its object")
  rawget(a, ".self"):delete()
  assert(live() == base)

  local kept = Tracked:make(5)
  local owned = kept:copy()
  kept:delete()
  local b = owned.slots
  owned = nil
  assert(live() == base + 1, "the table keeps the owned copy alive")
  assert(b[3] == 5)
  b = nil
  assert(live() == base, "collected with its last table")

  if CHECKED == 1 then
    local d = Tracked:new(6)
    local slots = d.slots
    d:delete()
    fails("invalid 'self' in accessing array 'slots'", function () return slots[1] end)
    fails("invalid 'self' in accessing array 'slots'", function () slots[1] = 1 end)

    -- only tables the runtime made for an object of the class reach memory
    local x, y, h = Tracked:new(7), Tracked:new(8), Handle:make(9)
    local mt = getmetatable(x.slots)
    local replaced = y.slots
    rawset(replaced, ".self", x)
    local forged = {
      setmetatable({ [".self"] = x }, mt),
      setmetatable({ [".self"] = x:address() }, mt),
      setmetatable({ [".self"] = h }, mt),
      replaced,
      h.values,
    }
    for _, f in ipairs(forged) do
      fails("invalid 'self' in accessing array 'slots'", function () return mt.__index(f, 1) end)
      fails("invalid 'self' in accessing array 'slots'", function () mt.__newindex(f, 1, 0) end)
    end
    rawset(replaced, ".self", y)
    assert(x.slots[1] == 7 and y.slots[1] == 8, "the objects' own tables still work")
    x:delete()
    y:delete()
    assert(ombix.takeownership(h))
  end
end
assert(live() == base)

-- deleting and collecting an object leave nothing of it behind (no Lua-side
-- fields, array tables, box or ownership entries): many lives in a row run in
-- the memory of one
do
  local function lives (n)
    for i = 1, n do
      local t = Tracked:new(i)
      t.note = i
      t.slots[1] = i
      local c = t:copy()
      c.note = i
      c.slots[2] = i
      t:delete()
    end
  end
  lives(1000)
  collectgarbage("collect")
  local before = collectgarbage("count")
  lives(100000)
  collectgarbage("collect")
  collectgarbage("collect")
  local grown = collectgarbage("count") - before
  -- a table may still double here (from Lua 5.2 on the string hash is seeded
  -- from the time, so where resizes fall varies by run): the bound leaves room
  -- for that, and a leak of one box or table per life exceeds it many times over
  assert(grown < 512, string.format("%.0f KB left after 100000 lives", grown))
  assert(live() == base)
end
