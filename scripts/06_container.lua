-- classContainer: entities that hold other entities; the scope stack, the typedef,
-- user-type and enumeration registries with their lookups, and the parser.

-- library functions as upvalues: the parser and the wrappers call them per entity
local strfind, strsub, strlen, strbyte, gsub, tinsert = strfind, strsub, strlen, strbyte, gsub, tinsert

classContainer = {
  curr = nil,
}
classContainer.__index = classContainer
setmetatable(classContainer, classFeature)

global_typedefs = {}
global_enums = {}

function _Container (t)
  setmetatable(t, classContainer)
  t.n = 0
  t.typedefs = { ombix_n = 0 }
  t.usertypes = {}
  t.enums = { ombix_n = 0 }
  t.lnames = {}
  t.declared = {}
  t.classes = {}
  return t
end

function push (t)
  t.prox = classContainer.curr
  classContainer.curr = t
end

function pop ()
  classContainer.curr = classContainer.curr.prox
end

function getnamespace (curr)
  local namespace = ""
  while curr do
    if curr.classtype == "class" or curr.classtype == "namespace" then
      namespace = curr.name .. "::" .. namespace
    end
    curr = curr.prox
  end
  return namespace
end

function getonlynamespace ()
  local curr = classContainer.curr
  local namespace = ""
  while curr do
    if curr.classtype == "class" then
      return namespace
    elseif curr.classtype == "namespace" then
      namespace = curr.name .. "::" .. namespace
    end
    curr = curr.prox
  end
  return namespace
end

function append (t) return classContainer.curr:append(t) end
function appendtypedef (t) return classContainer.curr:appendtypedef(t) end
function appendusertype (t) return classContainer.curr:appendusertype(t) end
function appendenum (t) return classContainer.curr:appendenum(t) end
function applytypedef (type) return classContainer.curr:applytypedef(type) end
function findtype (type) return classContainer.curr:findtype(type) end

-- What isenum answers for each type, asked of every integer again and again; the
-- answers are forgotten when an entity (whose parent link they follow) or an
-- enumeration is added.
local forgetenums
isenum, forgetenums = scopedanswers(function (type, scope) return scope:isenum(type) end)

-- Calls a method on every child, in order.
-- Diagnostics of a pass name the child's statement.
function classContainer:each (method, ...)
  local i = 1
  while self[i] do
    _curr_pos = self[i].pos
    self[i][method](self[i], ...)
    i = i + 1
  end
end

-- Runs one pass operation on every child, with this container current.
local function pass (self, operation)
  push(self)
  self:each(operation)
  pop()
end

function classContainer:decltype () pass(self, "decltype") end
function classContainer:supcode () pass(self, "supcode") end

function classContainer:requirecollection (t)
  push(self)
  local r = false
  local i = 1
  while self[i] do
    r = self[i]:requirecollection(t) or r
    i = i + 1
  end
  pop()
  return r
end

function classContainer:hasvar ()
  local i = 1
  while self[i] do
    if self[i]:isvariable() then
      return 1
    end
    i = i + 1
  end
  return 0
end

-- declare records a name the container declares (see qualifynames).
function classContainer:declare (name)
  self.declared[unscoped(name)] = true
end

function classContainer:append (t)
  forgetbasickinds()
  forgetenums()
  self.n = self.n + 1
  self[self.n] = t
  t.parent = self
  t.pos = _curr_pos
  local name = rawget(t, "name")
  if name and name ~= "" and getmetatable(t) ~= classDefine then
    self:declare(name)
  end
end

function classContainer:appendtypedef (t)
  forgetbasickinds()
  local namespace = getnamespace(classContainer.curr)
  self.typedefs.ombix_n = self.typedefs.ombix_n + 1
  self.typedefs[self.typedefs.ombix_n] = t
  self.typedefs[t.utype] = namespace .. t.utype
  global_typedefs[namespace .. t.utype] = t
  self:declare(t.utype)
  -- the first typedef of each short name, so lookups need no list scan
  self.typedefindex = self.typedefindex or {}
  if not self.typedefindex[t.utype] then
    self.typedefindex[t.utype] = t
  end
end

function classContainer:appendusertype (t)
  local container
  if t == self.name then
    container = self.prox
  else
    container = self
  end
  local ft = getnamespace(container) .. t
  container.usertypes[t] = ft
  _usertype[ft] = ft
  return ft
end

