-- classTypedef: a type alias. It writes no text; type lookups follow it.

classTypedef = {
  utype = "",
  type = "",
  mod = "",
}
classTypedef.__index = classTypedef

function classTypedef:isvariable ()
  return false
end

function classTypedef:print (ident, close)
  print(ident .. "Typedef{")
  print(ident .. " utype = '" .. self.utype .. "',")
  print(ident .. " type = '" .. self.type .. "',")
  print(ident .. " mod = '" .. self.mod .. "',")
  print(ident .. "}" .. close)
end

-- Returns the typedef, or nothing when the alias names a basic type. Several
-- names may share one declaration (typedef int A, *B;). A pointer or reference
-- alias (typedef Foo* FooPtr;) is recorded with its mark: declarations spell it
-- out as its target. Array and function types are recorded as unsupported.
function Typedef (s)
  if strfind(s, "<", 1, true) then
    return templatetypedef(s)
  end
  local names = splitlist(s)
  if names.n > 1 then
    local _, _, base = strfind(gsub(names[1], "%b[]", ""), "^(.-)[%s%*&]*[_%w]+%s*$")
    if not base then
      unsupported("typedef '" .. showcode(s) .. "' names no type")
    end
    local t
    for i = 1, names.n do
      t = Typedef(i == 1 and names[1] or (base .. " " .. names[i]))
    end
    return t
  end
  s = gsub(s, "%s+", " ")
  local _, _, name = strfind(s, "([_%w]+)%s*%b[]")
  if name then
    _unsupportedtypes[name] = "an array type"
    return
  end
  local _, _, target, marks, alias = strfind(s, "^(.-)%s*([%*&][%*&%s]*)([_%w]+)$")
  if marks then
    local w = split(target, " ")
    _pointertypedefs[alias] = true
    return _Typedef({
      utype = alias,
      type = w[w.n],
      mod = concat(w, 1, w.n - 1),
      ptr = gsub(marks, "%s", ""),
    })
  end
  local w = split(s, " ")
  -- bool stays basic (typedef unsigned char bool;); an alias that shadows an
  -- alias of an enclosing scope is recorded
  if _basic[w[w.n]] then
    return
  end
  return _Typedef({
    utype = w[w.n],
    type = w[w.n - 1],
    mod = concat(w, 1, w.n - 2),
  })
end

-- An alias of a template type: std::basic_string<char, ...> is std::string
-- (jsoncpp's String); declarations of any other are not bound.
function templatetypedef (s)
  local _, _, target, name = strfind(s, "^(.-)%s*([_%w]+)$")
  if not name then
    unsupported("typedef '" .. showcode(s) .. "' names no type")
  end
  if strfind(target, "^std::basic_string%s*<%s*char%s*[,>]") then
    return Typedef("std::string " .. name)
  end
  _unsupportedtypes[name] = "a template type (templates are not bound)"
end

-- typedef void (*name)(...); and function types: not bound yet.
function FunctionTypedef (n)
  _unsupportedtypes[n] = "a function pointer type (callbacks are not bound yet)"
end

-- tag as an alias of target for declarations only: for C it stays a tag
-- (declaretag), which C code spells with its keyword.
function tagalias (target, tag)
  local typedefed = _ctypedefs[tag]
  Typedef(target .. " " .. tag)
  _ctypedefs[tag] = typedefed
end

-- typedef struct X Y; (or union) declares the type X (as struct X; does, unless it is known
-- already) and Y as its alias, when Y is another name or a pointer.
function TypedefStruct (n, a, keyword)
  local curr = classContainer.curr
  if not curr.classes[n] and not findtype(n) then
    Class(n, "", "")
  end
  a = trim(a)
  if a ~= n then
    declaretag(n, keyword == "union" and "union" or "struct")
    Typedef(n .. " " .. a)
  else
    _ctypedefs[n] = true
  end
end

function _Typedef (t)
  _ctypedefs[t.utype] = true
  if not t.type or t.type == "" then
    unsupported("typedef '" .. showcode(t.utype) .. "' names no type")
  end
  if not iscname(t.utype) then
    unsupported("'" .. showcode(t.utype) .. "' is not a C name")
  end
  if not isctype(t.type) then
    unsupported("'" .. showcode(t.type) .. "' is not a C type")
  end
  setmetatable(t, classTypedef)
  appendtypedef(t)
  return t
end
