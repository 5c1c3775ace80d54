-- A member without a setter cannot be assigned: the error names it, and C
-- keeps its value. A pointer to a constant object is assignable. Names that
-- are no members are Lua-side fields of the object.

local fails = dofile("../support/fixture.lua").fails

local d = def_new()
fails("member 'limit' of 'Def' is read-only", function () d.limit = 9 end)
assert(d.limit == 3 and def_limit(d) == 3)
fails("member 'label' of 'Def' is read-only", function () d.label = "other" end)
assert(d.label == "def")
fails("member array 'counts' of 'Def' cannot be assigned (assign its elements)", function () d.counts = { 5, 6 } end)
assert(d.counts[1] == 1)
d.counts[1] = 5
assert(d.counts[1] == 5)

-- the pointer member takes an object (a constant one too), and nil
local s = d.own
s.sides = 6
d.shape = s
assert(def_sides(d) == 6 and rawequal(d.shape, s))
d.shape = nil
assert(def_sides(d) == -1 and d.shape == nil)

-- other members and Lua-side fields
d.density = 2.5
d.note = "mine"
assert(d.density == 2.5 and d.note == "mine")
d.note = nil
assert(d.note == nil)
def_free(d)
