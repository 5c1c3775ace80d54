-- The main chunk: runs the driver and reports a failure; a failed run exits with 1.
local ok, msg = pcall(doit)
if not ok then
  discardoutput()
  msg = tostring(msg)
  local _, _, label, text = strfind(msg, "^(.-:%d+:%s*)(.*)$")
  if not label then
    label, text = "", msg
  end
  ombix_error(text, label)
  exit(1)
end