function classContainer:appendenum (t)
  forgetbasickinds()
  forgetenums()
  local namespace = getnamespace(classContainer.curr)
  self.enums.ombix_n = self.enums.ombix_n + 1
  self.enums[self.enums.ombix_n] = t
  global_enums[namespace .. t.name] = t
  self.enumindex = self.enumindex or {}
  if not self.enumindex[t.name] then
    self.enumindex[t.name] = t
  end
end

-- The typedef's own modifiers and base type, resolved to the end of the chain.
-- A typedef that names itself (typedef struct X X;) ends the chain; a longer
-- cycle (typedef A B; typedef B A;) is the package's error.
local maxtypedefdepth = 100
local typedefdepth = 0

local function resolvetypedef (td)
  if td.type == td.utype then
    return " " .. td.mod, td.type
  end
  if typedefdepth >= maxtypedefdepth then
    typedefdepth = 0
    error("#typedef '" .. td.utype .. "' refers back to itself")
  end
  typedefdepth = typedefdepth + 1
  local mod, type = applytypedef(td.type)
  typedefdepth = typedefdepth - 1
  return mod .. " " .. td.mod, type
end

function classContainer:applytypedef (type)
  local td = global_typedefs[type]
  if td then
    return resolvetypedef(td)
  end
  local basetype = unscoped(type)
  local env = self
  while env do
    td = env.typedefindex and env.typedefindex[basetype]
    if td then
      return resolvetypedef(td)
    end
    env = env.parent
  end
  return "", type
end

function classContainer:findtype (type)
  local curr = self
  while curr do
    local ft = curr.typedefs[type] or curr.usertypes[type]
    if ft then
      return ft
    end
    curr = curr.prox
  end
  if _basic[type] then
    return type
  end
  -- a type of a class in scope: CharReader::Factory in namespace Json
  if not strfind(type, "::", 1, true) then
    return nil
  end
  local _, _, head, rest = strfind(type, "^([_%w]+)::(.+)$")
  if head then
    local scope = self:findtype(head)
    if scope and scope ~= head then
      local full = scope .. "::" .. rest
      if _usertype[full] or global_typedefs[full] then
        return full
      end
    end
  end
  return nil
end

function classContainer:isenum (type)
  if global_enums[type] then
    return true
  end
  local basetype = unscoped(type)
  local env = self
  while env do
    if env.enumindex and env.enumindex[basetype] then
      return true
    end
    env = env.parent
  end
  return false
end

-- Overload numbers are two digits: the wrapper chain calls "number less one" by name.
local maxoverloads = 100

function classContainer:overload (lname)
  if not self.lnames[lname] then
    self.lnames[lname] = 0
  else
    self.lnames[lname] = self.lnames[lname] + 1
  end
  if self.lnames[lname] >= maxoverloads then
    error("#too many overloads of '" .. lname .. "' in one scope (at most " .. maxoverloads .. ")")
  end
  return format("%02d", self.lnames[lname])
end

-- The parser: rules tried in this order against the start of the remaining text; the
-- first that matches consumes one statement. Each rule is {pattern or matcher,
-- records the statement for error messages, constructor called with the captures};
-- a matcher is a function of the text and a position that answers like strfind.

-- What a statement that ombix does not support becomes: in a header bound whole,
-- a warning, and the statement is skipped; elsewhere a user error.
local SKIP = {}

function unsupported (msg)
  if inwholeheader() then
    warning(msg)
    error(SKIP)
  end
  error("#" .. msg)
end

-- A statement skipped with a warning wherever it stands (templates, operators
-- that have no Lua event).
function skipstatement (msg)
  warning(msg)
  error(SKIP)
end

-- The position where the body that the statement being matched opens starts:
-- the base of the body's own positions.
local parsetext, parsebase, parsestart
local bodybase

local function markbody ()
  if parsebase then
    bodybase = parsebase + strfind(parsetext, "{", parsestart, true)
  end
end

