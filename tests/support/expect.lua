-- Assertions for the Lua scripts of binding fixtures: local X = require "expect".
local X = {}

-- got must equal want; what names the value in the report.
function X.eq (got, want, what)
  if got ~= want then
    error((what or "value") .. ": got [" .. tostring(got) .. "], want [" .. tostring(want) .. "]", 2)
  end
end

-- The message of a call that must fail (through pcall: no position in front).
function X.failure (f, ...)
  local ok, msg = pcall(f, ...)
  assert(not ok, "call succeeded")
  return msg
end

return X
