-- Parts of objects: a member, an element of a member array, a reference a
-- method returns. Each keeps the object it is part of alive, and reaches
-- nothing once that object is deleted.

local fixture = dofile("../support/fixture.lua")
local fails = fixture.fails

local function live ()
  return fixture.live(Counts)
end

local base = live()

-- the parts of an object that Lua owns outlive their own reference to it
do
  local parts = {
    Tree:grow(1).trunk,            -- member
    Tree:grow(2).trunk.leaves[2],  -- an element of a member's member array
    Tree:grow(3):branch():at(0),   -- references that methods return
    Tree:grow(4):branch().first,
    Tree:grow(5).trunk:front(),
  }
  assert(live() == base + 10, "the trees and their trunks live on")
  assert(ombix.type(parts[1]) == "Branch" and parts[1].first.v == 1)
  assert(parts[2].v == 4 and parts[2]:get() == 4)
  assert(parts[3].v == 4 and parts[4].v == 4 and parts[5]:get() == 5)
  assert(ombix.type(parts[5]) == "const Leaf")
  assert(rawequal(Tree:grow(6):branch():self():self(), Tree:grow(6).trunk) == false, "two trees")
  parts = nil
  assert(live() == base, "gone with their parts")
end

-- a part is never Lua's to release on its own
do
  local t = Tree:new(7)
  local b = t:branch()
  assert(ombix.takeownership(b) == false and ombix.releaseownership(b) == false)
  assert(rawequal(b, t.trunk) and rawequal(b:at(1), b.leaves[2]))
  t:delete()
  assert(live() == base)
end

-- once the object is deleted, its parts (and theirs) reach nothing
do
  local t = Tree:new(8)
  local trunk, leaf, front, elem, leaves = t.trunk, t:branch():at(1), t.trunk:front(), t.trunk.leaves[1], t.trunk.leaves
  assert(leaf.v == 10 and front.v == 8 and elem.v == 9)
  t:delete()
  assert(live() == base)
  if CHECKED == 1 then
    fails("invalid 'self' in accessing variable 'first'", function () return trunk.first end)
    fails("invalid 'self' in function 'get'", function () return leaf:get() end)
    fails("invalid 'self' in accessing variable 'v'", function () return front.v end)
    fails("invalid 'self' in accessing variable 'v'", function () return elem.v end)
    fails("invalid 'self' in accessing array 'leaves'", function () return leaves[1] end)
  end
  assert(ombix.takeownership(leaf) == false)
  trunk, leaf, front, elem, leaves = nil
  assert(live() == base)
end