-- The end of the declaration that starts at pos: its ";" outside parentheses,
-- brackets and braces, or the closing brace of its body (with a ";" that
-- follows it, and up to the ";" for a class, struct, union or enum).
function statementend (s, pos)
  local p = pos
  while true do
    local b = strfind(s, "[;{%(%[]", p)
    if not b then
      return strlen(s)
    end
    local c = strsub(s, b, b)
    if c == ";" then
      return b
    end
    local _, e = strfind(s, c == "(" and "^%b()" or c == "[" and "^%b[]" or "^%b{}", b)
    if not e then
      return strlen(s)
    end
    if c == "{" then
      if strfind(s, "^%s*[%w_]*%s*class%s", pos) or strfind(s, "^%s*[%w_]*%s*struct%s", pos)
         or strfind(s, "^%s*[%w_]*%s*union%s", pos) or strfind(s, "^%s*[%w_]*%s*enum%s", pos) then
        local semi = strfind(s, ";", e + 1, true)
        return semi or e
      end
      -- a braced member initialiser (: value{a, b} {...}) goes on to the body
      if not strfind(s, "^%s*[,{]", e + 1) then
        local _, e2 = strfind(s, "^%s*;", e + 1)
        return e2 or e
      end
    end
    p = e + 1
  end
end

local access = { public = true, protected = true, private = true }

-- The public bases of a base list (": public A, protected B, C"), in order,
-- each reduced to its last identifier; only public bases count for Lua. A base
-- without an access word is public in a struct or union, and in a package's
-- class (as its members are: a cleaned header lists what to bind); in a class
-- of a header bound whole it is private, as C++ has it. A base that does not
-- end in an identifier (a template argument list) is left out.
local function publicbases (clause, keyword)
  local bases = {}
  local pieces = splitlist(strsub(clause, 2))
  local default = keyword == "class" and inwholeheader() and "private" or "public"
  for i = 1, pieces.n do
    local piece = pieces[i]
    local how = default
    for w in string.gfind(piece, "[_%w]+") do
      if access[w] then
        how = w
      end
    end
    local _, _, base = strfind(piece, "([_%w][_%w:]*)$")
    base = base and gsub(base, "^::", "")
    if how == "public" and base and not access[base] then
      tinsert(bases, base)
    end
  end
  return bases
end

-- A class head: the clause after the name is empty, "final", or begins with the
-- ":" of the base list. Anything else is a word before the real name.
local function classclause (n, clause, keyword)
  clause = gsub(clause, "^final%f[^%w_]%s*", "")
  if clause == "" then
    return {}
  end
  if strsub(clause, 1, 1) ~= ":" then
    local _, _, name = strfind(clause, "^([_%w]+)")
    unsupported("unknown word '" .. n .. "' before the class name '" .. (name or clause) ..
                "' (a macro to $ignore?)")
  end
  return publicbases(clause, keyword)
end

local function classrule (keyword)
  return function (n, p, b)
    local bases = classclause(n, p, keyword)
    if keyword ~= "class" then
      declaretag(n, keyword)
    end
    markbody()
    Class(n, bases, b, keyword)
  end
end

-- Access labels; private and protected members are not bound.

local function matchlabel (s, pos)
  local b, e, word = strfind(s, "^%s*(%a+)%s*:", pos)
  if b and access[word] and strsub(s, e + 1, e + 1) ~= ":" then
    return b, e, word
  end
end

-- Function and operator declarations: the head, the parameter list, what
-- follows it (const, override, ...), and the end: ";", "= 0", "= default" or
-- "= delete" and ";", or a body in braces, after a constructor's initialiser
-- list (whose entries may be braced).
local funchead = "^%s*([~_%w][_@%w%s%*&:]*[_%w])%s*(%b())"
local funchead1 = "^%s*([_%w])%s*(%b())"
-- "operator" is a word of its own there: operator_count is a function name
local ophead = "^%s*([_%w][_%w%s%*&:]*%f[%w_]operator)%f[^%w_]%s*([^%s][^%s]*)%s*(%b())"

local function functionend (s, p)
  local _, e, trailer, stop = strfind(s, "^([^;{}=:]*)([;{=:]?)", p)
  if stop == ";" then
    return e, trailer, ""
  elseif stop == "=" then
    local _, f, what = strfind(s, "^%s*([%w_]+)%s*;", e + 1)
    if f then
      return f, trailer, what
    end
  elseif stop == ":" then
    -- initialiser list: name(...) or name{...}, separated by commas
    local q = e + 1
    while true do
      local _, f = strfind(s, "^%s*[_%w][_%w:<>]*%s*", q)
      if not f then return nil end
      local _, g = strfind(s, "^%b()", f + 1)
      if not g then _, g = strfind(s, "^%b{}", f + 1) end
      if not g then return nil end
      local _, h = strfind(s, "^%s*,", g + 1)
      if not h then
        local _, bodyend = strfind(s, "^%s*%b{}%s*;?", g + 1)
        if not bodyend then return nil end
        return bodyend, trailer, ""
      end
      q = h + 1
    end
  elseif stop == "{" then
    local _, f = strfind(s, "^%b{}%s*;?", e)
    if f then
      return f, trailer, ""
    end
  end
  return nil
