-- Randomized lifetimes: objects are created, pushed again, deleted, owned,
-- released, cast, reached through member-array tables, dropped and collected
-- in an order drawn from a fixed seed, against a model of what each one's
-- state must be. Run under AddressSanitizer, any freed or leaked object shows;
-- at the end no object may be left alive.

local OPERATIONS = 100000
local MAXOBJECTS = 150

-- Park-Miller: the same sequence on every Lua
local seed = 20240611
local function random (n)
  seed = (seed * 16807) % 2147483647
  return seed % n + 1
end

local fails = dofile("../support/fixture.lua").fails

-- The model, one entry per object that Lua has seen and that may be alive:
-- kind ("Node" or "Leaf"), owned, box (nil when Lua dropped it), tables (its
-- member-array tables that Lua holds), note (a Lua-side field, while the box
-- is held). An entry goes when its object is known to be gone.
local objects, ids = {}, {}

local function add (box, kind, owned)
  local id = box:get()
  assert(objects[id] == nil, "a new object has a new id")
  objects[id] = { kind = kind, owned = owned, box = box, tables = {} }
  table.insert(ids, id)
end

local function forget (id)
  objects[id] = nil
  for i, v in ipairs(ids) do
    if v == id then
      table.remove(ids, i)
      return
    end
  end
end

local function pick (want)
  if #ids == 0 then
    return nil
  end
  local id = ids[random(#ids)]
  local o = objects[id]
  if want == "box" and not o.box then
    return nil
  end
  return id, o
end

local function referenced (o)
  return o.box ~= nil or #o.tables > 0
end

-- After a full collection an owned object that Lua no longer reaches is gone.
local function check ()
  collectgarbage("collect")
  collectgarbage("collect")
  local n = 0
  for _, id in ipairs({ (table.unpack or unpack)(ids) }) do
    local o = objects[id]
    if o.owned and not referenced(o) then
      assert(Node:find(id) == nil, "an owned, unreachable object is collected")
      forget(id)
    else
      n = n + 1
    end
  end
  assert(Node:live() == n, "objects alive: " .. Node:live() .. ", expected " .. n)
end

local operations = {
  -- objects made by a constructor are C's; value results are Lua's
  { 6, function ()
    if #ids >= MAXOBJECTS then return end
    if random(2) == 1 then add(Node:new(), "Node", false) else add(Leaf:new(), "Leaf", false) end
  end },
  { 4, function ()
    local _, o = pick("box")
    if not o or #ids >= MAXOBJECTS then return end
    if o.kind == "Leaf" and ombix.type(o.box) == "Leaf" then
      add(o.box:twin(), "Leaf", true)
    else
      add(o.box:copy(), "Node", true)
    end
  end },

  -- pushed again: by reference, one box per address
  { 2, function ()
    local _, o = pick("box")
    if o then assert(rawequal(o.box:self(), o.box)) end
  end },
  -- pushed again by pointer, maybe after Lua dropped the box: the object is
  -- still there unless it was owned and collected meanwhile
  { 3, function ()
    local id, o = pick()
    if not id then return end
    local box = Node:find(id)
    if o.box then
      assert(rawequal(box, o.box), "the same box while Lua holds it")
    elseif box == nil then
      assert(o.owned and #o.tables == 0, "only an owned, unreachable object may be gone")
      forget(id)
    else
      assert(ombix.type(box) == "Node" or ombix.type(box) == o.kind)
      if #o.tables > 0 then
        assert(rawequal(box, rawget(o.tables[1], ".self")), "the box its tables hold")
      end
      o.box = box
    end
  end },

  -- delete: the object goes at once, whoever owned it, and its box is empty
  { 1, function ()
    local id, o = pick("box")
    if not id then return end
    local box, tables = o.box, o.tables
    box:delete()
    forget(id)
    assert(Node:find(id) == nil)
    fails("invalid 'self' in function 'get'", function () return box:get() end)
    assert(box.note == nil, "no Lua-side field survives the object")
    for _, t in ipairs(tables) do
      fails("invalid 'self' in accessing array 'marks'", function () return t[1] end)
    end
    assert(ombix.takeownership(box) == false and ombix.releaseownership(box) == false)
  end },

  -- ownership, taken and given up
  { 2, function ()
    local _, o = pick("box")
    if not o then return end
    assert(ombix.takeownership(o.box) == true, "every class has a collector")
    o.owned = true
  end },
  { 2, function ()
    local _, o = pick("box")
    if not o then return end
    assert(ombix.releaseownership(o.box) == o.owned)
    o.owned = false
  end },

  -- cast to the base or to what the object is: the same box
  { 2, function ()
    local _, o = pick("box")
    if not o then return end
    local as = random(2) == 1 and "Node" or o.kind
    local before = ombix.type(o.box)
    assert(rawequal(ombix.cast(o.box, as), o.box))
    assert(ombix.type(o.box) == (as == "Node" and before or o.kind))
  end },

  -- member arrays: the table reaches the object and keeps it alive
  { 3, function ()
    local _, o = pick("box")
    if not o then return end
    local t = o.box.marks
    assert(rawequal(t, o.box.marks))
    local i, v = random(4), random(1000)
    t[i] = v
    assert(t[i] == v)
    table.insert(o.tables, t)
  end },
  { 3, function ()
    local _, o = pick()
    if not o or #o.tables == 0 then return end
    local t = o.tables[random(#o.tables)]
    local i, v = random(4), random(1000)
    t[i] = v
    assert(t[i] == v)
  end },

  -- Lua-side fields
  { 2, function ()
    local _, o = pick("box")
    if not o then return end
    if o.note then assert(o.box.note == o.note) end
    o.note = random(1000)
    o.box.note = o.note
  end },

  -- Lua lets go of a box or of an array table
  { 2, function ()
    local _, o = pick("box")
    if o then o.box, o.note = nil, nil end
  end },
  { 2, function ()
    local _, o = pick()
    if o and #o.tables > 0 then table.remove(o.tables, random(#o.tables)) end
  end },

  -- the collector runs when it will
  { 1, function ()
    collectgarbage("step", random(8))
  end },
}

-- an operation drawn by its weight
local total = 0
for _, op in ipairs(operations) do total = total + op[1] end
local function operation ()
  local r = random(total)
  for _, op in ipairs(operations) do
    r = r - op[1]
    if r <= 0 then return op[2] end
  end
end

for n = 1, OPERATIONS do
  operation()()
  if n % 2000 == 0 then check() end
end
check()

-- Lua lets go of everything; what C still owns, C deletes
for _, id in ipairs({ (table.unpack or unpack)(ids) }) do
  local o = objects[id]
  o.box, o.tables = nil, {}
  if not o.owned then
    Node:find(id):delete()
    forget(id)
  end
end
check()
assert(#ids == 0 and Node:live() == 0, "no object is left alive")
