-- Exercises the particle binding, compiled as C.

local function fails (pattern, f, ...)
  local ok, msg = pcall(f, ...)
  assert(not ok, "expected an error matching " .. pattern)
  assert(string.find(msg, pattern, 1, true), "unexpected error: " .. tostring(msg))
end

-- globals: a number, an array, a char array and a constant
assert(gravity == -9.8 and world == "earth" and pool_size == POOL_SIZE)
world = "a world name of more than sixteen bytes"
assert(world == "a world name of", "the text is cut and stays terminated")
world = "mars"
assert(world == "mars")
fails("value is 'string'; 'number' expected", function () gravity = "down" end)
wind[1] = 1.5
assert(wind[1] == 1.5 and wind[2] == 0)
fails("array indexing out of range.", function () return wind[3] end)
fails("value is 'string'; 'number' expected", function () return wind.x end)

-- structs by pointer: made and freed by the library
local p = sim.new("dust")
assert(sim.live == 1 and p.mass == 1 and p.name == "dust" and p.id > 0)
sim.push(p, 2, 4)
assert(p.vel[1] == 2 and p.vel[2] == 4, "member arrays of a struct")
gravity = 0
sim.step(p, 0.5)
assert(p.vel[1] == 2.75 and p.pos[1] == 1.375 and p.pos[2] == 2, "wind and no gravity")
assert(sim.energy(p) == 0.5 * (2.75 ^ 2 + 16))
p.pos[1] = 3
p.name = "grain"
assert(p.pos[1] == 3 and p.name == "grain")
fails("argument #1 is 'number'; 'Particle' expected", sim.step, 1, 2)

-- a struct by value comes back as a copy that Lua owns and frees
local m = sim.mirror(p)
assert(m.pos[1] == -3 and m.name == "grain" and ombix.type(m) == "Particle")
m.mass = 10
assert(p.mass == 1, "the copy is separate")
assert(ombix.takeownership(p) == false,
       "a C binding has no collectors: Lua takes no object that C made")
m = nil
collectgarbage("collect")

sim.free(p)
assert(sim.live == 0)

-- a global array of structs held by value
local first = sim.pool_get(0)
assert(rawequal(pool[1], first), "an element and the pointer to it share one box")
pool[2] = sim.mirror(first)
pool[1].mass = 3
assert(sim.pool_count(2) == 1 and sim.pool_count() == POOL_SIZE)
fails("value is 'nil'; 'Particle' expected", function () pool[3] = nil end)
assert(sim.pool_get(POOL_SIZE) == nil)

-- a union by value, as result and as argument
local sample = sim.sample_make(2.5)
assert(sample.value == 2.5 and ombix.type(sample) == "Sample")
sample.value = 4
assert(sim.sample_value(sample) == 4)