end

local function matchfunction (s, pos)
  local b, e, d, a = strfind(s, funchead, pos)
  if not b then
    b, e, d, a = strfind(s, funchead1, pos)
  end
  if b and not strfind(a, "^%(%s*%*") then
    local f, trailer, eq = functionend(s, e + 1)
    if f then
      return b, f, d, a, trailer, eq
    end
  end
end

local function matchoperator (s, pos)
  local b, e, d, k, a = strfind(s, ophead, pos)
  if b then
    local f, trailer, eq = functionend(s, e + 1)
    if f then
      return b, f, d, k, a, trailer, eq
    end
  end
end

-- A declaration of variables: names with their pointers, dimensions and
-- initialisers, separated by commas, up to the ";".
local function matchvariables (s, pos)
  local b, e = strfind(s, "^%s*[_%w][_@%w%s%*&:]*[_%w%]]", pos)
  if not b then
    return nil
  end
  local stop = statementend(s, pos)
  if strsub(s, stop, stop) ~= ";" then
    return nil
  end
  local text = strsub(s, e + 1, stop - 1)
  -- parentheses before the first "=" make it no variable
  local eq = strfind(text, "=", 1, true)
  local paren = strfind(text, "(", 1, true)
  if paren and (not eq or paren < eq) then
    return nil
  end
  local _, f = strfind(s, "^%s*", stop + 1)
  return b, f, strsub(s, b, stop - 1)
end

local function skip (s, pos)
  local b = strfind(s, "^%s*", pos)
  return b, statementend(s, pos)
end

-- The name a template declaration declares, for its warning.
local function templatename (s)
  -- the declaration without its template heads, argument lists and bodies
  local d = gsub(s, "^%s*template%s*%b<>%s*", "")
  while strfind(d, "^template%s*<") do
    d = gsub(d, "^template%s*%b<>%s*", "")
  end
  d = string.gsub(string.gsub(d, "%b{}", ";"), "%b<>", "")
  local _, _, name = strfind(d, "^[%w_%s]-%f[%w_]class%s+([_%w]+)")
  if not name then _, _, name = strfind(d, "^[%w_%s]-%f[%w_]struct%s+([_%w]+)") end
  if not name then _, _, name = strfind(d, "(operator%s*[^%w_%s%(]+)%s*%(") end
  if not name then _, _, name = strfind(d, "([~_%w][_%w:]*)%s*%(") end
  if not name then _, _, name = strfind(d, "([_%w]+)%s*[=;]") end
  return name or "?"
end

-- A matcher of a statement that begins with the word w, whose capture is the
-- statement's text: a template declaration (for its warning), a friend.
local function wholestatement (w)
  local pattern = "^%s*" .. w .. "%f[^%w_]"
  return function (s, pos)
    local b = strfind(s, pattern, pos)
    if b then
      local stop = statementend(s, pos)
      local _, e = strfind(s, "^%s*", stop + 1)
      return b, e, strsub(s, b, stop)
    end
  end
end
local matchtemplate, matchfriend = wholestatement("template"), wholestatement("friend")

local function template (text)
  skipstatement("template '" .. templatename(text) .. "' is not bound (templates are skipped)")
end

local function namespacerule (n, b)
  if n == "" then
    return
  end
  local _, _, outer, inner = strfind(n, "^([_%w]+)::(.+)$")
  if not outer then
    return Namespace(n, b)
  end
  local t = opennamespace(outer)
  push(t)
  namespacerule(inner, b)
  pop()
  return t
end

local function matchtypedefstruct (s, pos)
  local b, e, kw, n, a = strfind(s, "^%s*typedef%s+(%a+)%s+([_%w]+)%s*([%*&%s]*[_%w]+)%s*;%s*", pos)
  if b and (kw == "struct" or kw == "union" or kw == "class") then
    return b, e, n, a, kw
  end
end

