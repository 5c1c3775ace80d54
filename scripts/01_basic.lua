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
  ["float"] = "number",
  ["double"] = "number",
  ["_cstring"] = "string",
  ["char*"] = "string",
  -- a byte buffer to read (const unsigned char* data, with its size): the
  -- bytes of a Lua string
  ["unsigned char*"] = "string",
  ["signed char*"] = "string",
  ["_userdata"] = "userdata",
  ["void*"] = "userdata",
  ["bool"] = "boolean",
  ["lua_State*"] = "state",
  ["_lstate"] = "state",
  ["lua_Object"] = "value",
  ["LUA_VALUE"] = "value",
  ["lua_Function"] = "function",
  ["std::string"] = "stdstring",
}

-- The fixed-size and size types of <cstdint> and <cstddef> are integers too,
-- with or without std::, so that headers need no typedefs for them.
for w in string.gfind("int8_t int16_t int32_t int64_t ptrdiff_t intptr_t", "%S+") do
  _basic[w] = "integer"
  _basic["std::" .. w] = "integer"
end
for w in string.gfind("uint8_t uint16_t uint32_t uint64_t size_t uintptr_t", "%S+") do
  _basic[w] = "unsigned"
  _basic["std::" .. w] = "unsigned"
end

_usertype = {}
_collect = {}
_renaming = {}

-- A rule keeps the place of its directive: a pattern that Lua refuses is
-- reported there when the rule is first tried.
function appendrenaming (s)
  local b, e, old, new = strfind(s, "%s*(.-)%s*@%s*(.-)%s*$")
  if not b then
    error("#Invalid renaming syntax; it should be of the form: pattern@pattern")
  end
  -- Lua would read the byte after a final "%" (a NUL)
  if strfind(gsub(new, "%%%%", ""), "%%$") then
    error("#invalid $renaming rule '" .. old .. " @ " .. new .. "': '%' ends the replacement")
  end
  local src, line = currentsource()
  tinsert(_renaming, { old = old, new = new, src = src, line = line })
end

local string_gsub = string.gsub

function applyrenaming (s)
  for i = 1, getn(_renaming) do
    local rule = _renaming[i]
    local ok, m, n = pcall(string_gsub, s, rule.old, rule.new)
    if not ok then
      _curr_loc = { src = rule.src, line = rule.line }
      error("#invalid $renaming rule '" .. rule.old .. " @ " .. rule.new .. "': " .. m)
    end
    if n ~= 0 then
      return m
    end
  end
  return nil
end

-- A Lua name as written after "@" or made by a renaming rule, with its
-- literals; it goes into a C string literal, where a NUL byte cannot stand (the
-- runtime reads C strings).
function luaname (s, cname)
  if not strfind(s, "[%z\5]") then
    return s
  end
  s = restoreliterals(s)
  if strfind(s, "%z") then
    error("#the Lua name of '" .. cname .. "' holds a NUL byte, which a C string cannot carry")
  end
  return s
end

-- Text as the inside of a C string literal: quotes and backslashes escaped,
-- control bytes and bytes above 127 in octal, and the question marks of a
-- "??" (a trigraph in strict C) escaped.
local cescapes = { ['"'] = '\\"', ["\\"] = "\\\\", ["\n"] = "\\n", ["\t"] = "\\t" }

function cstring (s)
  if not strfind(s, "[%c\"\\?\128-\255]") then
    return s
  end
  s = string_gsub(s, "[%c\"\\\128-\255]", function (c)
    return cescapes[c] or format("\\%03o", strbyte(c))
  end)
  if strfind(s, "??", 1, true) then
    s = string_gsub(s, "%?", "\\?")
  end
  return s
end

-- What the generated code writes as a C name: an identifier, or identifiers
-- joined by "::".
function iscname (s)
  local pos, n = 1, strlen(s)
  while true do
    local _, e = strfind(s, "^[%a_][%w_]*", pos)
    if not e then
      return false
    end
    if e == n then
      return true
    end
    if strsub(s, e + 1, e + 2) ~= "::" then
      return false
    end
    pos = e + 3
  end
end

