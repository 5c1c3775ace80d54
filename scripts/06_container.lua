-- classContainer: entities that hold other entities; the scope stack, the typedef,
-- user-type and enumeration registries with their lookups, and the parser.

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
function isenum (type) return classContainer.curr:isenum(type) end

-- Calls a method on every child, in order.
function classContainer:each (method, ...)
  local i = 1
  while self[i] do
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

function classContainer:append (t)
  self.n = self.n + 1
  self[self.n] = t
  t.parent = self
end

function classContainer:appendtypedef (t)
  local namespace = getnamespace(classContainer.curr)
  self.typedefs.ombix_n = self.typedefs.ombix_n + 1
  self.typedefs[self.typedefs.ombix_n] = t
  self.typedefs[t.utype] = namespace .. t.utype
  global_typedefs[namespace .. t.utype] = t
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
  local basetype = gsub(type, "^.*::", "")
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
  return nil
end

function classContainer:isenum (type)
  if global_enums[type] then
    return true
  end
  local basetype = gsub(type, "^.*::", "")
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
-- first that matches consumes one statement. Each rule is {pattern, records the
-- statement for error messages, constructor called with the captures}.

local function baseclass (clause)
  local _, _, base = strfind(clause, ".-([_%w][_%w]*)$")
  return base or ""
end

local rules = {
  -- embedded Lua code block
  { "^%s*(%b\1\2)", false, function (c) Code(strsub(c, 2, -2)) end },
  -- C code block
  { "^%s*(%b\3\4)", false, function (c) Verbatim("{" .. strsub(c, 2, -2) .. "\n}\n", "r") end },
  -- verbatim line
  { "^%s*%$(.-\n)", false, function (l) Verbatim(l) end },
  -- module, namespace
  { "^%s*module%s%s*([_%w][_%w]*)%s*(%b{})%s*", true, function (n, b) Module(n, b) end },
  { "^%s*namespace%s%s*([_%w][_%w]*)%s*(%b{})%s*", true, function (n, b) Namespace(n, b) end },
  -- #define
  { "^%s*#define%s%s*([^%s]*)[^\n]*\n%s*", true, function (n) Define(n) end },
  -- enum, typedef enum
  { "^%s*enum%s+(%S*)%s*(%b{})%s*;?%s*", true, function (n, b) Enumerate(n, b) end },
  { "^%s*typedef%s+enum[^{]*(%b{})%s*([%w_][^%s]*)%s*;%s*", true, function (b, n) Enumerate(n, b) end },
  -- operator: declaration, then definition with body
  { "^%s*([_%w][_%w%s%*&:]*operator)%s*([^%s][^%s]*)%s*(%b())%s*(c?o?n?s?t?)%s*;%s*", true,
    function (d, k, a, c) Operator(d, k, a, c) end },
  { "^%s*([_%w][_%w%s%*&:]*operator)%s*([^%s][^%s]*)%s*(%b())%s*(c?o?n?s?t?)%s*%b{}%s*;?%s*", true,
    function (d, k, a, c) Operator(d, k, a, c) end },
  -- function declaration: general form, then one-letter name
  { "^%s*([~_%w][_@%w%s%*&:]*[_%w])%s*(%b())%s*(c?o?n?s?t?)%s*=?%s*0?%s*;%s*", true,
    function (d, a, c) Function(d, a, c) end },
  { "^%s*([_%w])%s*(%b())%s*(c?o?n?s?t?)%s*;%s*", true, function (d, a, c) Function(d, a, c) end },
  -- function with body: general form, then one-letter name
  { "^%s*([~_%w][_@%w%s%*&:]*[_%w])%s*(%b())%s*(c?o?n?s?t?).-%b{}%s*;?%s*", true,
    function (d, a, c) Function(d, a, c) end },
  { "^%s*([_%w])%s*(%b())%s*(c?o?n?s?t?).-%b{}%s*;?%s*", true, function (d, a, c) Function(d, a, c) end },
  -- class and struct forward declarations; class, struct, union; typedef struct, union
  { "^%s*class%s*([_%w][_%w@]*)%s*;", true, function (n) Class(n, "", "") end },
  { "^%s*struct%s*([_%w][_%w@]*)%s*;", true, function (n) Class(n, "", "") end },
  { "^%s*class%s*([_%w][_%w@]*)%s*(.-)%s*(%b{})%s*;%s*", true,
    function (n, p, b) Class(n, baseclass(p), b) end },
  { "^%s*struct%s*([_%w][_%w@]*)%s*(.-)%s*(%b{})%s*;%s*", true,
    function (n, p, b) Class(n, baseclass(p), b) end },
  { "^%s*union%s*([_%w][_%w@]*)%s*(.-)%s*(%b{})%s*;%s*", true,
    function (n, p, b) Class(n, baseclass(p), b) end },
  { "^%s*typedef%s%s*struct%s*[_%w]*%s*(%b{})%s*([_%w][_%w@]*)%s*;%s*", true,
    function (b, n) Class(n, "", b) end },
  { "^%s*typedef%s%s*union%s*[_%w]*%s*(%b{})%s*([_%w][_%w@]*)%s*;%s*", true,
    function (b, n) Class(n, "", b) end },
  -- typedef
  { "^%s*typedef%s%s*(.-)%s*;%s*", true, function (s) Typedef(s) end },
  -- variable, char-array variable, array
  { "^%s*([_%w][_@%s%w%d%*&:]*[_%w%d])%s*;%s*", true, function (d) Variable(d) end },
  { "^%s*([_%w]?[_%s%w%d]-char%s+[_@%w%d]*%s*%[%s*%S+%s*%])%s*;%s*", true, function (d) Variable(d) end },
  { "^%s*([_%w][][_@%s%w%d%*&:]*[]_%w%d])%s*;%s*", true, function (d) Array(d) end },
}
local nrules = getn(rules)

-- Parses one statement of s starting at pos; returns the position after it.
function classContainer:doparse (s, pos)
  for i = 1, nrules do
    local rule = rules[i]
    local b, e, c1, c2, c3, c4 = strfind(s, rule[1], pos)
    if b then
      if rule[2] then
        _curr_code = strsub(s, b, e)
      end
      rule[3](c1, c2, c3, c4)
      return e + 1
    end
  end
  if strfind(s, "^%s*$", pos) then
    return strlen(s) + 1
  end
  _curr_code = strsub(s, pos)
  error("#parse error")
end

-- Parses a braced body into this container (module, namespace and class bodies).
function classContainer:parsebody (b)
  push(self)
  self:parse(strsub(b, 2, -2))
  pop()
end

function classContainer:parse (s)
  local pos, n = 1, strlen(s)
  while pos <= n do
    pos = self:doparse(s, pos)
  end
end
