-- The main chunk: runs the driver and reports a failure; a failed run exits with 1.
-- An internal error keeps the traceback of where it was raised.
local ok, err = xpcall(doit, keeptraceback)
if not ok then
  discardoutput()
  if rawtype(err) == "table" then
    ombix_error(err.text, err.label, err.traceback)
  else
    local label, text = errorlabel(err)
    ombix_error(text, label)
  end
  exit(1)
end