-- What the generated code writes as a C type: names with the marks, blanks,
-- brackets and template arguments a declaration may spell (no quote, no
-- backslash, nothing that ends a comment).
function isctype (s)
  if s == "" then
    return true
  end
  return strfind(s, "^[%a_:]") ~= nil and not strfind(s, "[^%w_:<>,%s%*&%(%)%[%]]")
end

-- Diagnostics name the file and line in the form compilers use, after the files
-- that included it: "In file included from main.pkg:3:", then
-- "lib.pkg:12: error: text" (or "warning: text"); "ombix: " when no position
-- is known. A user error also shows the first line of its statement.
local function where (src, line)
  if not src then
    return "ombix: "
  end
  local chain = {}
  local p, at = src.parent, src.at
  while p do
    tinsert(chain, "In file included from " .. p.file .. ":" .. at .. ":\n")
    p, at = p.parent, p.at
  end
  return table.concat(chain) .. src.file .. ":" .. line .. ": "
end

-- Code as it was written: the one-word pseudo-types of preprocessing back in C
-- spelling, and the literals back in place.
local function cspelling (s)
  s = gsub(gsub(gsub(s, "_userdata", "void*"), "_cstring", "char*"), "_lstate", "lua_State*")
  return restoreliterals(s)
end

-- The statement being read: the text that holds it and where it starts and
-- stops. Its line is copied out only when a diagnostic shows it: a copy for
-- every statement was a new long string each time, and Lua's hash of long
-- strings reads only some of their characters, so such copies share hash
-- chains and made large packages cost more than their size.
local codetext, codefirst, codestop

function setcurrentcode (s, first, stop)
  codetext, codefirst, codestop = s, first, stop
end

-- The statement's text up to its first line break (nil between statements).
function currentcode ()
  if not codetext then
    return nil
  end
  local q = strfind(codetext, "\n", codefirst, true)
  if not q or q > codestop then
    q = codestop + 1
  end
  return strsub(codetext, codefirst, q - 1)
end

local function statementline ()
  local _, _, line = strfind(currentcode(), "^%s*([^\n]*)")
  return cspelling(line)
end

-- The position prefix of a Lua error message ("file:line: ", or "") and its text.
function errorlabel (msg)
  local _, _, label, text = strfind(msg, "^(.-:%d+:%s*)(.*)$")
  if not label then
    return "", msg
  end
  return label, text
end

-- The message handler of the generator's protected calls: an internal error
-- keeps the traceback of where it was raised; user errors and tables (skipped
-- statements, errors that kept their traceback) pass unchanged.
function keeptraceback (e)
  if rawtype(e) == "table" then
    return e
  end
  e = tostring(e)
  local label, text = errorlabel(e)
  if strsub(text, 1, 1) == "#" then
    return e
  end
  return { label = label, text = text, traceback = debug.traceback("", 2) }
end

-- s is the message (a user error begins with "#"); f the position prefix of an
-- internal error and tb its traceback.
function ombix_error (s, f, tb)
  local out = _OUTPUT
  _OUTPUT = _STDERR
  if strsub(s, 1, 1) == "#" then
    local src, line = currentsource()
    write(where(src, line) .. "error: " .. strsub(s, 2) .. "\n")
    if src and not _curr_loc and codetext then
      write("    " .. statementline() .. "\n")
    end
  else
    write("ombix: internal error: " .. (f or "") .. s .. "\n" .. (tb or debug.traceback()) .. "\n")
  end
  _OUTPUT = out
end

-- pos, when given, is the position in _curr_text that the warning is about.
function warning (msg, pos)
  local out = _OUTPUT
  _OUTPUT = _STDERR
  local src, line
  if pos and _curr_text and not _curr_loc then
    src, line = sourceat(_curr_text, pos)
  else
    src, line = currentsource()
  end
  write(where(src, line) .. "warning: " .. msg .. "\n")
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
    -- an alias of a class names the class: objects carry the class's type
    local td = global_typedefs[ft]
    if td and not td.ptr and td.type ~= td.utype and not isbasic(ft) then
      local mod, base = applytypedef(ft)
      local t = typevar(base)
      if strfind(mod, "const") and strsub(t, 1, 6) ~= "const " then
        t = "const " .. t
      end
      return t
    end
    return ft
  end
  -- unknown in a known class: Value::Members is Json::Value::Members
  local _, _, head, rest = strfind(type, "^([_%w]+)::(.+)$")
  local scope = head and findtype(head)
  if scope and scope ~= head and not isbasic(scope) then
    type = scope .. "::" .. rest
  end
  _usertype[type] = type
  return type
