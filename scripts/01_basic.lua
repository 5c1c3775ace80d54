-- Basic type tables, type registries, renaming rules, messages and the output rule.

_basic = {
  ["void"] = "",
  ["char"] = "number",
  ["int"] = "number",
  ["short"] = "number",
  ["long"] = "number",
  ["unsigned"] = "number",
  ["float"] = "number",
  ["double"] = "number",
  ["_cstring"] = "string",
  ["char*"] = "string",
  ["_userdata"] = "userdata",
  ["void*"] = "userdata",
  ["bool"] = "boolean",
  ["lua_State*"] = "state",
  ["_lstate"] = "state",
  ["lua_Object"] = "value",
  ["LUA_VALUE"] = "value",
  ["lua_Function"] = "function",
}

_basic_ctype = {
  number = "lua_Number",
  string = "const char*",
  userdata = "void*",
  boolean = "bool",
  value = "int",
}

_usertype = {}
_collect = {}
_renaming = {}

function appendrenaming (s)
  local b, e, old, new = strfind(s, "%s*(.-)%s*@%s*(.-)%s*$")
  if not b then
    error("#Invalid renaming syntax; it should be of the form: pattern@pattern")
  end
  tinsert(_renaming, { old = old, new = new })
end

function applyrenaming (s)
  for i = 1, getn(_renaming) do
    local rule = _renaming[i]
    local m, n = gsub(s, rule.old, rule.new)
    if n ~= 0 then
      return m
    end
  end
  return nil
end

function ombix_error (s, f)
  local out = _OUTPUT
  _OUTPUT = _STDERR
  if strsub(s, 1, 1) == "#" then
    write("\n** ombix: " .. strsub(s, 2) .. ".\n\n")
    if _curr_code then
      local _, _, line = strfind(_curr_code, "^%s*(.-\n)")
      if not line then
        line = _curr_code
      end
      line = gsub(line, "_userdata", "void*")
      line = gsub(line, "_cstring", "char*")
      line = gsub(line, "_lstate", "lua_State*")
      write("Code being processed:\n" .. line .. "\n")
    end
    _OUTPUT = out
  else
    _OUTPUT = out
    print(debug.traceback("\n** ombix internal error: " .. f .. s .. ".\n\n"))
  end
end

function warning (msg)
  local out = _OUTPUT
  _OUTPUT = _STDERR
  write("\n** ombix warning: " .. msg .. ".\n\n")
  _OUTPUT = out
end

function regtype (t)
  local ft = findtype(t)
  if isbasic(t) then
    return t
  end
  if not ft then
    return appendusertype(t)
  end
  return ft
end

function typevar (type)
  if type == "" or type == "void" then
    return type
  end
  local ft = findtype(type)
  if ft then
    return ft
  end
  _usertype[type] = type
  return type
end

function isbasic (type)
  local t = gsub(type, "const ", "")
  local m, t = applytypedef(t)
  local b = _basic[t]
  if b then
    return b, _basic_ctype[b]
  end
  return nil
end

function split (s, t)
  local l = { n = 0 }
  local ns = gsub(s, "^%s+", "")
  ns = gsub(ns, "%s+$", "")
  local pattern = "^%s*(.-)%s*" .. t .. "%s*"
  local pos = 1
  while true do
    local b, e, piece = strfind(ns, pattern, pos)
    if not b then break end
    l.n = l.n + 1
    l[l.n] = piece
    pos = e + 1
  end
  l.n = l.n + 1
  l[l.n] = gsub(strsub(ns, pos), "%s+$", "")
  return l
end

function concat (t, f, l)
  local s = ""
  local i = f
  while i <= l do
    s = s .. t[i]
    i = i + 1
    if i <= l then s = s .. " " end
  end
  return s
end

-- The output rule: a blank before a fragment that starts with a letter, "_" or "~"
-- (unless the previous fragment ended with "(", "," or a double quote), and a line
-- break when the call's last fragment ends with "/", ")", ";", "{" or "}".
local nospace = { ["("] = true, [","] = true, ['"'] = true }
local breakers = { ["/"] = true, [")"] = true, [";"] = true, ["{"] = true, ["}"] = true }

local function needsblank (f)
  return _cont and not nospace[_cont] and strfind(f, "^[%a_~]") ~= nil
end

function concatparam (line, ...)
  local n = select("#", ...)
  local parts = { line }
  for i = 1, n do
    local f = tostring((select(i, ...)))
    if needsblank(f) then
      parts[getn(parts) + 1] = " "
    end
    parts[getn(parts) + 1] = f
    if f ~= "" then
      _cont = strsub(f, -1)
    end
  end
  local last = tostring((select(n, ...)))
  if breakers[strsub(last, -1)] then
    parts[getn(parts) + 1] = "\n"
    _cont = nil
  end
  return table.concat(parts)
end

function output (...)
  local n = select("#", ...)
  for i = 1, n do
    local f = tostring((select(i, ...)))
    if needsblank(f) then
      write(" ")
    end
    write(f)
    if f ~= "" then
      _cont = strsub(f, -1)
    end
  end
  local last = tostring((select(n, ...)))
  if breakers[strsub(last, -1)] then
    write("\n")
    _cont = nil
  end
end
