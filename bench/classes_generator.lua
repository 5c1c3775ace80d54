-- Times the generator on packages of many classes with ten members each, to
-- check that its cost grows linearly with the size of the package.
-- Usage: lua5.1 bench/classes_generator.lua <path to ombix> [sizes...]

package.path = (string.match(arg[0], "^(.*/)") or "./") .. "?.lua;" .. package.path
local timing = require "timing"

local ombix = assert(arg[1], "usage: lua5.1 classes_generator.lua <ombix> [sizes...]")
local sizes = {}
for i = 2, table.getn(arg) do table.insert(sizes, tonumber(arg[i])) end
if table.getn(sizes) == 0 then sizes = { 500, 2000, 8000 } end

-- Ten members: a constructor, a destructor, three methods (one overloaded,
-- one const), an operator, three variables and an array.
local function package (n)
  local parts = {}
  for i = 1, n do
    local c = "C" .. i
    parts[i] = string.format([[
class %s {
public:
  %s (int a);
  ~%s ();
  int get (int k) const;
  void set (int k, double v);
  void set (const char* name);
  %s operator+ (const %s& o) const;
  int count;
  double weight;
  char label[16];
  double samples[4];
};
]], c, c, c, c, c)
  end
  return table.concat(parts)
end

local dir = os.tmpname()
os.remove(dir)
assert(os.execute("mkdir -p " .. dir) == 0)

local times, walls = {}, {}
for _, n in ipairs(sizes) do
  local pkg = dir .. "/classes" .. n .. ".pkg"
  local f = assert(io.open(pkg, "w"))
  f:write(package(n))
  f:close()
  local wall, cpu = timing.best(ombix .. " -o " .. dir .. "/out.c " .. pkg, 3)
  times[n] = cpu
  walls[n] = wall
  print(string.format("%6d classes: %8.3f s cpu %8.3f s wall (best of 3)", n, cpu, wall))
end

local first, last = sizes[1], sizes[table.getn(sizes)]
if first ~= last then
  print(string.format("growth %d -> %d classes (x%d): x%.1f cpu, x%.1f wall", first, last,
                      last / first, times[last] / times[first], walls[last] / walls[first]))
end
os.execute("rm -rf " .. dir)
