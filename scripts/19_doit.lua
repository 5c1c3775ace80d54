-- The driver: one run of the generator as the options ask.

-- Output files are written beside their target and renamed into place on success,
-- so a failed run leaves the target as it was.
local pending = {}

local function openoutput (name)
  local tmp = name .. ".ombix-tmp"
  local st, msg = writeto(tmp)
  if not st then
    error("#" .. name .. strsub(msg, strlen(tmp) + 1))
  end
  pending[tmp] = name
  return tmp
end

local function closeoutput (tmp)
  writeto()
  local name = pending[tmp]
  local st, msg = rename(tmp, name)
  if not st then
    remove(tmp)
    pending[tmp] = nil
    error("#" .. name .. ": " .. tostring(msg))
  end
  pending[tmp] = nil
end

-- Called after a failure: closes and deletes what a failed run was writing.
function discardoutput ()
  if _OUTPUT ~= _STDOUT then
    writeto()
  end
  for tmp in pairs(pending) do
    remove(tmp)
  end
  pending = {}
end

function doit ()
  if not flags.n then
    if flags.f then
      flags.n = gsub(flags.f, "%..*", "")
    else
      error("#no package name nor input file provided")
    end
  end

  local p = Package(flags.n, flags.f)

  if flags.p then
    return
  end

  local out
  if flags.o then
    out = openoutput(flags.o)
  end

  p:decltype()
  if flags.P then
    p:print()
  else
    p:preamble()
    p:supcode()
    p:register()
  end

  -- what follows is about the output files, not a statement
  _curr_pos = nil
  if out then
    closeoutput(out)
  end

  if not flags.P and flags.H then
    local header = openoutput(flags.H)
    p:header()
    closeoutput(header)
  end
end
