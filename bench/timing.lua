-- Timing of one generator run for the benchmarks: wall-clock seconds and the CPU
-- seconds (user and system) of the child. CPU time is what the growth ratios are
-- judged on: unlike wall-clock time it does not count what else the machine runs.

local timing = {}

local function quote (s)
  return "'" .. string.gsub(s, "'", "'\\''") .. "'"
end
timing.quote = quote

-- Runs a shell command (its output discarded); returns wall and CPU seconds.
function timing.run (cmd)
  local script = "TIMEFORMAT='%R %U %S'; { time " .. cmd .. " >/dev/null 2>&1 || echo failed; } 2>&1"
  local p = io.popen("bash -c " .. quote(script))
  local out = p:read("*a")
  p:close()
  assert(not string.find(out, "failed"), "command failed: " .. cmd)
  local _, _, real, user, sys = string.find(out, "([%d.]+) ([%d.]+) ([%d.]+)%s*$")
  assert(real, "no timing from: " .. out)
  return tonumber(real), tonumber(user) + tonumber(sys)
end

-- The best of several runs, for each measure.
function timing.best (cmd, runs)
  local wall, cpu
  for _ = 1, runs or 3 do
    local w, c = timing.run(cmd)
    wall = math.min(wall or w, w)
    cpu = math.min(cpu or c, c)
  end
  return wall, cpu
end

return timing
