-- Basic type tables, type registries, renaming rules, messages and the output rule.

-- Integral types are "integer" (signed) or "unsigned": with an unsigned
-- modifier an "integer" type is "unsigned" too (see isbasic and kindof).
_basic = {
  ["void"] = "",
  ["char"] = "integer",
  ["int"] = "integer",
  ["short"] = "integer",
  ["long"] = "integer",
  ["signed"] = "integer",
  ["unsigned"] = "unsigned",
  ["size_t"] = "unsigned",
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

-- The kind of a basic type and the C type its pushes cast to (_kinds, in the
-- marshalling of declarations), or nil.
function isbasic (type)
  local t = gsub(type, "const ", "")
  local m, t = applytypedef(t)
  local b = _basic[t]
  if b then
    if b == "integer" and hasword(m, "unsigned") then
      b = "unsigned"
    end
    return b, _kinds[b] and _kinds[b].ctype
  end
  return nil
end

-- Whether a text of blank-separated words holds the word w.
function hasword (s, w)
  return strfind(" " .. s .. " ", "%s" .. w .. "%s") ~= nil
end

-- Separator patterns are built once per separator.
local splitpatterns = setmetatable({}, { __index = function (t, sep)
  local p = "^%s*(.-)%s*" .. sep .. "%s*"
  t[sep] = p
  return p
end })

function split (s, t)
  local l = { n = 0 }
  local _, _, ns = strfind(s, "^%s*(.-)%s*$")
  local pattern = splitpatterns[t]
  local pos = 1
  while true do
    local b, e, piece = strfind(ns, pattern, pos)
    if not b then break end
    l.n = l.n + 1
    l[l.n] = piece
    pos = e + 1
  end
  -- the text is trimmed, so the rest carries no trailing white space
  l.n = l.n + 1
  l[l.n] = strsub(ns, pos)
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
local breakers = { [strbyte("/")] = true, [strbyte(")")] = true, [strbyte(";")] = true,
                   [strbyte("{")] = true, [strbyte("}")] = true }
local wordstart = { [strbyte("_")] = true, [strbyte("~")] = true }
for c = strbyte("a"), strbyte("z") do wordstart[c] = true end
for c = strbyte("A"), strbyte("Z") do wordstart[c] = true end

-- Fragments are strings or numbers; both index with strbyte and strsub as text.

function concatparam (line, ...)
  local fragments = { ... }
  local count = getn(fragments)
  local cont = _cont
  local buf, n = { line }, 1
  for i = 1, count do
    local f = fragments[i]
    local c = strbyte(f, 1)
    if c then
      if cont and wordstart[c] and not nospace[cont] then
        n = n + 1
        buf[n] = " "
      end
      n = n + 1
      buf[n] = f
      cont = strsub(f, -1)
    end
  end
  if count > 0 and breakers[strbyte(fragments[count], -1)] then
    n = n + 1
    buf[n] = "\n"
    cont = nil
  end
  _cont = cont
  return table.concat(buf, "", 1, n)
end

-- select rather than a table of the fragments: output runs for every fragment of
-- the binding file, and its garbage would be most of the generator's.
function output (...)
  local count = select("#", ...)
  local cont = _cont
  local out = _OUTPUT
  local f
  for i = 1, count do
    f = select(i, ...)
    local c = strbyte(f, 1)
    if c then
      if cont and wordstart[c] and not nospace[cont] then
        out:write(" ", f)
      else
        out:write(f)
      end
      cont = strsub(f, -1)
    end
  end
  if f and breakers[strbyte(f, -1)] then
    out:write("\n")
    cont = nil
  end
  _cont = cont
end