-- The whole statement, when it begins with what the pattern matches.
local function statementof (pattern)
  return function (s, pos)
    local b, _, c = strfind(s, pattern, pos)
    if b then
      local _, e = strfind(s, "^%s*", statementend(s, pos) + 1)
      return b, e, c
    end
  end
end

local matchtemplatetype = statementof("^%s*([_%w][_%w%s%*&:]*)%b<>")

-- The byte after the head of words, blanks, "*", "&" and ":" that a statement
-- begins with (nil without a head), for the rules whose pattern goes on with a
-- mark after such a head: it is found once for the statement, not by each.
local headtext, headpos, headmark

local function markafterhead (s, pos)
  if s ~= headtext or pos ~= headpos then
    local _, e = strfind(s, "^%s*[_%w][_%w%s%*&:]*", pos)
    headtext, headpos, headmark = s, pos, e and strbyte(s, e + 1)
  end
  return headmark
end

-- A matcher tried only on a statement whose head ends at mark.
local function aftermark (mark, matcher)
  local byte = strbyte(mark)
  return function (s, pos)
    if markafterhead(s, pos) == byte then
      return matcher(s, pos)
    end
  end
end

local function functionpointer (n)
  unsupported("function pointer '" .. n .. "' is not supported (callbacks are not bound yet)")
end

-- typedef struct { ... } Name, *NamePtr; declares the class and the other
-- names as its aliases.
local function typedefclass (keyword)
  return function (tag, b, n, more)
    markbody()
    Class(n, "", b, keyword)
    -- struct tag names the class too
    if tag ~= "" and tag ~= gsub(n, "@.*$", "") then
      Typedef(gsub(n, "@.*$", "") .. " " .. tag)
    end
    if strfind(more, "%S") then
      if not strfind(more, "^%s*,") then
        error("#parse error")
      end
      for d in string.gfind(strsub(more, 2), "[^,]+") do
        Typedef(gsub(n, "@.*$", "") .. " " .. d)
      end
    end
  end
end

local function typedefpointer (keyword, tag, b, declarators)
  declaretag(tag, keyword)
  markbody()
  Class(tag, "", b, keyword)
  for d in string.gfind(declarators, "[^,]+") do
    Typedef(tag .. " " .. d)
  end
end

-- The members of an anonymous union or struct are members of the enclosing class.
local function anonymousmembers (b)
  markbody()
  local base = bodybase
  bodybase = nil
  classContainer.curr:parse(strsub(b, 2, -2), base)
end

-- A friend operator of a class (friend Vec operator* (double, const Vec&)) is a
-- free operator of the enclosing scope, which only argument-dependent lookup
-- finds: it is called by its plain name. Other friends bind nothing.
local function friend (text)
  local class = classContainer.curr
  if class.classtype ~= "class" or not strfind(text, "%f[%w_]operator%f[^%w_]") then
    return
  end
  local outer = class.prox
  local n = outer.n
  pop()
  outer:parse(gsub(text, "^%s*friend%s+", ""), nil)
  push(class)
  for i = n + 1, outer.n do
    outer[i].name = unscoped(outer[i].name)
  end
end

local luablock = { "^%s*(%b\1\2)", false, function (c) Code(strsub(c, 2, -2)) end, lead = "\1" }
local cblock = { "^%s*(%b\3\4)", false, function (c) Verbatim("{" .. strsub(c, 2, -2) .. "\n}\n", "r") end,
                 lead = "\3" }
local verbatimline = { "^%s*%$(.-\n)", false, function (l) Verbatim(l) end, lead = "$" }
-- a label outside a class says nothing
local label = { matchlabel, false, function (w)
  local curr = classContainer.curr
  if curr.classtype == "class" then
    curr.access = w
  end
end, lead = { "public", "protected", "private" } }
local empty = { "^%s*;%s*", false, function () end, lead = ";" }
local define = { "^%s*#define%s%s*([^%s]*)([^\n]*)\n%s*", true, function (n, v) Define(n, v) end, lead = "#" }
local alias = { "^%s*using%s+([_%w]+)%s*=%s*([^;{]-)%s*;%s*", true, function (n, t) Typedef(t .. " " .. n) end }

