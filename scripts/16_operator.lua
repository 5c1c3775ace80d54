-- Operators of classes: functions registered under the keys that the class
-- events look up (".add", ".geti", ...).

-- Supported operator kinds and the names of their Lua keys.
_TM = {
  ["+"] = "add",
  ["-"] = "sub",
  ["*"] = "mul",
  ["/"] = "div",
  ["<"] = "lt",
  ["<="] = "le",
  ["=="] = "eq",
  ["[]"] = "geti",
  ["&[]"] = "seti",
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
-- returns nothing.
function classOperator:outbody (w)
  if self.kind == "&[]" then
    output(" self->operator[](", self.args[1].name, "-1) = ", self.args[2].name, ";")
    return 0
  end
  return classFunction.outbody(self, w)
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
  if not t:inclass() then
    error("#operator can only be defined as class member")
  end
  -- the wrapper is named after the key, since the kind is no C identifier
  t.name = t.name .. "_" .. _TM[t.kind]
  t.cname = t:cfuncname("ombix") .. t:overload()
  t.name = "operator" .. t.kind
  return t
end

-- d is the declaration up to the word operator, k the kind as written, a the
-- parameter list with its parentheses, c the const capture. An indexing
-- operator that returns a reference into a non-const object also gets a write
-- function (kind "&[]"), appended before the read function.
--
-- What has no Lua event is skipped with a warning: other operators, and
-- operators outside a class (free operators are not bound yet). A deleted
-- operator, or one defined outside its class, binds nothing.
function Operator (d, k, a, c, eq)
  if not functionassignment(d, eq) or strfind(d, "[_%w]::operator$") then
    return
  end
  local kind = gsub(k, "%s", "")
  if classContainer.curr.classtype ~= "class" then
    skipstatement("operator" .. kind .. " outside a class is not bound (free operators are not supported yet)")
  end
  if not _TM[kind] then
    skipstatement("operator" .. kind .. " is not bound: Lua has no event for it")
  end
  c = functiontrailer(d, c or "")
  local args = parameters(splitlist(strsub(a, 2, -2)), "operator" .. kind)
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
  t.args = args
  t.const = c
  t.kind = kind
  if kind == "[]" or kind == "&[]" then
    -- the operator gets the Lua index less one: that must not overflow
    args[1].luaindex = true
  end
  t.lname = "." .. _TM[t.kind]
  if t.kind == "[]" and ref and c ~= "const" then
    Operator(d, "&" .. k, a, c, eq)
  end
  return _Operator(t)
end
