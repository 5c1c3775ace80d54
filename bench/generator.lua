-- Generator benchmark: writes synthetic packages of growing size and times `ombix -o`
-- on each. The cost must grow linearly: the largest package (16 times the smallest)
-- may take at most 20 times as long.
--
-- usage: lua5.1 bench/generator.lua path/to/ombix [shape ...]
-- Shapes are the functions of the table below; all of them run when none is named.

package.path = (string.match(arg[0], "^(.*/)") or "./") .. "?.lua;" .. package.path
local timing = require "timing"

local ombix = arg[1]
if not ombix then
  io.stderr:write("usage: lua5.1 generator.lua path/to/ombix [shape ...]\n")
  os.exit(2)
end

local SIZES = { 2000, 8000, 32000 }
local LIMIT = 20

-- Each shape writes a package of about n declarations of its kind into the list l.
local shapes = {}

-- Free functions: plain ones, overloads (every third name has a second signature),
-- defaults, out-parameters, arrays, and enumerations used as parameter types.
function shapes.functions (n, l)
  local enums = 0
  local i = 0
  while i < n do
    if math.mod(i, 40) == 0 then
      enums = enums + 1
      table.insert(l, string.format("enum Mode%d { M%d_A, M%d_B = 4, M%d_C@c%d };", enums, enums, enums, enums, enums))
    end
    local k = math.mod(i, 5)
    if k == 0 then
      table.insert(l, string.format("int f%d (int a, int b = 2);", i))
    elseif k == 1 then
      table.insert(l, string.format("double f%d (double x, Mode%d m, const char* s = \"x\");", i, enums))
    elseif k == 2 then
      table.insert(l, string.format("void g%d (int n, double v[n], int* count = 0);", i))
    elseif k == 3 then
      table.insert(l, string.format("const char* h%d (bool on, double& out, int w[4]);", i))
    else
      table.insert(l, string.format("Obj%d make%d (const Obj%d& o, lua_State* L);", math.mod(i, 97), i,
                                    math.mod(i, 97)))
    end
    -- overloads of the names written just before
    if math.mod(i, 3) == 0 and k < 2 then
      table.insert(l, string.format("float f%d (float a, float b, float c = 1);", i))
      i = i + 1
    end
    i = i + 1
  end
end

local quote = timing.quote

local dir = os.tmpname()
os.remove(dir)
assert(os.execute("mkdir -p " .. quote(dir)) == 0)

-- Wall-clock and CPU seconds that `ombix -o` takes on a package of about n
-- declarations of a shape, the best of three runs each.
local function measure (shape, n)
  local l = {}
  shapes[shape](n, l)
  local pkg = string.format("%s/%s%d.pkg", dir, shape, n)
  local f = assert(io.open(pkg, "w"))
  f:write(table.concat(l, "\n"), "\n")
  f:close()
  local cmd = string.format("%s -o %s %s", quote(ombix), quote(pkg .. ".c"), quote(pkg))
  return timing.best(cmd, 3)
end

local chosen = {}
for i = 2, table.getn(arg) do table.insert(chosen, arg[i]) end
if table.getn(chosen) == 0 then
  for name in pairs(shapes) do table.insert(chosen, name) end
  table.sort(chosen)
end

local bad = false
for _, shape in ipairs(chosen) do
  assert(shapes[shape], "no package shape " .. shape)
  local walls, cpus = {}, {}
  for i, n in ipairs(SIZES) do
    walls[i], cpus[i] = measure(shape, n)
    print(string.format("%-10s %6d declarations  %8.3f s cpu  %8.3f s wall", shape, n, cpus[i], walls[i]))
  end
  local last = table.getn(SIZES)
  local ratio = cpus[last] / cpus[1]
  print(string.format("%-10s ratio %d/%d: %.1f cpu, %.1f wall (limit %d)", shape, SIZES[last], SIZES[1],
                      ratio, walls[last] / walls[1], LIMIT))
  if ratio > LIMIT then bad = true end
end

os.execute("rm -rf " .. quote(dir))
if bad then os.exit(1) end