end

-- A cast to a constant value type means nothing (and -Wextra says so): the
-- const of a basic value goes; a pointer keeps what it points to.
function castable (type, ptr)
  if ptr == "" and strsub(type, 1, 6) == "const " and strsub(type, -1) ~= "*" then
    return strsub(type, 7)
  end
  return type
end

-- A declarator as a message quotes it: in C spelling, with its literals, on one line.
function showcode (s)
  return cspelling(gsub(gsub(s, "%s+", " "), " ([,%)])", "%1"))
end

-- f as a function that remembers its results (never nil) for up to limit
-- arguments at a time: the names and types the emitters ask about come again and
-- again, and a lookup is cheaper than the string functions.
local function remembered (f, limit)
  local known, count = {}, 0
  return function (x)
    local r = known[x]
    if r == nil then
      r = f(x)
      if count == limit then
        known, count = {}, 0
      end
      count = count + 1
      known[x] = r
    end
    return r
  end
end

-- A type without its "const" words.
unconst = remembered(function (type)
  if not strfind(type, "const ", 1, true) then
    return type
  end
  return (string_gsub(type, "const ", ""))
end, 4096)

-- A name without the scopes before its last "::".
unscoped = remembered(function (name)
  if not strfind(name, "::", 1, true) then
    return name
  end
  return (string_gsub(name, "^.*::", ""))
end, 4096)

-- The kind of a basic type, or nil, as the current scope's type aliases resolve it.
local function basickind (type)
  local m, t = applytypedef(unconst(type))
  local b = _basic[t]
  if b == "integer" and hasword(m, "unsigned") then
    return "unsigned"
  end
  return b
end

-- answer(x, scope) remembered for each x in the current scope: the wrappers ask
-- of the same few types again and again. Returns the function that asks and the
-- one that forgets every answer, which the scope's change calls itself and the
-- containers call when they add what may change an answer. An answer of nil is
-- asked again.
function scopedanswers (answer)
  local answers, scope = {}, false
  local function forget ()
    if next(answers) ~= nil then
      answers = {}
    end
    scope = false
  end
  local function ask (x)
    local curr = classContainer.curr
    if curr ~= scope then
      forget()
      scope = curr
    end
    local a = answers[x]
    if a == nil then
      a = answer(x, curr)
      answers[x] = a
    end
    return a
  end
  return ask, forget
end

-- basickind's answers, forgotten when an entity, alias or enumeration is added
local basickindof
basickindof, forgetbasickinds = scopedanswers(function (type) return basickind(type) or false end)

-- The kind of a basic type and the C type its pushes cast to (_kinds, in the
-- marshalling of declarations), or nil.
function isbasic (type)
  local b = basickindof(type)
  if b then
    local kind = _kinds[b]
    return b, kind and kind.ctype
  end
  return nil
end

-- Whether a text of blank-separated words holds the word w.
function hasword (s, w)
  if s == "" then
    return false
  end
  return strfind(" " .. s .. " ", "%s" .. w .. "%s") ~= nil
end

-- Separator patterns are built once per separator.
local splitpatterns = setmetatable({}, { __index = function (t, sep)
  local p = "^%s*(.-)%s*" .. sep .. "%s*"
  t[sep] = p
  return p
end })

-- The bytes that %s matches.
local blank = { [9] = true, [10] = true, [11] = true, [12] = true, [13] = true, [32] = true }

-- s without the blanks around it; most texts come trimmed already.
function trim (s)
  if blank[strbyte(s, 1)] or blank[strbyte(s, -1)] then
    return (gsub(s, "^%s*(.-)%s*$", "%1"))
  end
  return s
end

function split (s, t)
  local l = { n = 0 }
  local ns = trim(s)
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

-- The blank-separated words of s, as split(s, "%s%s*") gives them: one empty
-- word for a blank text.
function words (s)
  local l, n = {}, 0
  for w in string.gfind(s, "%S+") do
    n = n + 1
    l[n] = w
  end
  if n == 0 then
    n = 1
    l[1] = ""
  end
  l.n = n
  return l
end

