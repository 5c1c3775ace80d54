-- Helpers for the Lua scripts of binding fixtures, which run from tests/classes:
-- local fails = dofile("../support/fixture.lua").fails

local F = {}

-- f must raise an error whose message holds pattern (plain text).
function F.fails (pattern, f)
  local ok, msg = pcall(f)
  assert(not ok, "expected an error matching " .. pattern)
  assert(string.find(msg, pattern, 1, true), "unexpected error: " .. tostring(msg))
end

-- The objects of a class still alive after two full collections (the first runs
-- the collectors, the second frees what they let go), read from its live field.
function F.live (class)
  collectgarbage("collect")
  collectgarbage("collect")
  return class.live
end

return F
