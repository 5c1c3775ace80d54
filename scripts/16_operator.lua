-- Operators: functions registered in a class table under the keys that the
-- class events look up (".add", ".geti", ...). Member operators take the object
-- first; free operators (declared outside the class) are registered in the
-- class of their first operand, or of the second when the first is no object
-- (2 * v), and take their operands as Lua passes them.

-- The kinds bound, by the number of operands, and the names of their Lua keys.
-- C++'s ^ is exclusive or, Lua 5.3's ~; Lua's ^ (power), // and .. have no C++
-- operator of their meaning. The bitwise keys are reached from Lua 5.3 on.
_TM = {
  ["+"] = "add",
  ["-"] = "sub",
  ["*"] = "mul",
  ["/"] = "div",
  ["%"] = "mod",
  ["<"] = "lt",
  ["<="] = "le",
  ["=="] = "eq",
  ["&"] = "band",
  ["|"] = "bor",
  ["^"] = "bxor",
  ["<<"] = "shl",
  [">>"] = "shr",
  ["[]"] = "geti",
  ["&[]"] = "seti",
  ["()"] = "call",
}

-- Kinds of one operand.
_TMunary = {
  ["-"] = "unm",
  ["~"] = "bnot",
}

classOperator = {
  kind = "",
}
classOperator.__index = classOperator
setmetatable(classOperator, classFunction)

local strfind, gsub = strfind, gsub

-- An index read passes the Lua index less one.
function classOperator:callend ()
  if self.kind == "[]" then
    return "-1);"
  end
  return ");"
end

-- An index write assigns through the read operator, at the index less one, and
-- returns nothing. An operator<< to a stream writes the object into a string
-- stream and returns the text.
function classOperator:outbody (w)
  if self.kind == "&[]" then
    output(" self->operator[](", self.args[1].name, "-1) = ", self.args[2].name, ";")
    return 0
  end
  if self.stream then
    output(" {")
    output(" std::ostringstream ombix_os;")
    output(" ombix_os << ")
    self.args[1]:passpar()
    output(";")
    output(" std::string ombix_text = ombix_os.str();")
    output(" lua_pushlstring(ombix_S,ombix_text.data(),ombix_text.size());")
    output(" }")
    return 1
  end
  return classFunction.outbody(self, w)
end

-- The stream that an operator<< writes to is declared once, before the first.
local streamincluded = false

function classOperator:outhead (w)
  if self.stream and not streamincluded then
    output("#include <sstream>\n")
    streamincluded = true
  end
  classFunction.outhead(self, w)
end

-- A free operator is written where it is declared, in its own scope, and
-- registered by the class that took it (one that none took is reported). The
-- class may come later: the operator before it in the chain is declared first.
function classOperator:supcode ()
  if not self.free then
    return classFunction.supcode(self)
  end
  if self.class then
    local previous = self:previousoverload()
    if previous then
      outoverloadprototype(previous)
    end
    classFunction.supcode(self)
  end
end

-- A free operator is in the chain of the class that took it.
function classOperator:owner ()
  return self.class or self.parent
end

function classOperator:register ()
  if not self.free then
    return classFunction.register(self)
  end
  if not self.class then
    warning("operator" .. self.kind .. " is not bound: its operand '" .. self.operand ..
            "' is no class of the package", self.pos)
  end
end

function classOperator:print (ident, close)
  self:printfields(ident, "Operator", "kind", "mod", "type", "ptr", "name", "const", "cname", "lname")
  self:printargs(ident, close)
end

function _Operator (t)
  setmetatable(t, classOperator)
  if t.const ~= "const" and t.const ~= "" then
    error("#invalid 'const' specification")
  end
  append(t)
  if not t.free then
    t:name_after_key(t.parent)
  end
  return t
end

-- The wrapper is named after the key, since the kind is no C identifier, as a
-- member of class, and numbered in the chain of its key in the class.
function classOperator:name_after_key (class)
  local callee, parent = self.name, self.parent
  self.name, self.parent = "operator_" .. strsub(self.lname, 2), class
  self.cname = self:wrapperbase() .. class:overload(self.lname)
  self.name, self.parent = callee, parent
end

-- Classes by type, as the type pass meets them, and the free operators waiting
-- for a class declared after them.
local classes, waiting = {}, {}

