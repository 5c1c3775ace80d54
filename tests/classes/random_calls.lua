-- Calls every function the binding put in reach of Lua with random arguments, as a
-- careless or hostile script would. A checked build must refuse what does not fit;
-- nothing may crash (the sanitizer build also sees reads of freed or foreign memory).
-- Left out: the ombix module (cast and takeownership are unchecked on purpose) and
-- the accessor tables of class tables, whose functions trust the events that call them.
math.randomseed(tonumber(os.getenv("SEED")) or 1)

local skip = {
  _G = true, package = true, io = true, os = true, debug = true, coroutine = true,
  string = true, table = true, math = true, ombix = true, [".get"] = true, [".set"] = true,
  collectgarbage = true, dofile = true, loadfile = true, load = true, require = true,
  error = true, setfenv = true, delete = true,
  -- the libraries of later Luas and LuaJIT (ffi reaches raw memory by design)
  utf8 = true, bit32 = true, bit = true, jit = true, ffi = true,
}

local functions, seen = {}, {}
local function gather (t, depth)
  if seen[t] or depth > 4 then return end
  seen[t] = true
  for k, v in pairs(t) do
    if type(k) == "string" and not skip[k] then
      if type(v) == "function" and depth > 0 then
        table.insert(functions, { v, t })
      elseif type(v) == "table" then
        gather(v, depth + 1)
      end
    end
  end
end
gather(_G, 0)
assert(#functions > 50, "too few bound functions found")

local values = { 0, 1, -1, 2.5, 1e9, "x", "3", "", true, false, {}, { 1, 2, 3 }, function () end }
local objects = {}
local function anyvalue ()
  local r = math.random(#values + #objects + 1)
  if r <= #values then return values[r] end
  return objects[r - #values]
end

local calls, refused = 0, 0
for round = 1, 6000 do
  local f = functions[math.random(#functions)]
  local n = math.random(0, 4)
  local args = {}
  if math.random() < 0.5 then args[1] = f[2] end   -- called as Table:name(...)
  for i = #args + 1, n do args[i] = anyvalue() end
  local ok, result = pcall(f[1], (table.unpack or unpack)(args, 1, n))
  calls = calls + 1
  if not ok then
    refused = refused + 1
  elseif type(result) == "userdata" and #objects < 50 then
    table.insert(objects, result)
  end
  if round % 500 == 0 then collectgarbage("collect") end
end
assert(refused > 0 and refused < calls, "calls were neither all refused nor all accepted")
print(string.format("%d calls, %d refused", calls, refused))
