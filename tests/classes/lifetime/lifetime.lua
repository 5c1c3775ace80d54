-- Who releases bound objects, and that each is released exactly once.

local function fails (pattern, f)
  local ok, msg = pcall(f)
  assert(not ok, "expected an error matching " .. pattern)
  assert(string.find(msg, pattern, 1, true), "unexpected error: " .. tostring(msg))
end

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
