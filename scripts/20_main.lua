-- The main chunk: runs the driver and reports a failure; a failed run exits with 1.
-- An internal error keeps the traceback of where it was raised.
local function split (msg)
  local _, _, label, text = strfind(msg, "^(.-:%d+:%s*)(.*)$")
  if not label then
    return "", msg
  end
  return label, text
end

local ok, err = xpcall(doit, function (e)
  if rawtype(e) == "table" then
    return e
  end
  e = tostring(e)
  local label, text = split(e)
  if strsub(text, 1, 1) == "#" then
    return e
  end
  return { label = label, text = text, traceback = debug.traceback("", 2) }
end)
if not ok then
  discardoutput()
  if rawtype(err) == "table" then
    ombix_error(err.text, err.label, err.traceback)
  else
    local label, text = split(err)
    ombix_error(text, label)
  end
  exit(1)
end