-- split at the commas outside parentheses, brackets, braces and template
-- argument lists: a default value or a template argument may hold commas. A
-- "<" counts only right after a name (a template), so 1 << 3 and a < b do not.
function splitlist (s)
  if not strfind(s, "[%(%[{<\5]") then
    return split(s, ",")
  end
  local l = { n = 0 }
  local depth, angle, from, pos = 0, 0, 1, 1
  while true do
    local b = strfind(s, "[,%(%)%[%]{}<>]", pos)
    if not b then
      break
    end
    local c = strsub(s, b, b)
    if c == "," and depth == 0 and angle == 0 then
      l.n = l.n + 1
      l[l.n] = strsub(s, from, b - 1)
      from = b + 1
    elseif c == "(" or c == "[" or c == "{" then
      depth = depth + 1
    elseif c == ")" or c == "]" or c == "}" then
      depth = max(depth - 1, 0)
    elseif c == "<" and strfind(strsub(s, b - 1, b - 1), "[%w_]") and strsub(s, b + 1, b + 1) ~= "<" then
      angle = angle + 1
    elseif c == ">" and angle > 0 then
      angle = angle - 1
    end
    pos = b + 1
  end
  l.n = l.n + 1
  l[l.n] = strsub(s, from)
  for i = 1, l.n do
    l[i] = trim(l[i])
  end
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

-- The output is buffered: the fragments, with the blanks and line breaks the rule
-- puts between them, are appended to a list that goes out in one write per batch,
-- since a write per fragment cost a call and a check of the handle each. The list
-- belongs to one handle (pendingout); a fragment for another current output flushes
-- it first, and everything else that writes, closes a handle or changes the current
-- output calls flushoutput before it does. Each writer below checks the handle and
-- the size of the list itself: a call for that on every fragment cost more.
local strbyte, select, unpack, rawtype = strbyte, select, unpack, rawtype
local filewrite = _STDOUT.write
local pending, npending, pendingout = {}, 0, nil
local batch = 1024  -- fragments per write, well within the stack that unpack can fill

function flushoutput ()
  local n = npending
  -- counted as written first, so that a failed write is not tried again
  npending = 0
  for i = 1, n, batch do
    filewrite(pendingout, unpack(pending, i, min(i + batch - 1, n)))
  end
end

-- Each byte's one-character string, so that the last character of a fragment is
-- found without making a string.
local charof = {}
for c = 0, 255 do charof[c] = strchar(c) end

-- What _cont becomes after a fragment that ends with each byte, or false for the
-- bytes that end a line: one lookup where a single fragment is written.
local contafter = {}
for c = 0, 255 do contafter[c] = not breakers[c] and charof[c] end

-- What the rule needs of a text fragment, as one number: its last byte, plus word
-- when the fragment starts a word; empty (no byte, so charof and breakers know
-- nothing of it) for the empty one. Most fragments are the same few texts again
-- and again, so the shape of each is kept rather than read byte by byte on every
-- write: for up to shapelimit of them at a time, which holds nearly all that come
-- again soon and keeps memory small.
local word, empty = 256, -1
local shapeof, nshapes, shapelimit = {}, 0, 4096

local function learnshape (f)
  local s = strbyte(f, -1)
  if not s then
    s = empty
  elseif wordstart[strbyte(f, 1)] then
    s = s + word
  end
  if rawtype(f) == "string" then
    if nshapes == shapelimit then
      shapeof, nshapes = {}, 0
    end
    nshapes = nshapes + 1
    shapeof[f] = s
  end
  return s
end

-- Most calls write one fragment, which makes no table.
function output (f, g, ...)
  if g ~= nil then
    return outputlist({ f, g, ... }, select("#", ...) + 2)
  end
  if f == nil then
    return
  end
  local last = shapeof[f] or learnshape(f)
  if last == empty then
    return
  end
  local out = _OUTPUT
  if out ~= pendingout then
    flushoutput()
    pendingout = out
  end
  local n = npending
  if last >= word then
    last = last - word
    local cont = _cont
    if cont and not nospace[cont] then
      n = n + 1
      pending[n] = " "
    end
  end
  n = n + 1
  pending[n] = f
  local cont = contafter[last]
  if cont then
    _cont = cont
  else
    n = n + 1
    pending[n] = "\n"
    _cont = nil
  end
  npending = n
  if n >= batch then
    flushoutput()
  end
