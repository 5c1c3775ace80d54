-- classPackage: reading, include expansion and preprocessing of a package, the
-- positions of its text, and the frame of the binding file and of the header.

classPackage = {
  classtype = "package",
}
classPackage.__index = classPackage
setmetatable(classPackage, classContainer)

local strfind, strsub, gsub, strlen = strfind, strsub, gsub, strlen

function classPackage:print ()
  print("Package: " .. self.name)
  self:each("print", "", "")
end
local string_gsub = string.gsub

-- The files a run reads, in reading order: the driver refuses to write over them
-- and lists them in the dependency file.
_readfiles = {}

-- Every file a run reads comes through here: the package, included packages,
-- headers and Lua files (nil reads standard input). Returns the text, or nil
-- and the io library's message.
function readsource (path)
  if not path then
    return _STDIN:read("*a") or ""
  end
  local handle, msg = openfile(path, "r")
  if not handle then
    return nil, msg
  end
  tinsert(_readfiles, path)
  local text, err = handle:read("*a")
  closefile(handle)
  if not text then
    return nil, path .. ": " .. tostring(err)
  end
  return text
end

local function linebreaks (s)
  local _, n = string_gsub(s, "\n", "\n")
  return n
end

-- Only the line breaks of a text: what stands for removed text, so that every
-- line of the package text keeps its number.
local function onlybreaks (s)
  return strrep("\n", linebreaks(s))
end

-- What gsub(code, "([^%w_])" .. word .. tail, ...) gives, where tail is anchored
-- after the word and its captures are handed to replace: the plain search jumps
-- from word to word, where the pattern is tried at every byte of the text.
local function replaceafterword (code, word, tail, replace)
  local pieces, n, copied = {}, 0, 1
  local from, length = 2, strlen(word)
  while true do
    local at = strfind(code, word, from, true)
    if not at then
      break
    end
    local found = { strfind(code, tail, at + length) }
    if found[1] and strfind(code, "^[^%w_]", at - 1) then
      pieces[n + 1] = strsub(code, copied, at - 1)
      pieces[n + 2] = replace(unpack(found, 3))
      n = n + 2
      copied = found[2] + 1
      from = copied + 1
    else
      from = at + 1
    end
  end
  if n == 0 then
    return code
  end
  pieces[n + 1] = strsub(code, copied)
  return table.concat(pieces)
end

-- "word *" (blanks and line breaks between them too) as the one word pseudo, the
-- line breaks kept in front of it.
local function pseudotype (code, word, pseudo)
  code = replaceafterword(code, word, "^[ \t]*%*", function ()
    return pseudo .. " "
  end)
  return replaceafterword(code, word, "^([ \t]*\n%s*)%*", function (blanks)
    return onlybreaks(blanks) .. pseudo .. " "
  end)
end

-- Positions. The package text is made of segments, each a stretch of one source
-- (the package, an included file) starting at a known line of it. A source is
-- { file, dir, parent (the including source), at (the line of the directive there),
-- kind ("package", "marked" for header stretches, "header" for whole headers) }.
-- Preprocessing keeps every line break, so a line of the final text is the same
-- line of the expanded text, and a segment maps it to its file and line.
_segments = { n = 0 }

local function addsegment (first, src, line)
  local n = _segments.n + 1
  _segments.n = n
  _segments[n] = { first = first, src = src, line = line }
end

local function segmentat (line)
  local lo, hi = 1, _segments.n
  if hi == 0 then
    return nil
  end
  while lo < hi do
    local mid = floor((lo + hi + 1) / 2)
    if _segments[mid].first <= line then
      lo = mid
    else
      hi = mid - 1
    end
  end
  return _segments[lo]
end

-- The line of position pos in text. Lookups mostly move forward through one
-- text, so the count goes on from the last one.
local lastext, lastpos, lastline = nil, 1, 1

function lineat (text, pos)
  if text ~= lastext or pos < lastpos then
    lastext, lastpos, lastline = text, 1, 1
  end
  if pos > lastpos then
    lastline = lastline + linebreaks(strsub(text, lastpos, pos - 1))
    lastpos = pos
  end
  return lastline
end

-- The source and line of a line of the package text.
function sourceofline (line)
  local seg = segmentat(line)
  if not seg then
    return nil
  end
  return seg.src, seg.line + line - seg.first
end

-- The source and line of a position of text.
function sourceat (text, pos)
  return sourceofline(lineat(text, pos))
end

-- The source of the statement being processed (set by the parser as _curr_pos
-- in _curr_text), or of the directive being expanded (_curr_loc).
function currentsource ()
  if _curr_loc then
    return _curr_loc.src, _curr_loc.line
  end
  if _curr_pos and _curr_text then
    return sourceat(_curr_text, _curr_pos)
  end
  return nil
end

-- True when the statement being parsed comes from a header bound whole: what it
-- does not support is skipped with a warning there, and an error elsewhere.
function inwholeheader ()
  local src = currentsource()
  return src ~= nil and src.kind == "header"
end

-- String and character literals of declarations are kept aside while the text is
-- preprocessed and parsed; a declaration takes its literals back (defaults).
_literals = {}

-- Words removed from declarations: those of $ignore (true, or "call" when the
-- argument list that follows goes too) and the macros a header defines empty.
_ignored = {}

-- Declarations not bound: $ignore of a qualified name (b2Body::SetUserData, ::f).
_excluded = {}

function excluded (name)
  if not next(_excluded) then
    return false
  end
  return _excluded[getnamespace(classContainer.curr) .. unscoped(name)] ~= nil
end

function restoreliterals (s)
  if not strfind(s, "\5", 1, true) then
    return s
  end
  return (string_gsub(s, "\5(%d+)\6", function (n) return _literals[tonumber(n)] end))
end

local function dirname (path)
  local _, _, dir = strfind(path, "^(.*/)")
  return dir or ""
end