-- A free operator becomes the class's: its wrapper and registration go with
-- the class's members, in the chain of its key.
local function attach (class, op)
  op.class = class
  op:name_after_key(class)
  class.freeoperators = class.freeoperators or {}
  tinsert(class.freeoperators, op)
end

-- The type pass of a class takes the free operators that waited for it.
function attachoperators (class)
  if class.defined then
    classes[class.type] = class
    for _, op in ipairs(waiting[class.type] or {}) do
      attach(class, op)
    end
    waiting[class.type] = nil
  end
end

function classOperator:decltype ()
  classFunction.decltype(self)
  if self.free then
    local operand = self.args[self.operandarg]
    self.operand = gsub(operand.type, "^const ", "")
    if classes[self.operand] then
      attach(classes[self.operand], self)
    else
      waiting[self.operand] = waiting[self.operand] or {}
      tinsert(waiting[self.operand], self)
    end
  end
end

-- A type is a stream when it names an output stream (std::ostream and the like).
local function isstream (d)
  return d and kindof(d) == nil and strfind(d.type, "ostream$") ~= nil
end

-- The key of an operator of kind with n operands (the object counts for a
-- member), or nil and why it is not bound.
local function operatorkey (kind, n, free)
  if kind == "()" or kind == "[]" or kind == "&[]" then
    if free then
      return nil, "operator" .. kind .. " outside a class is not bound"
    end
    return _TM[kind]
  end
  if n == 1 then
    if _TMunary[kind] then
      return _TMunary[kind]
    end
    if _TM[kind] then
      return nil, "unary operator" .. kind .. " is not bound: Lua has no event for it"
    end
  elseif n == 2 and _TM[kind] then
    return _TM[kind]
  end
  return nil, "operator" .. kind .. " is not bound: Lua has no event for it"
end

-- d is the declaration up to the word operator, k the kind as written, a the
-- parameter list with its parentheses, c the const capture. An indexing
-- operator that returns a reference into a non-const object also gets a write
-- function (kind "&[]"), appended before the read function.
--
-- What has no Lua event is skipped with a warning. A deleted operator, or one
-- defined outside its class, binds nothing.
function Operator (d, k, a, c, eq)
  if not functionassignment(d, eq) or strfind(d, "[_%w]::operator$") then
    return
  end
  local kind = gsub(k, "%s", "")
  local free = classContainer.curr.classtype ~= "class"
  c = functiontrailer(d, c or "")
  local args = parameters(splitlist(strsub(a, 2, -2)), "operator" .. kind)
  -- the void placeholder of an empty list is no operand
  local operands = args.n
  if operands == 1 and args[1].type == "void" then
    operands = 0
  end
  local stream = free and kind == "<<" and operands == 2 and isstream(args[1])
  local key, why
  if stream then
    key = "tostring"
  else
    key, why = operatorkey(kind, operands + (free and 0 or 1), free)
  end
  if not key then
    skipstatement(why)
  end
  local ref = false
  if kind == "[]" then
    ref = strfind(d, "&") ~= nil
    d = gsub(d, "&", "")
  elseif kind == "&[]" then
    local value = Declaration(d, "var", true)
    value.name = "ombix_value"
    args.n = args.n + 1
    args[args.n] = value
  end
  local t = Declaration(d, "func")
  if kind == "[]" and not (args[1] and kindof(args[1]) and kindof(args[1]).numeric) then
    skipstatement("operator[] is not bound: it can only be bound for a numeric index")
  end
  if stream then
    -- the stream is the wrapper's own: the object is the one operand, the text
    -- what it returns
    args = { n = 1, args[2] }
    t.stream = true
    t.type, t.ptr, t.mod = "void", "", ""
  end
  t.args = args
  t.const = c
  t.kind = kind
  if kind == "[]" or kind == "&[]" then
    -- the operator gets the Lua index less one: that must not overflow
    args[1].luaindex = true
  end
  t.lname = "." .. key
  if free then
    -- called by its name where it is declared; the class of its operand is
    -- found in the type pass
    t.free = true
    t.name = getonlynamespace() .. "operator" .. kind
    t.operandarg = (kindof(args[1]) == nil or not args[2]) and 1 or 2
  else
    t.name = "operator" .. kind
  end
  if t.kind == "[]" and ref and c ~= "const" then
    Operator(d, "&" .. k, a, c, eq)
  end
  return _Operator(t)
end
