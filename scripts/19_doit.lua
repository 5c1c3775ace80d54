-- The driver: one run of the generator as the options ask.

-- Output files. A regular file, or a name where nothing is yet, is written to a
-- temporary file beside it and renamed into place on success, so a failed run leaves
-- it as it was; a symbolic link is followed to the file it names, so the link stays
-- and that file gets the text. A target that exists and is not a regular file (a
-- device, a FIFO) is written in place, once the text is complete: until then the text
-- goes to an anonymous temporary file. Such a target is opened at once, so an
-- unwritable one is reported before anything is written.
local pending = {}

local function openoutput (name)
  local target, kind = filetarget(name)
  if not target then
    error("#" .. name .. ": " .. kind)
  end
  local entry = { name = name, target = target }
  local handle, msg
  if kind == "other" then
    entry.device, msg = openfile(target, "w")
    if not entry.device then
      error("#" .. name .. strsub(msg, strlen(target) + 1))
    end
    handle = tmpfile()
  else
    entry.tmp = target .. ".ombix-tmp"
    handle, msg = openfile(entry.tmp, "w")
    if not handle then
      error("#" .. name .. strsub(msg, strlen(entry.tmp) + 1))
    end
  end
  pending[handle] = entry
  _OUTPUT = handle
  return handle
end

local function closeoutput (handle)
  flushoutput()
  local entry = pending[handle]
  pending[handle] = nil
  _OUTPUT = _STDOUT
  local ok, msg
  if entry.device then
    seek(handle, "set")
    local text = read(handle, "*a")
    closefile(handle)
    ok, msg = write(entry.device, text)
    local closed, closemsg = closefile(entry.device)
    ok, msg = ok and closed, msg or closemsg
  else
    -- a failed close (a full disk) must not put a truncated file in place
    ok, msg = closefile(handle)
    if ok then
      ok, msg = rename(entry.tmp, entry.target)
    end
    if not ok then
      remove(entry.tmp)
    end
  end
  if not ok then
    error("#" .. entry.name .. ": " .. tostring(msg))
  end
end

-- Called after a failure: closes and deletes what a failed run was writing; what
-- it wrote to standard output stays there.
function discardoutput ()
  flushoutput()
  _OUTPUT = _STDOUT
  for handle, entry in pairs(pending) do
    closefile(handle)
    if entry.device then
      closefile(entry.device)
    else
      remove(entry.tmp)
    end
  end
  pending = {}
end

-- Every file the run will write, checked before anything is written: none may
-- replace a file the run read, and no two may be one file. Devices and FIFOs are
-- written in place and replace nothing, so they may repeat.
local function checkoutputs (outputs)
  local readids = {}
  for _, fn in ipairs(_readfiles) do
    readids[fileid(fn) or fn] = fn
  end
  if not flags.f then
    readids[fileid("/dev/stdin") or "/dev/stdin"] = "standard input"
  end
  local written = {}
  for _, o in ipairs(outputs) do
    local target, kind = filetarget(o.name)
    if not target then
      error("#" .. o.name .. ": " .. kind)
    end
    if kind ~= "other" then
      local id = fileid(target) or target
      local source = readids[id]
      if source == flags.f then
        error("#" .. o.option .. " names the input package '" .. o.name .. "'; choose another output file")
      elseif source then
        error("#" .. o.option .. " names '" .. o.name .. "', which this run reads as '" .. source ..
                  "'; choose another output file")
      elseif written[id] then
        error("#" .. written[id] .. " and " .. o.option .. " name the same file '" .. o.name .. "'")
      end
      written[id] = o.option
    end
  end
end

-- A name in a dependency file, in the make syntax that build tools read.
local function depname (fn)
  local path = absolutepath(fn)
  if strfind(path, "\n", 1, true) then
    error("#'" .. fn .. "' cannot be named in a dependency file (it holds a line break)")
  end
  path = gsub(path, "([ #])", "\\%1")
  return (gsub(path, "%$", "$$"))
end

-- The dependency file: the files written depend on every file the run read.
local function writedepfile (name, targets)
  local lines, seen = {}, {}
  for _, fn in ipairs(targets) do
    tinsert(lines, depname(fn))
  end
  lines = { table.concat(lines, " ") .. ":" }
  for _, fn in ipairs(_readfiles) do
    local dep = depname(fn)
    if not seen[dep] then
      seen[dep] = true
      tinsert(lines, dep)
    end
  end
  local handle = openoutput(name)
  write(table.concat(lines, " \\\n  ") .. "\n")
  closeoutput(handle)
end

-- An environment variable, with an empty value taken as unset.
local function setting (name)
  local value = getenv(name)
  if value ~= "" then
    return value
  end
end

-- SOURCE_DATE_EPOCH, seconds since 1970, fixes the date line (Package writes it in
-- UTC) so that two builds of one package are byte-identical.
local latestepoch = 253402300799  -- the end of year 9999: every date line stays four-digit

local function settledate ()
  local epoch = setting("SOURCE_DATE_EPOCH")
  if epoch then
    if not strfind(epoch, "^%d+$") or tonumber(epoch) > latestepoch then
      error("#SOURCE_DATE_EPOCH must be a number of seconds since 1970 (it is '" .. epoch .. "')")
    end
    _sourcedate = tonumber(epoch)
  end
end

-- The package name: -n, or the input file's base name up to its first dot
-- (src/geo.pkg gives geo). It becomes part of C names, so it must be an identifier.
local function settlename ()
  if not flags.n then
    if not flags.f then
      error("#no package name nor input file provided")
    end
    local _, _, base = strfind(flags.f, "([^/]*)$")
    flags.n = gsub(base, "%..*", "")
  end
  if not strfind(flags.n, "^[%a_][%w_]*$") then
    error("#package name '" .. flags.n .. "' is not a C identifier; give one with -n")
  end
end

function doit ()
  settlename()
  settledate()
  local depfile = setting("OMBIX_DEPFILE")
  local header = not flags.P and flags.H
  if depfile and not flags.p and not flags.o and not header then
    error("#OMBIX_DEPFILE names a dependency file, but there is no output file (-o) for it")
  end

  local p = Package(flags.n, flags.f)

  if flags.p then
    return
  end

  local outputs = {}
  if flags.o then
    tinsert(outputs, { option = "-o", name = flags.o })
  end
  if header then
    tinsert(outputs, { option = "-H", name = header })
  end
  local targets = {}
  for _, o in ipairs(outputs) do
    tinsert(targets, o.name)
  end
  if depfile then
    tinsert(outputs, { option = "OMBIX_DEPFILE", name = depfile })
  end
  checkoutputs(outputs)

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
  else
    flushoutput()
  end

  if header then
    local handle = openoutput(header)
    p:header()
    closeoutput(handle)
  end

  if depfile then
    writedepfile(depfile, targets)
  end
end