local marker = "[Oo][Mm][Bb][Ii][Xx]_"
local markedline = "\n([^\n]-)" .. marker .. "([^%s]*)[^\n]*\n"
local endofstretch = "(.-)\n[^\n]*" .. marker .. "[Ee][Nn][Dd][^\n]*\n"

-- The marked stretches and marked lines of a header, each with the line of the
-- header it starts at; a line ending in a comment opener (the mark's comment)
-- contributes the text before it.
local function markedstretches (fn, s, src)
  local pieces = {}
  s = "\n" .. s .. "\n"
  local line = 0
  local pos = 1
  local b, e, c, t = strfind(s, markedline, pos)
  while e do
    line = line + linebreaks(strsub(s, pos, b))
    local first = line
    if strlower(t) == "begin" then
      local _, f
      _, f, c = strfind(s, endofstretch, e)
      if not f then
        _curr_loc = { src = src, line = first }
        error("#Unbalanced 'ombix_begin' directive in header file '" .. fn .. "'")
      end
      e = f
    else
      c = gsub(c, "/%*%s*$", "")
    end
    tinsert(pieces, { text = c .. "\n", line = first })
    line = line + linebreaks(strsub(s, b + 1, e - 1))
    pos = e
    b, e, c, t = strfind(s, markedline, pos)
  end
  return pieces
end

-- Include directives: $cfile, $hfile, $pfile, $lfile and $include, with a file
-- name in double quotes or, for the system's include directories, in angle brackets.
local directive = "\n[ \t]*%$(%a+)[ \t]*([\"<])([^\n\">]*)[\">][ \t\r]*\n"
local systemdirs = { "/usr/local/include/", "/usr/include/" }
local maxincludedepth = 64

-- Finds and reads an included file: beside the including file first, then in the
-- working directory; a name in angle brackets in the system's include directories.
local function readincluded (name, angle, src)
  local candidates = {}
  if angle then
    for _, d in ipairs(systemdirs) do tinsert(candidates, d .. name) end
  else
    if strsub(name, 1, 1) ~= "/" and src.dir ~= "" then
      tinsert(candidates, src.dir .. name)
    end
    tinsert(candidates, name)
  end
  local msg
  for _, path in ipairs(candidates) do
    local text
    text, msg = readsource(path)
    if text then
      return text, path
    end
  end
  if angle then
    error("#" .. name .. ": not found in " .. table.concat(systemdirs, " "))
  end
  error("#" .. msg .. ": " .. name)
end

local function isincluding (src, path)
  local depth = 0
  while src do
    if src.path == path then
      return true
    end
    depth = depth + 1
    src = src.parent
  end
  return depth > maxincludedepth
end

local function includekind (word)
  if word == "include" then
    return "include"
  end
  local _, _, k = strfind(word, "^(.)file$")
  return k
end

-- Builds the expanded package text: pieces of text, each entered as a segment.
local function newtext ()
  return { n = 0, line = 1, size = 0 }
end

-- Files that include others many times over multiply: the text stops at a size
-- far beyond any real package (the generator needs some hundred bytes of memory
-- for each byte of it).
local maxtextsize = 2 ^ 30

local function emit (out, piece, src, line)
  if piece == "" then
    return
  end
  out.size = out.size + strlen(piece)
  if out.size > maxtextsize then
    error("#the package text grows beyond 1 GiB (do files include each other many times?)")
  end
  addsegment(out.line, src, line)
  out.n = out.n + 1
  out[out.n] = piece
  out.line = out.line + linebreaks(piece)
end

local expand

-- The files of headers bound whole read at most once ("#pragma once", an include
-- guard), and the files read.
local onceonly, headersread = {}, {}
local quotedinclude = "\n[ \t]*#[ \t]*include[ \t]*\"([^\n\"]*)\"[^\n]*"

-- A path without "." and "dir/.." steps: one name for a header however it is
-- reached (glm's headers include each other through "../").
local function normalpath (path)
  local parts, n = {}, 0
  for p in string.gfind(path, "[^/]+") do
    if p == ".." and n > 0 and parts[n] ~= ".." then
      parts[n] = nil
      n = n - 1
    elseif p ~= "." then
      n = n + 1
      parts[n] = p
    end
  end
  local s = table.concat(parts, "/", 1, n)
  if strsub(path, 1, 1) == "/" then
    return "/" .. s
  end
  return s
end

-- Whether a header's text is all inside an include guard (#ifndef X, #define X
-- before anything else but comments): read a second time, it adds nothing.
local function hasincludeguard (text)
  local pos = 1
  while true do
    local _, e = strfind(text, "^%s*/%*.-%*/", pos)
    if not e then
      _, e = strfind(text, "^%s*//[^\n]*", pos)
    end
    if not e then
      break
    end
    pos = e + 1
  end
  local _, e, guard = strfind(text, "^%s*#[ \t]*ifndef[ \t]+([%w_]+)[^\n]*\n", pos)
  return guard ~= nil and strfind(text, "^[ \t]*#[ \t]*define[ \t]+" .. guard .. "%f[^%w_]", e + 1) ~= nil
end

-- Copies the text of a header bound whole into out, and in place of each of its
-- #include lines with a name in quotes the header it names, found beside it and
-- bound whole too, as the compiler reads it: its macros and types are the
-- header's. Names in angle brackets (the system's and other libraries' headers)
-- are not read, nor a header that is being read already (its include guard would
-- stop it) or one of "#pragma once" read before; a header not found is reported
-- where the preprocessor meets the line.
local function expandheader (out, text, src, line)
  if strfind(text, "\n[ \t]*#[ \t]*pragma[ \t]+once") or hasincludeguard(text) then
    onceonly[src.path] = true
  end
  headersread[src.path] = true
  local from, pos = 1, 1
  while true do
    local b, e, name = strfind(text, quotedinclude, pos)
    if not b then
      break
    end
    pos = e + 1
    local path = normalpath(strsub(name, 1, 1) == "/" and name or src.dir .. name)
    local included
    if isincluding(src, path) or (onceonly[path] and headersread[path]) then
      included = ""
    else
      included = readsource(path)
    end
    if included then
      local piece = strsub(text, from, b)
      emit(out, piece, src, line)
      line = line + linebreaks(piece)
      if included ~= "" then
        local nested = { file = path, path = path, dir = dirname(path), parent = src, at = line, kind = "header" }
        expandheader(out, "\n" .. included .. "\n", nested, 0)
      end
      from = e + 1
    end
  end
  emit(out, strsub(text, from), src, line)
end

-- The text that an include directive of the given kind stands for.
local function include (out, kind, name, angle, src, line)
  _curr_loc = { src = src, line = line }
  local text, path = readincluded(name, angle, src)
  if isincluding(src, path) then
    error("#'" .. name .. "' includes itself (directly or through other files)")
  end
  local child = { file = path, path = path, dir = dirname(path), parent = src, at = line }
  if kind == "c" or kind == "h" then
    emit(out, '$#include "' .. name .. '"\n', src, line)
    child.kind = "marked"
    local pieces = markedstretches(name, text, child)
    if getn(pieces) == 0 then
      warning("nothing to bind in '" .. name .. "': it has no ombix marks (bind it whole with $include)")
    end
    for _, p in ipairs(pieces) do
      expand(out, p.text, child, p.line)
    end
  elseif kind == "p" then
    child.kind = "package"
    expand(out, "\n" .. text .. "\n", child, 0)
  elseif kind == "l" then
    child.kind = "lua"
    emit(out, "$[", src, line)
    emit(out, "\n" .. text, child, 0)
    emit(out, "\n$]\n", src, line + 1)
  elseif kind == "include" then
    if angle then
      emit(out, "$#include <" .. name .. ">\n", src, line)
    else
      emit(out, '$#include "' .. name .. '"\n', src, line)
    end
    child.kind = "header"
    if not (onceonly[path] and headersread[path]) then
      expandheader(out, "\n" .. text .. "\n", child, 0)
    end
  else
    error("#Invalid include directive (use $cfile, $hfile, $pfile, $lfile or $include)")
  end
  _curr_loc = nil
end

-- Copies text (whose first character is at the given line of src) into out,
-- expanding its include directives in place, nested ones first.
function expand (out, text, src, line)
  local from, pos = 1, 1
  while true do
    local b, e, word, open, name = strfind(text, directive, pos)
    if not b then
      break
    end
    local kind = includekind(word)
    if kind then
      local piece = strsub(text, from, b)
      emit(out, piece, src, line)
      line = line + linebreaks(piece)
      include(out, kind, name, open == "<", src, line)
      from, line = e + 1, line + 1
    end
    pos = e
  end
  emit(out, strsub(text, from), src, line)
end

-- The C preprocessor lines of a package text. Conditionals are evaluated with
-- the macros the text defines (and __cplusplus, since declarations are read as
-- C++); #define lines stay for the parser, except in headers bound whole, where
-- only numeric constants are bound and a macro defined empty (or as attributes
-- only) is ignored where it is used (an export macro). Other directives are dropped.

local keywords = {}
for w in string.gfind("inline static extern const volatile void char short int long float double " ..
                      "signed unsigned bool struct class union enum typedef virtual", "%S+") do
  keywords[w] = true
end

-- A bitwise operation on non-negative integers, bit by bit, over the 64 bits
-- that the preprocessor's numbers have.
local function bitwise (a, b, f)
  local r, bit = 0, 1
  a, b = floor(a), floor(b)
  for _ = 1, 64 do
    if not (a > 0 or b > 0) then
      break
    end
    if f(math.mod(a, 2), math.mod(b, 2)) then
      r = r + bit
    end
    a, b, bit = floor(a / 2), floor(b / 2), bit * 2
  end
  return r
end

local maxconditionnesting = 200
local maxexpansions, expansions, condition = 10000, 0, nil

-- The tokens of an #if expression, and its binary operators by precedence, the
-- loosest first.
local conditiontokens = { "^%d[%w%.]*", "^[%a_][%w_]*", "^\5%d+\6", "^&&", "^||", "^==", "^!=",
                          "^<=", "^>=", "^<<", "^>>", "^[%(%)!~%-%+%*/%%<>&|%^%?:,]" }
local binary = {
  { "||", function (a, b) return (a ~= 0 or b ~= 0) and 1 or 0 end },
  { "&&", function (a, b) return (a ~= 0 and b ~= 0) and 1 or 0 end },
  { "|", function (a, b) return bitwise(a, b, function (x, y) return x + y > 0 end) end },
  { "^", function (a, b) return bitwise(a, b, function (x, y) return x ~= y end) end },
  { "&", function (a, b) return bitwise(a, b, function (x, y) return x + y == 2 end) end },
  { "==", function (a, b) return a == b and 1 or 0 end, "!=", function (a, b) return a ~= b and 1 or 0 end },
  { "<", function (a, b) return a < b and 1 or 0 end, ">", function (a, b) return a > b and 1 or 0 end,
    "<=", function (a, b) return a <= b and 1 or 0 end, ">=", function (a, b) return a >= b and 1 or 0 end },
  { "<<", function (a, b) return a * 2 ^ b end, ">>", function (a, b) return floor(a / 2 ^ b) end },
  { "+", function (a, b) return a + b end, "-", function (a, b) return a - b end },
  { "*", function (a, b) return a * b end, "/", function (a, b) return b ~= 0 and floor(a / b) or 0 end,
    "%", function (a, b) return b ~= 0 and math.mod(a, b) or 0 end },
}

-- Evaluates the expression of an #if line; unknown names are 0, as in C.
local function evaluate (expr, macros, depth)
  if depth == 0 then
    expansions, condition = 0, expr
  end
  local tokens, n = {}, 0
  local pos = 1
  while true do
    local b, e = strfind(expr, "^%s+", pos)
    if b then pos = e + 1 end
    if pos > strlen(expr) then break end
    local tok
    for _, p in ipairs(conditiontokens) do
      b, e = strfind(expr, p, pos)
      if b then tok = strsub(expr, b, e) break end
    end
    if not tok then
      error("#cannot evaluate the condition '" .. restoreliterals(expr) .. "'")
    end
    n = n + 1
    tokens[n] = tok
    pos = e + 1
  end
  local i = 1
  local function peek () return tokens[i] end
  local function take () i = i + 1 return tokens[i - 1] end
  local function fail () error("#cannot evaluate the condition '" .. restoreliterals(expr) .. "'") end
  local level
  -- operators and parentheses nest by recursion: a bound keeps it in Lua's stack
  local nesting = 0
  local function unary ()
    local t = take()
    if t == nil then fail() end
    nesting = nesting + 1
    if nesting > maxconditionnesting then
      error("#the condition '" .. restoreliterals(expr) .. "' nests too deeply")
    end
    local v
    if t == "!" then v = unary() == 0 and 1 or 0
    elseif t == "-" then v = -unary()
    elseif t == "+" then v = unary()
    elseif t == "~" then v = -unary() - 1
    elseif t == "(" then
      v = level(1)
      if take() ~= ")" then fail() end
    end
    nesting = nesting - 1
    if v then
      return v
    end
    if t == "defined" then
      local paren = peek() == "("
      if paren then take() end
      local name = take()
      if not name or not strfind(name, "^[%a_]") then fail() end
      if paren and take() ~= ")" then fail() end
      return macros[name] and 1 or 0
    end
    if strfind(t, "^%d") then
      local digits = gsub(t, "[uUlL]+$", "")
      local v
      if strfind(digits, "^0[xX]") then
        v = tonumber(strsub(digits, 3), 16)
      elseif strfind(digits, "^0%d") then
        v = tonumber(digits, 8)
      else
        v = tonumber(digits)
      end
      return v or fail()
    end
    if strfind(t, "^[%a_]") then
      if peek() == "(" then
        -- a function-like macro or a compiler query: not known here
        local d = 0
        repeat
          local p = take()
          if p == "(" then d = d + 1 elseif p == ")" then d = d - 1 elseif p == nil then fail() end
        until d == 0
        return 0
      end
      if t == "true" then return 1 end
      local value = macros[t]
      if value and value ~= "" and depth < 20 then
        -- macros that name other macros several times grow exponentially
        expansions = expansions + 1
        if expansions > maxexpansions then
          error("#the condition '" .. restoreliterals(condition) .. "' expands too many macros")
        end
        return evaluate(value, macros, depth + 1)
      end
      return 0
    end
    if strfind(t, "^\5") then
      local lit = _literals[tonumber(strsub(t, 2, -2))]
      return strbyte(lit, 2) or 0
    end
    fail()
  end
  function level (l)
    if l > getn(binary) then
      return unary()
    end
    local v = level(l + 1)
    while true do
      local t, op = peek(), nil
      local ops = binary[l]
      for k = 1, getn(ops), 2 do
        if ops[k] == t then op = ops[k + 1] end
      end
      if not op then break end
      take()
      v = op(v, level(l + 1))
    end
    if l == 1 and peek() == "?" then
      take()
      local a = level(1)
      if take() ~= ":" then fail() end
      local b = level(1)
      v = (v ~= 0) and a or b
    end
    return v
  end
  local v = level(1)
  if i <= n then fail() end
  return v
end

local expandmacros

-- A #define of a header bound whole: kept (a numeric constant), or dropped with
-- the reason; a macro defined empty joins the ignored words. The second result
-- is true for a macro to expand where it is used.
local function headerdefine (name, params, value, expandable)
  -- #define X X: the name stays what it is (an enumerator, a function)
  if value == name then
    return false
  end
  if params ~= "" then
    warning("function-like macro '" .. name .. "' is not bound")
    return false, true
  end
  -- a reserved name (__STDC_LIMIT_MACROS, _FOO_H) is the implementation's, no API
  if strfind(name, "^__") or strfind(name, "^_%u") then
    return false, true
  end
  -- what the value stands for: lzma_attribute((__pure__)) may be nothing
  if next(expandable) then
    value = trim(expandmacros(value, expandable, { [name] = true }, 0))
  end
  -- an export macro: empty, or only attributes, which declarations lose anyway
  local bare = gsub(gsub(gsub(value, "__attribute__%s*%b()", ""), "__declspec%s*%b()", ""), "%[%b[]%]", "")
  if strfind(bare, "^%s*$") then
    _ignored[name] = true
    return false
  end
  -- words only (extern, unsigned long, a type's name): part of declarations
  local onlywords = true
  for w in string.gfind(value, "[^%s%*&]+") do
    onlywords = onlywords and strfind(w, "^[%a_][%w_]*$")
                and (keywords[w] or _ignored[w] or expandable[w] or not strfind(w, "^[%u%d_]+$"))
  end
  if onlywords then
    return false, true
  end
  -- a call of a function is no constant: #define zlib_version zlibVersion()
  local call = false
  for f in string.gfind(value, "([%a_][%w_]*)%s*%(") do
    call = call or not (f == "sizeof" or keywords[f] or (expandable[f] and expandable[f].params))
  end
  local literal = false
  for l in string.gfind(value, "\5(%d+)\6") do
    literal = literal or strsub(_literals[tonumber(l)], 1, 1) == '"'
  end
  -- nor an assignment (= delete), a qualified name (std::snprintf) or a null pointer
  if literal or call or strfind(value, "%(%s*%*%s*%)") or strfind(value, "^=[^=]")
     or strfind(value, "%f[%w_]NULL%f[^%w_]") or strfind(value, "%f[%w_]nullptr%f[^%w_]")
     or strfind(value, "^[%a_][%w_]*::[%w_:]*$")
     or strfind(value, "__attribute__") or strfind(value, "__declspec")
     or strfind(value, "[{};]") then
    warning("macro '" .. name .. "' is not bound: only numeric constants are")
    return false, true
  end
  return true
end

-- The parameter names of a function-like macro, "..." for the variable ones.
local function macroparams (list)
  local params = {}
  for p in string.gfind(strsub(list, 2, -2), "[^,]+") do
    p = trim(p)
    tinsert(params, strfind(p, "%.%.%.$") and "..." or p)
  end
  return params
end

-- Macros of headers bound whole that are not bound as constants are expanded
-- where they are used, as the compiler expands them: declaration macros such as
-- CJSON_PUBLIC(type), OF((args)) or ZEXTERN. A macro is not expanded inside its
-- own expansion; the expanded text takes one line, followed by the line breaks
-- of the text it replaces.
local identifier = "%f[%w_][%a_][%w_]*"
local maxmacrodepth, maxmacroexpansions, macroexpansions = 64, 200000, 0

-- The arguments of a function-like macro's use whose name ends before pos: a
-- list, and the position of the closing parenthesis; nil when no "(" follows.
local function macroargs (text, pos)
  local _, e, list = strfind(text, "^%s*(%b())", pos)
  if not e then
    return nil
  end
  local args = splitlist(strsub(list, 2, -2))
  if args.n == 1 and strfind(args[1], "^%s*$") then
    return {}, e
  end
  return args, e
end

-- The body of a function-like macro with its parameters replaced: #p gives a
-- string literal, ## joins its neighbours.
local function substitute (macro, args)
  local values = {}
  for i, p in ipairs(macro.params) do
    if p == "..." then
      local rest = {}
      for k = i, getn(args) do tinsert(rest, args[k]) end
      values.__VA_ARGS__ = table.concat(rest, ",")
    else
      values[p] = trim(args[i] or "")
    end
  end
  local body = string_gsub(macro.body, "(#?)#%s*([%a_][%w_]*)", function (paste, p)
    if paste == "" and values[p] then
      tinsert(_literals, '"' .. string_gsub(values[p], "[\"]", "\%0") .. '"')
      return "\5" .. getn(_literals) .. "\6"
    end
  end)
  body = string_gsub(body, identifier, function (w) return values[w] end)
  return (string_gsub(body, "%s*##%s*", ""))
end

function expandmacros (text, macros, hidden, depth)
  if depth > maxmacrodepth then
    error("#macros expand too deeply in '" .. restoreliterals(text) .. "'")
  end
  local out, n, from, pos = {}, 0, 1, 1
  while true do
    local b, e = strfind(text, identifier, pos)
    if not b then
      break
    end
    pos = e + 1
    local name = strsub(text, b, e)
    local macro = macros[name]
    if macro and not hidden[name] then
      local body, stop = macro.body, e
      if macro.params then
        local args
        args, stop = macroargs(text, e + 1)
        if args then
          body = substitute(macro, args)
        end
      end
      if stop then
        macroexpansions = macroexpansions + 1
        if macroexpansions > maxmacroexpansions then
          error("#the macros of the headers expand more than " .. maxmacroexpansions .. " times")
        end
        hidden[name] = true
        body = expandmacros(body, macros, hidden, depth + 1)
        hidden[name] = nil
        n = n + 1
        out[n] = strsub(text, from, b - 1)
        n = n + 1
        out[n] = " " .. string_gsub(body, "\n", " ") .. " " .. onlybreaks(strsub(text, b, stop))
        from, pos = stop + 1, stop + 1
      end
    end
  end
  if n == 0 then
    return text
  end
  n = n + 1
  out[n] = strsub(text, from)
  return table.concat(out, "", 1, n)
end

local function cpplines (code)
  if not strfind(code, "\n[ \t]*#[ \t]*%a") then
    return code
  end
  local out, n = {}, 0
  local macros = { __cplusplus = "201703L", __STDC__ = "1" }
  local expandable = {}   -- the macros of headers that declarations use
  macroexpansions = 0
  local function active_text (chunk)
    if next(expandable) then
      return expandmacros(chunk, expandable, {}, 0)
    end
    return chunk
  end
  local frames = {}       -- one per open conditional: { outer, taken, sawelse }
  local active = true
  local pos = 1
  while true do
    local b, e, name = strfind(code, "\n[ \t]*#[ \t]*(%a+)", pos)
    if not b then
      break
    end
    -- the directive runs to the first line break not escaped by a backslash
    local stop = strfind(code, "\n", e + 1, true) or strlen(code) + 1
    while stop <= strlen(code) and strsub(code, stop - 1, stop - 1) == "\\" do
      stop = strfind(code, "\n", stop + 1, true) or strlen(code) + 1
    end
    local chunk = strsub(code, pos, b)
    n = n + 1
    _curr_text, _curr_pos = code, pos
    out[n] = active and active_text(chunk) or onlybreaks(chunk)
    local body = strsub(code, b + 1, stop - 1)
    local args = trim(gsub(strsub(code, e + 1, stop - 1), "\\\n", " "))
    _curr_text, _curr_pos = code, b + 1
    local keep = false
    if name == "if" or name == "ifdef" or name == "ifndef" then
      local value = false
      if active then
        if name == "if" then
          value = evaluate(args, macros, 0) ~= 0
        else
          local _, _, m = strfind(args, "^([%a_][%w_]*)")
          if not m then error("#" .. "#" .. name .. " without a macro name") end
          value = (macros[m] ~= nil) == (name == "ifdef")
        end
      end
      tinsert(frames, { outer = active, taken = value })
      active = active and value
    elseif name == "elif" or name == "else" then
      local f = frames[getn(frames)]
      if not f or f.sawelse then error("#" .. "#" .. name .. " without #if") end
      local value = false
      if f.outer and not f.taken then
        value = name == "else" or evaluate(args, macros, 0) ~= 0
      end
      f.sawelse = name == "else"
      f.taken = f.taken or value
      active = f.outer and value
    elseif name == "endif" then
      local f = tremove(frames)
      if not f then error("#" .. "#endif without #if") end
      active = f.outer
    elseif active and name == "define" then
      local _, _, m, params, value = strfind(args, "^([%a_][%w_]*)(%b())%s*(.-)$")
      if not m then
        _, _, m, value = strfind(args, "^([%a_][%w_]*)%s*(.-)$")
        params = ""
      end
      -- a #define without a name is the parser's to report
      if m then
        macros[m] = value
        expandable[m] = nil
      end
      local src = sourceat(code, b + 1)
      if m and src and src.kind == "header" then
        local expand
        keep, expand = headerdefine(m, params, value, expandable)
        if expand and not _ignored[m] then
          expandable[m] = { body = value, params = params ~= "" and macroparams(params) or nil }
        end
      else
        keep = true
      end
      if keep then
        n = n + 1
        -- the parser's rule takes one line: the continued lines follow as blank ones
        out[n] = "#define " .. args .. onlybreaks(body)
      end
    elseif active and name == "undef" then
      local _, _, m = strfind(args, "^([%a_][%w_]*)")
      if m then macros[m], expandable[m] = nil, nil end
    elseif active and name == "include" then
      local src = sourceat(code, b + 1)
      local _, _, quoted = strfind(restoreliterals(args), '^"(.-)"')
      if src and src.kind == "package" then
        warning("'#include' is not read by ombix; '$#include' writes it into the binding")
      elseif src and src.kind == "header" and quoted then
        -- the headers found were read in its place (expandheader)
        warning("included file '" .. quoted .. "' not found beside '" .. src.file ..
                "': its declarations and macros are not read")
      end
    elseif active and not (name == "pragma" or name == "error" or name == "warning"
                           or name == "line" or name == "ident" or name == "import" or name == "") then
      error("#unknown preprocessor directive '#" .. name .. "'")
    end
    if not keep then
      n = n + 1
      out[n] = onlybreaks(body)
    end
    pos = stop
  end
  if getn(frames) > 0 then
    error("#unterminated conditional (#if without #endif)")
  end
  local rest = strsub(code, pos)
  n = n + 1
  _curr_text, _curr_pos = code, pos
  out[n] = active and active_text(rest) or onlybreaks(rest)
  _curr_pos = nil
  return table.concat(out, "", 1, n)
end

-- Removes comments (a block comment holding another opener goes up to the closer
-- that balances it) and keeps string and character literals aside. A comment
-- becomes its own line breaks, or a blank.
local function stripcomments (code)
  if not strfind(code, "[/\"']") then
    return code
  end
  local out, n = {}, 0
  local pos, from = 1, 1
  local len = strlen(code)
  while true do
    local b = strfind(code, "[/\"']", pos)
    if not b then
      break
    end
    local c = strsub(code, b, b)
    local e
    local replacement
    if c == "/" then
      local c2 = strsub(code, b + 1, b + 1)
      if c2 == "/" then
        e = (strfind(code, "\n", b, true) or len + 1) - 1
        replacement = ""
      elseif c2 == "*" then
        local depth, p = 1, b + 2
        while depth > 0 do
          local o = strfind(code, "/*", p, true)
          local cl = strfind(code, "*/", p, true)
          if not cl then
            _curr_text, _curr_pos = code, b
            error("#unterminated comment")
          end
          if o and o < cl then
            depth, p = depth + 1, o + 2
          else
            depth, p = depth - 1, cl + 2
          end
        end
        e = p - 1
        local comment = strsub(code, b, e)
        replacement = strfind(comment, "\n", 1, true) and onlybreaks(comment) or " "
      end
    else
      -- a literal ends at the next unescaped quote of its kind on its line
      local p = b + 1
      while true do
        local q = strfind(code, "[\\\n" .. c .. "]", p)
        if not q or strsub(code, q, q) == "\n" then
          e = nil
          break
        end
        if strsub(code, q, q) == "\\" then
          p = q + 2
        else
          e = q
          break
        end
      end
      if e then
        tinsert(_literals, strsub(code, b, e))
        replacement = "\5" .. getn(_literals) .. "\6"
      end
    end
    if replacement then
      n = n + 1
      out[n] = strsub(code, from, b - 1)
      n = n + 1
      out[n] = replacement
      from, pos = e + 1, e + 1
    else
      pos = b + 1
    end
  end
  n = n + 1
  out[n] = strsub(code, from)
  return table.concat(out, "", 1, n)
end

-- Words that declarations may carry and the generator has no use for; the
-- words of $ignore and the export macros of headers join them.
-- The declaration macros of glibc's <sys/cdefs.h>, which no header bound whole
-- reads (names in angle brackets), go too.
local dropped = { "inline", "extern", "virtual", "explicit", "mutable", "typename", "thread_local",
                  "__inline", "__inline__", "__forceinline", "__extension__", "__restrict",
                  "__restrict__", "_Noreturn", "register",
                  "__BEGIN_DECLS", "__END_DECLS", "__THROW", "__THROWNL", "__wur", "__attribute_pure__",
                  "__attribute_const__", "__attribute_malloc__", "__attribute_deprecated__",
                  "__attribute_warn_unused_result__", "__attr_dealloc_free" }
local droppedcalls = { "__attribute__", "__declspec", "alignas", "noexcept", "throw",
                       "__nonnull", "__attr_dealloc", "__attr_access", "__attribute_format_arg__" }

-- w is a C name ($ignore takes only those), so it holds no pattern character.
local function removeword (code, w, call)
  if not strfind(code, w, 1, true) then
    return code
  end
  if call then
    code = gsub(code, "%f[%w_]" .. w .. "%s*%b()", " ")
  end
  return (gsub(code, "%f[%w_]" .. w .. "%f[^%w_]", ""))
end

-- One $renaming or $ignore directive, at pos of code.
local function directive (code, pos, word, rest)
  _curr_text, _curr_pos = code, pos
  if word == "renaming" then
    appendrenaming(rest)
  else
    for w in string.gfind(rest, "%S+") do
      local _, _, name, call = strfind(w, "^([%a_][%w_]*)(%(?%)?)$")
      if strfind(w, "^[%w_:]*::[%a_][%w_]*$") then
        _excluded[gsub(w, "^::", "")] = true
      elseif not name or (call ~= "" and call ~= "()") then
        error("#invalid $ignore word '" .. w .. "': write a name, a name followed by () " ..
              "to ignore it with its argument list, or a qualified name (Class::member, ::function)")
      else
        _ignored[name] = call == "" and true or "call"
      end
    end
  end
  _curr_pos = nil
end

-- The $renaming and $ignore directives: lines of the package that comment
-- removal left, read in text order; they leave empty lines.
local function directives (code, V)
  if not strfind(code, "\7", 1, true) then
    return
  end
  for pos, i in string.gfind(code, "()\7(%d+)\8") do
    local line = V[tonumber(i)]
    local _, _, word, rest = strfind(line, "^%$(%a+)%s*(.-)%s*$")
    if word == "renaming" or word == "ignore" then
      directive(code, pos, word, rest)
      V[tonumber(i)] = ""
    end
  end
end


function classPackage:preprocess ()
  local code = self.code
  local L, C, V = {}, {}, {}
  -- a placeholder (between the bytes 7 and 8, which no package holds) keeps
  -- the line breaks of what it stands for
  local function keep (list, open, close)
    return function (c)
      tinsert(list, c)
      return "\7" .. open .. getn(list) .. onlybreaks(c) .. close .. "\8"
    end
  end
  -- the line breaks before each closer, in text order, by closer byte
  local breaks = { ["\2"] = {}, ["\4"] = {} }
  local function closer (byte)
    return function (ws)
      local lines = onlybreaks(ws)
      tinsert(breaks[byte], strlen(lines))
      return byte .. "\n" .. lines
    end
  end
  -- refuses a block opener or closer without its partner
  local function balanced (open, close, opener, closername)
    -- most texts hold neither byte, which plain searches tell fastest
    if not strfind(code, open, 1, true) and not strfind(code, close, 1, true) then
      return
    end
    local depth, pos, k, first = 0, 1, 0, nil
    while true do
      local b = strfind(code, "[" .. open .. close .. "]", pos)
      if not b then
        break
      end
      if strsub(code, b, b) == open then
        first = depth == 0 and b or first
        depth = depth + 1
      else
        k = k + 1
        if depth == 0 then
          -- the closer stands where the line break before its line was,
          -- followed by the line breaks of the blanks before it
          _curr_text, _curr_pos = code, b + 2 + breaks[close][k]
          error("#'" .. closername .. "' without '" .. opener .. "'")
        end
        depth = depth - 1
      end
      pos = b + 1
    end
    if depth > 0 then
      _curr_text, _curr_pos = code, first
      error("#'" .. opener .. "' without '" .. closername .. "'")
    end
  end

  -- the whole-text substitution of pattern, only where the text holds the plain
  -- mark that every match of it holds
  local function substitute (mark, pattern, replacement)
    if strfind(code, mark, 1, true) then
      code = gsub(code, pattern, replacement)
    end
  end

  -- protect Lua blocks, C blocks and verbatim lines
  substitute("$[", "(\n%s*)%$%[", "%1\1")
  substitute("$]", "\n(%s*)%$%]", closer("\2"))
  balanced("\1", "\2", "$[", "$]")
  substitute("\1", "(%b\1\2)", keep(L, "[", "]"))
  substitute("$<", "(\n%s*)%$%<", "%1\3")
  substitute("$>", "\n(%s*)%$%>", closer("\4"))
  balanced("\3", "\4", "$<", "$>")
  substitute("\3", "(%b\3\4)", keep(C, "<", ">"))
  substitute("$", "\n(%s*)(%$[^%[%]][^\n]*)", function (ws, line)
    tinsert(V, line)
    return "\n" .. ws .. "\7" .. getn(V) .. "\8"
  end)

  code = stripcomments(code)
  directives(code, V)
  code = cpplines(code)

  -- extern "C" blocks: their declarations belong to the enclosing scope
  if strfind(code, "extern", 1, true) then
    code = gsub(code, "%f[%w_]extern%s*\5(%d+)\6%s*(%b{})", function (i, body)
      return " " .. strsub(body, 2, -2) .. " "
    end)
    code = gsub(code, "%f[%w_]extern%s*\5%d+\6", "")
  end
  for w, how in pairs(_ignored) do
    code = removeword(code, w, how == "call")
  end
  for _, w in ipairs(dropped) do
    code = removeword(code, w)
  end
  for _, w in ipairs(droppedcalls) do
    code = removeword(code, w, true)
  end
  if strfind(code, "[[", 1, true) then
    code = gsub(code, "%[%b[]%]", " ")
  end
  if strfind(code, "constexpr", 1, true) then
    code = gsub(code, "%f[%w_]constexpr%f[^%w_]", "const")
  end

  -- These joins may take line breaks from between the words: they go in front of
  -- the joined word, so that the lines after it keep their numbers.
  substitute("@", "[ \t]*@[ \t]*", "@")
  if strfind(code, "@", 1, true) and (strfind(code, "%s@") or strfind(code, "@%s")) then
    code = gsub(code, "([%w_]*)(%s*)@(%s*)", function (name, before, after)
      return onlybreaks(before .. after) .. name .. "@"
    end)
  end
  -- a name in parentheses after its type, as macros write it: int (f) (void)
  if strfind(code, "%)%s*%(") then
    code = string_gsub(code, "(%f[%w_][%a_][%w_]*[%s%*&]+)%(%s*([%a_][%w_]*)%s*%)(%s*%()", "%1%2%3")
  end

  -- one-word pseudo-types for the pointer types with a kind of their own
  code = pseudotype(code, "void", "_userdata")
  code = pseudotype(code, "void", "_userdata")
  code = pseudotype(code, "char", "_cstring")
  code = pseudotype(code, "lua_State", "_lstate")

  substitute("\7[", "\7%[(%d+)\n*%]\8", function (n) return L[tonumber(n)] end)
  substitute("\7<", "\7<(%d+)\n*>\8", function (n) return C[tonumber(n)] end)
  substitute("\7", "\7(%d+)\8", function (n) return V[tonumber(n)] end)
  self.code = code
end

-- The time in the date line: the driver's _sourcedate (from SOURCE_DATE_EPOCH) in
-- UTC, which makes the output reproducible, or else the local time now.
local function datestamp ()
  if _sourcedate then
    return date("!%c", _sourcedate)
  end
  return date()
end

-- The opening comment of the binding file and of the header.
local function opening (name)
  output("/*\n")
  output("** Lua binding: " .. name .. "\n")
  output("** Generated automatically by " .. OMBIX_VERSION .. " on " .. datestamp() .. ".\n")
  output("*/\n\n")
end

function classPackage:preamble ()
  opening(self.name)

  output("#ifndef __cplusplus\n")
  output("#include \"stdlib.h\"\n")
  output("#endif\n")
  output("#include \"string.h\"\n\n")
  output("#include \"ombix.h\"\n\n")

  output("/* Exported function */")
  output("OMBIX_API int ombix_" .. self.name .. "_open (lua_State* ombix_S);")
  output("\n")

  outcplusplusonly()
  self:each("preamble")
  outctags()

  if self:requirecollection(_collect) then
    output("\n")
    output("/* function to release collected object via destructor */")
    output("#ifdef __cplusplus\n")
    local types = {}
    for t in pairs(_collect) do tinsert(types, t) end
    sort(types)
    for _, t in ipairs(types) do
      outputjoined("\nstatic int ", _collect[t], " (lua_State* ombix_S)")
      output("{")
      outputjoined(" ", t, "* self = (", t, "*) ombix_tousertype(ombix_S,1,0);")
      -- a destructor may throw: the collector catches as every wrapper does
      outtry()
      output(" delete self;")
      output(" return 0;")
      outcatch()
      output("}")
    end
    output("#endif\n\n")
  end

  outenumranges()

  output("\n")
  output("/* function to register type */")
  output("static void ombix_reg_types (lua_State* ombix_S)")
  output("{")
  local types = {}
  for t in pairs(_usertype) do tinsert(types, t) end
  sort(types)
  if getn(types) == 0 then
    -- no type to register: the state is still a parameter
    output(" (void)ombix_S;")
  end
  for _, t in ipairs(types) do
    output(" ombix_usertype(ombix_S,\"", t, "\");")
  end
  output("}")
  output("\n")
end

function classPackage:register ()
  push(self)
  output("/* Open function */")
  output("OMBIX_API int ombix_" .. self.name .. "_open (lua_State* ombix_S)")
  output("{")
  output(" ombix_open(ombix_S);")
  output(" ombix_reg_types(ombix_S);")
  output(" ombix_module(ombix_S,NULL,", self:hasvar(), ");")
  output(" ombix_beginmodule(ombix_S,NULL);")
  self:each("register")
  output(" ombix_endmodule(ombix_S);")
  output(" return 1;")
  output("}")
  pop()
end

function classPackage:header ()
  opening(self.name)
  output("/* Exported function */")
  output("OMBIX_API int ombix_" .. self.name .. "_open (lua_State* ombix_S);")
  output("\n")
end

function _Package (t)
  setmetatable(t, classPackage)
  return t
end

-- Reads the input (a file, or standard input when fn is nil), expands its
-- includes, preprocesses and parses it.
function Package (name, fn)
  local ext = "pkg"
  local text, msg = readsource(fn)
  if not text then
    error("#" .. msg)
  end
  local src = { file = fn or "<stdin>", path = fn, dir = fn and dirname(fn) or "", kind = "package" }
  if fn then
    local _, _, e = strfind(fn, ".*%.(.*)$")
    ext = e or ""
  end

  local out = newtext()
  if ext == "h" or ext == "hpp" then
    src.kind = "marked"
    local top = { file = src.file, dir = "", kind = "package" }
    emit(out, '\n$#include "' .. fn .. '"\n', top, 0)
    local pieces = markedstretches(fn, text, src)
    if getn(pieces) == 0 then
      _curr_loc = { src = top, line = 1 }
      warning("nothing to bind in '" .. fn .. "': it has no ombix marks (bind it whole with $include from a package)")
      _curr_loc = nil
    end
    for _, p in ipairs(pieces) do
      expand(out, p.text, src, p.line)
    end
  else
    expand(out, "\n" .. text, src, 0)
  end
  local code = table.concat(out, "", 1, out.n)
  -- the bytes 1 to 8 mark what preprocessing keeps aside; a plain search for
  -- each is much faster than one search for the set
  local b
  for byte = 1, 8 do
    local at = strfind(code, strchar(byte), 1, true)
    if at and not (b and b < at) then
      b = at
    end
  end
  if b then
    _curr_text, _curr_pos = code, b
    error("#invalid character (byte " .. strbyte(code, b) .. ")")
  end

  local t = _Package(_Container { name = name, code = code })
  push(t)
  t:preprocess()
  _curr_text = t.code
  t:parse(t.code, 0)
  _curr_pos = nil
  setcurrentcode(nil)
  pop()
  return t
end
