-- Flat library names and the current-input/current-output model the generator uses.
-- Everything here that differs between Lua versions stays in this module.

rawtype = type

foreach = table.foreach
foreachi = table.foreachi
getn = table.getn
tinsert = table.insert
tremove = table.remove
sort = table.sort

getinfo = debug.getinfo
getlocal = debug.getlocal
setlocal = debug.setlocal

abs = math.abs
ceil = math.ceil
deg = math.deg
exp = math.exp
floor = math.floor
frexp = math.frexp
ldexp = math.ldexp
log = math.log
log10 = math.log10
max = math.max
min = math.min
mod = math.mod
rad = math.rad
random = math.random
randomseed = math.randomseed
sqrt = math.sqrt
PI = math.pi

function acos (x) return math.deg(math.acos(x)) end
function asin (x) return math.deg(math.asin(x)) end
function atan (x) return math.deg(math.atan(x)) end
function atan2 (y, x) return math.deg(math.atan2(y, x)) end
function cos (x) return math.cos(math.rad(x)) end
function sin (x) return math.sin(math.rad(x)) end
function tan (x) return math.tan(math.rad(x)) end

strbyte = string.byte
strchar = string.char
strfind = string.find
format = string.format
strlen = string.len
strlower = string.lower
strrep = string.rep
strsub = string.sub
strupper = string.upper

-- Lua 5.0 replaced a match with nothing when the replacement function returned nil or
-- false; 5.1 keeps the match. The scripts rely on the 5.0 behaviour.
local string_gsub = string.gsub
function gsub (s, pattern, repl, n)
  if rawtype(repl) == "function" then
    local f = repl
    repl = function (...)
      return f(...) or ""
    end
  end
  return string_gsub(s, pattern, repl, n)
end

clock = os.clock
date = os.date
difftime = os.difftime
execute = os.execute
exit = os.exit
getenv = os.getenv
remove = os.remove
rename = os.rename
setlocale = os.setlocale
time = os.time
tmpname = os.tmpname

tmpfile = io.tmpfile
closefile = io.close
openfile = io.open

_STDIN = io.stdin
_STDOUT = io.stdout
_STDERR = io.stderr
_INPUT = _STDIN
_OUTPUT = _STDOUT

function seek (handle, whence, offset)
  return handle:seek(whence, offset)
end

function getglobal (name) return _G[name] end
function setglobal (name, value) _G[name] = value end

function setcallhook () error("`setcallhook' is deprecated") end
function setlinehook () error("`setlinehook' is deprecated") end

function do_ (chunk, message)
  if not chunk then
    print(message)
    return
  end
  local results = { pcall(chunk) }
  if not results[1] then
    print(results[2])
    return nil
  end
  return results[2] or true
end

function dostring (s)
  return do_(loadstring(s))
end

-- The writers below hand on first what output still holds (flushoutput), so that
-- text keeps its order.
function flush (handle)
  flushoutput()
  return (handle or _OUTPUT):flush()
end

function readfrom (name)
  if name == nil then
    local r1, r2, r3 = closefile(_INPUT)
    _INPUT = _STDIN
    return r1, r2, r3
  end
  local handle, message, code = openfile(name, "r")
  if handle then _INPUT = handle end
  return handle, message, code
end

function writeto (name)
  flushoutput()
  if name == nil then
    local r1, r2, r3 = closefile(_OUTPUT)
    _OUTPUT = _STDOUT
    return r1, r2, r3
  end
  local handle, message, code = openfile(name, "w")
  if handle then _OUTPUT = handle end
  return handle, message, code
end

function appendto (name)
  flushoutput()
  local handle, message, code = openfile(name, "a")
  if handle then _OUTPUT = handle end
  return handle, message, code
end

function read (first, ...)
  if rawtype(first) == "userdata" then
    return first:read(...)
  elseif first == nil then
    return _INPUT:read()
  end
  return _INPUT:read(first, ...)
end

function write (first, ...)
  flushoutput()
  if rawtype(first) == "userdata" then
    return first:write(...)
  end
  return _OUTPUT:write(first, ...)
end