local rules = {
  luablock, cblock, verbatimline, label, empty,
  -- module, namespace
  { "^%s*module%s%s*([_%w][_%w]*)%s*(%b{})%s*", true, function (n, b) markbody() Module(n, b) end },
  { "^%s*namespace%f[^%w_]%s*([_%w:]*)%s*(%b{})%s*;?%s*", true, function (n, b) markbody() namespacerule(n, b) end },
  { "^%s*namespace%s+[_%w]+%s*=[^;]*;%s*", true, function () end },
  define,
  -- what is read and skipped: templates, friends, assertions, using-declarations
  { matchtemplate, true, template, lead = "template" },
  { matchfriend, true, friend, lead = "friend" },
  { "^%s*static_assert%s*%b()%s*;%s*", true, function () end },
  alias,
  { "^%s*using%s[^;]*;%s*", true, function () end },
  -- enum class, enum struct, enums with an underlying type, forward declarations
  { "^%s*enum%s+class%s+([_%w]+)[^{;]*(%b{})%s*;?%s*", true, function (n, b) Enumerate(n, b, true) end },
  { "^%s*enum%s+struct%s+([_%w]+)[^{;]*(%b{})%s*;?%s*", true, function (n, b) Enumerate(n, b, true) end },
  { "^%s*enum%s+([_%w]*)%s*:[^{;]*(%b{})%s*;?%s*", true, function (n, b) declaretag(n, "enum") Enumerate(n, b) end },
  { "^%s*enum%s+class%s+([_%w]+)[^;{]*;%s*", true, function (n) Typedef("int " .. n) end },
  { "^%s*enum%s+struct%s+([_%w]+)[^;{]*;%s*", true, function (n) Typedef("int " .. n) end },
  { "^%s*enum%s+([_%w]+)%s*:[^;{]*;%s*", true, function (n) Typedef("int " .. n) end },
  -- enum, typedef enum
  { "^%s*enum%s+(%S*)%s*(%b{})%s*;?%s*", true, function (n, b) declaretag(n, "enum") Enumerate(n, b) end },
  { "^%s*typedef%s+enum%f[^%w_]%s*([_%w]*)[^{]*(%b{})%s*([%w_][^%s]*)%s*;%s*", true, function (tag, b, n)
      Enumerate(n, b)
      -- enum tag names the type too; for C the tag is declared (declaretag)
      if tag ~= "" and tag ~= n then
        declaretag(tag, "enum")
        tagalias(n, tag)
      end
    end },
  -- what has no binding yet: function pointer types, conversion operators,
  -- function pointers
  { "^%s*typedef%s[^;{]-%(%s*[%*&]%s*([_%w]+)%s*%)%s*%b()[^;{]*;%s*", true,
    function (n) FunctionTypedef(n) end },
  -- a function type: typedef void destroy_fn (T* t);
  { "^%s*typedef%s[^;{%(]-([_%w]+)%s*%b()[^;{]*;%s*", true, function (n) FunctionTypedef(n) end },
  { statementof("^%s*operator%s+([^%(;]-)%s*%("), true,
    function (t) unsupported("conversion operator 'operator " .. t .. "' is not supported") end, lead = "operator" },
  { aftermark("(", statementof("^%s*[_%w][_%w%s%*&:]*%(%s*[%*&]%s*([_%w]*)%s*%)%s*%(")), true, functionpointer },
  -- one that returns a function pointer, and a function that does:
  -- void (*(*f)(int))(void), void (*f (int))(void)
  { aftermark("(", statementof("^%s*[_%w][_%w%s%*&:]*%(%s*%*[%s%*%(]*([_%w]+)%s*[%(%)]")), true,
    functionpointer },
  -- a declaration of a template type: std::vector<Error> errors () const;
  { aftermark("<", function (s, pos)
      local b, e, c = matchtemplatetype(s, pos)
      if b and not strfind(c, "operator%s*$") and not strfind(c, "^typedef%f[^%w_]") then
        return b, e, c
      end
    end), true, function ()
      local text = gsub(gsub(currentcode(), "%s*[{;=].*$", ""), "^%s*", "")
      unsupported("the template type of '" .. showcode(text) .. "' is not supported (templates are not bound)")
    end },
  -- operator, function
  { matchoperator, true, function (d, k, a, c, eq) Operator(d, k, a, c, eq) end },
  { matchfunction, true, function (d, a, c, eq) Function(d, a, c, eq) end },
  -- class and struct forward declarations; class, struct, union; typedef struct, union
  { "^%s*union%s*(%b{})%s*;%s*", true, anonymousmembers },
  { "^%s*struct%s*(%b{})%s*;%s*", true, anonymousmembers },
  -- a member of a type without a name has no type to bind
  { "^%s*union%s*%b{}%s*([^;{]-)%s*;%s*", true, function (d)
      unsupported("'" .. showcode(d) .. "' has an unnamed union type, which is not supported")
    end },
  { "^%s*struct%s*%b{}%s*([^;{]-)%s*;%s*", true, function (d)
      unsupported("'" .. showcode(d) .. "' has an unnamed struct type, which is not supported")
    end },
  { "^%s*class%s+([_%w][_%w@]*)%s*;", true, function (n) Class(n, "", "") end },
  { "^%s*struct%s+([_%w][_%w@]*)%s*;", true, function (n) declaretag(n, "struct") Class(n, "", "") end },
  { "^%s*union%s+([_%w][_%w@]*)%s*;", true, function (n) declaretag(n, "union") Class(n, "", "") end },
  { "^%s*class%s+([_%w][_%w@]*)%s*(.-)%s*(%b{})%s*;%s*", true, classrule("class") },
  { "^%s*struct%s+([_%w][_%w@]*)%s*(.-)%s*(%b{})%s*;%s*", true, classrule("struct") },
  { "^%s*union%s+([_%w][_%w@]*)%s*(.-)%s*(%b{})%s*;%s*", true, classrule("union") },
  { "^%s*typedef%s%s*struct%f[^%w_]%s*([_%w]*)%s*(%b{})%s*([_%w][_%w@]*)%s*([^;{]*);%s*", true,
    typedefclass("struct") },
  { "^%s*typedef%s%s*union%f[^%w_]%s*([_%w]*)%s*(%b{})%s*([_%w][_%w@]*)%s*([^;{]*);%s*", true,
    typedefclass("union") },
  -- typedef struct tag { ... } *tag_ptr; declares the class by its tag
  { "^%s*typedef%s%s*(struct)%s+([_%w]+)%s*(%b{})%s*(%*[^;{]*);%s*", true, typedefpointer },
  { "^%s*typedef%s%s*(union)%s+([_%w]+)%s*(%b{})%s*(%*[^;{]*);%s*", true, typedefpointer },
  -- typedef struct X Y; declares the type X (an opaque handle of C) and its alias
  { matchtypedefstruct, true, function (n, a, kw) TypedefStruct(n, a, kw) end },
  -- typedef
  { "^%s*typedef%s%s*(.-)%s*;%s*", true, function (s) Typedef(s) end },
  -- variable, char-array variable, array
  { "^%s*([_%w][_@%s%w%d%*&:]*[_%w%d])%s*;%s*", true, function (d) Variable(d) end },
  { "^%s*([_%w]?[_%s%w%d]-char%s+[_@%w%d]*%s*%[%s*%S+%s*%])%s*;%s*", true, function (d) Variable(d) end },
  { "^%s*([_%w][][_@%s%w%d%*&:]*[]_%w%d])%s*;%s*", true, function (d) Array(d) end },
  -- several declarators, initialisers, bit fields
  { matchvariables, true, function (d) Variables(d) end },
}