end

-- The fragments list[1] to list[count], written as output writes its arguments.
function outputlist (list, count)
  local out = _OUTPUT
  if out ~= pendingout then
    flushoutput()
    pendingout = out
  end
  local n = npending
  local cont = _cont
  local last = empty
  -- locals, as the loop reads them for every fragment
  local pending, shapeof, charof, nospace = pending, shapeof, charof, nospace
  for i = 1, count do
    local f = list[i]
    last = shapeof[f] or learnshape(f)
    if last ~= empty then
      if last >= word then
        last = last - word
        if cont and not nospace[cont] then
          n = n + 1
          pending[n] = " "
        end
      end
      n = n + 1
      pending[n] = f
      cont = charof[last]
    end
  end
  if breakers[last] then
    n = n + 1
    pending[n] = "\n"
    cont = nil
  end
  _cont = cont
  npending = n
  if n >= batch then
    flushoutput()
  end
end

-- C code that names an entity (the type of an object check, the name of a
-- wrapper), kept as its pieces until it is written, for the reason outputjoined
-- gives below.
function codepieces (...)
  return { n = select("#", ...), ... }
end

-- A piece goes into the buffer unread, so its type is checked where it comes in:
-- a bad one would otherwise fail only when the buffer is written.
local istext = { string = true, number = true }

local function badpiece (t)
  error("a piece of output code is a " .. t .. ", not text")
end

-- A piece, or the pieces of a list of codepieces (lists within it too), appended
-- to all after its n pieces; returns the new count.
local function addpiece (all, n, piece)
  local t = rawtype(piece)
  if t == "table" then
    for i = 1, piece.n do
      n = addpiece(all, n, piece[i])
    end
  elseif istext[t] then
    n = n + 1
    all[n] = piece
  else
    badpiece(t)
  end
  return n
end

-- The pieces of the last outputcode, kept for the next: a table for every line
-- that names an entity was garbage the collector had to follow. Slots past the
-- count hold pieces written before.
local codeline = {}

-- After n pending fragments, the end of a line whose last piece is piece: the line
-- break and the next blank follow from its last byte. Returns the new count.
local function endline (n, piece)
  local last = shapeof[piece] or learnshape(piece)
  if last >= word then
    last = last - word
  end
  if breakers[last] then
    n = n + 1
    pending[n] = "\n"
    _cont = nil
  else
    _cont = charof[last]
  end
  return n
end

-- The pieces line[1] to line[count] written as one fragment: the blank before it
-- follows from the first piece, the line break and the next blank from the last.
local function outputline (line, count)
  local out = _OUTPUT
  if out ~= pendingout then
    flushoutput()
    pendingout = out
  end
  local n = npending
  local cont = _cont
  if cont and not nospace[cont] and (shapeof[line[1]] or learnshape(line[1])) >= word then
    n = n + 1
    pending[n] = " "
  end
  local pending = pending
  for i = 1, count do
    pending[n + i] = line[i]
  end
  n = endline(n + count, line[count])
  npending = n
  if n >= batch then
    flushoutput()
  end
end

-- The arguments written as one fragment, as outputjoined writes them, each list
-- of codepieces among them in its place.
function outputcode (...)
  local n = 0
  for i = 1, select("#", ...) do
    n = addpiece(codeline, n, (select(i, ...)))
  end
  outputline(codeline, n)
end

-- The pieces written as if they were one fragment, without joining them: a line
-- that names an entity (a registration, a message) would otherwise be a new long
-- string for every entity, and Lua's hash of long strings reads only some of
-- their characters, so such strings share hash chains and make large packages
-- cost more than their size. The first and the last piece must not be empty
-- (a piece between them may be). The pieces go out in one write of their own, after
-- what is pending: copying them into the list one by one cost more than that.
function outputjoined (first, ...)
  flushoutput()
  local out = _OUTPUT
  pendingout = out
  local cont = _cont
  if cont and not nospace[cont] and (shapeof[first] or learnshape(first)) >= word then
    filewrite(out, " ", first, ...)
  else
    filewrite(out, first, ...)
  end
  local count = select("#", ...)
  npending = endline(0, count > 0 and select(count, ...) or first)
end