-- A pattern that begins with a keyword (module, enum, typedef, ...) can match
-- only a statement whose first word it is (the matchers of such statements name
-- their word as lead).
local function leadword (rule)
  if rawtype(rule[1]) == "string" then
    local _, _, word = strfind(rule[1], "^%^%%s%*%(?([%a_][%w_]*)%)?%%[sf]")
    rule.lead = rule.lead or word
  end
end

-- Under private and protected access only the verbatim text, the labels, the
-- macros and the type aliases count; every other statement is read and skipped.
local hiddenrules = {
  luablock, cblock, verbatimline, label, empty, define, alias,
  { "^%s*typedef%s%s*([^;{]-)%s*;%s*", true, function (s) Typedef(s) end },
  { skip, false, function () end },
}

-- A rule's leads as a list (empty for a rule of any statement).
local function leadsof (rule)
  if rawtype(rule.lead) == "table" then
    return rule.lead
  end
  return { rule.lead }
end

-- The rules of a list that a statement can match, by what it begins with: its
-- first word, or else its first character. A rule with a lead (a word, a
-- character or a list of words) is under its leads alone, one without under
-- every key and in the list for any other beginning. Each list keeps the order
-- of the rules, so the rule that wins is the one a trial of all of them finds.
local function bylead (list)
  local index, any = {}, {}
  for _, rule in ipairs(list) do
    leadword(rule)
    rule.matcher = rawtype(rule[1]) == "function"
    for _, lead in ipairs(leadsof(rule)) do
      index[lead] = index[lead] or {}
    end
  end
  for _, rule in ipairs(list) do
    if rule.lead then
      for _, lead in ipairs(leadsof(rule)) do
        tinsert(index[lead], rule)
      end
    else
      tinsert(any, rule)
      for _, candidates in pairs(index) do
        tinsert(candidates, rule)
      end
    end
  end
  return index, any
end
local rulesbylead, anyrules = bylead(rules)
local hiddenbylead, anyhidden = bylead(hiddenrules)

-- The rule being applied and its captures, for its protected call: one function
-- for every statement, where a closure would be made for each. It takes them
-- before the rule runs, since a body the rule parses applies rules of its own,
-- and lets go of them (a body can be most of the package text).
local applied, a1, a2, a3, a4, a5

local function apply ()
  local rule, c1, c2, c3, c4, c5 = applied, a1, a2, a3, a4, a5
  applied, a1, a2, a3, a4, a5 = nil, nil, nil, nil, nil, nil
  rule(c1, c2, c3, c4, c5)
end

-- Parses one statement of s starting at pos; returns the position after it.
-- base is the position in the package text just before s (nil when unknown).
function classContainer:doparse (s, pos, base)
  local _, last, lead = strfind(s, "^%s*([%a_][%w_]*)", pos)
  -- a macro's name alone on its line in a header, which no header read defines
  -- (LT_BEGIN_C_DECLS): it goes, not the declaration after it
  local macroend
  if lead and strfind(lead, "^[%u_][%u%d_]*$") then
    macroend = select(2, strfind(s, "^[ \t]*\n", last + 1))
  end
  if macroend and not findtype(lead) then
    local keep = _curr_pos
    _curr_pos = base and base + strfind(s, "%S", pos)
    if inwholeheader() then
      warning("unknown word '" .. lead .. "' is skipped (a macro to $ignore?)")
      return macroend + 1
    end
    _curr_pos = keep
  end
  if not lead then
    _, _, lead = strfind(s, "^%s*(%S)", pos)
  end
  local list
  if self.access and self.access ~= "public" then
    list = hiddenbylead[lead] or anyhidden
  else
    list = rulesbylead[lead] or anyrules
  end
  for i = 1, getn(list) do
    local rule = list[i]
    local b, e, c1, c2, c3, c4, c5
    if rule.matcher then
      b, e, c1, c2, c3, c4, c5 = rule[1](s, pos)
    else
      b, e, c1, c2, c3, c4, c5 = strfind(s, rule[1], pos)
    end
    if b then
      local first = strfind(s, "%S", b) or b
      if rule[2] then
        setcurrentcode(s, first, e)
      end
      _curr_pos = base and base + first
      parsetext, parsebase, parsestart = s, base, b
      local n, curr = self.n, classContainer.curr
      applied, a1, a2, a3, a4, a5 = rule[3], c1, c2, c3, c4, c5
      local ok, err = xpcall(apply, keeptraceback)
      if not ok then
        if err ~= SKIP then
          error(err, 0)
        end
        -- what the skipped statement appended goes
        classContainer.curr = curr
        for j = n + 1, self.n do self[j] = nil end
        self.n = n
      end
      return e + 1
    end
  end
  if strfind(s, "^%s*$", pos) then
    return strlen(s) + 1
  end
  local first = strfind(s, "%S", pos) or pos
  setcurrentcode(s, first, strlen(s))
  _curr_pos = base and base + first
  error("#parse error")
end

-- Parses a braced body into this container (module, namespace and class bodies).
-- Each level of bodies is a protected call of the parser, and Lua allows only
-- some hundred of them inside each other: deeper bodies are refused.
local maxbodydepth = 100

function classContainer:parsebody (b)
  local base = bodybase
  bodybase = nil
  local depth, c = 0, classContainer.curr
  while c do
    depth, c = depth + 1, c.prox
  end
  if depth > maxbodydepth then
    error("#bodies nest too deeply (at most " .. maxbodydepth .. " levels)")
  end
  push(self)
  self:parse(strsub(b, 2, -2), base)
  pop()
end

function classContainer:parse (s, base)
  local pos, n = 1, strlen(s)
  while pos <= n do
    pos = self:doparse(s, pos, base)
  end
end
