-- classDeclaration: one declarator (parameter, return part, variable or array), its
-- normalisation and type pass, and the marshalling text it writes inside a wrapper.

-- library functions as upvalues: the parser and the wrappers call them per entity
local strfind, strsub, strlen, gsub, tinsert = strfind, strsub, strlen, gsub, tinsert

classDeclaration = {
  mod = "",
  type = "",
  ptr = "",
  name = "",
  dim = "",
  ret = "",
  def = "",
}
classDeclaration.__index = classDeclaration
setmetatable(classDeclaration, classFeature)

-- The text of each stack index that checks and conversions write: a number
-- joined to a string is formatted anew every time.
numerals = setmetatable({}, { __index = function (t, n)
  local s = tostring(n)
  t[n] = s
  return s
end })

-- One counter for the whole run: parameters, variables and arrays share it.
_varnumber = 0

function create_varname ()
  _varnumber = _varnumber + 1
  return "ombix_var_" .. _varnumber
end

-- An empty field is left unset: it reads as the class default "", and an entity
-- with fewer fields takes less memory, which large packages feel.
local function nonempty (s)
  if s ~= "" then
    return s
  end
end

-- Type and modifiers from a text: the last word is the type, the others the modifiers.
local function typeandmod (t, s)
  local w = words(s)
  t.type = w[w.n]
  t.mod = nonempty(concat(w, 1, w.n - 1))
  return t
end

-- A name without the namespace prefix of the current container.
local function unqualified (name)
  local prefix = getonlynamespace()
  if prefix ~= "" and strsub(name, 1, strlen(prefix)) == prefix then
    return strsub(name, strlen(prefix) + 1)
  end
  return name
end

-- param is true for function parameters: their names are locals of the wrapper and
-- never get the namespace prefix that variables and arrays get.
-- Most declarators hold no "*", "&" or "=": the splits below are skipped for them.
local function has (s, c)
  return strfind(s, c, 1, true) ~= nil
end

local string_gsub = string.gsub

-- The words that may stand before the type of a declaration.
local modifiers = {}
for w in string.gfind("const volatile unsigned signed short long static struct class union enum", "%S+") do
  modifiers[w] = true
end

-- Type aliases that a declaration spells out: a pointer or reference typedef
-- stands for its target with the mark (short names, for a cheap test).
_pointertypedefs = {}
-- Function pointer and array types: a declaration of such a type is not bound.
_unsupportedtypes = {}

local function expandaliases (s)
  -- const before a pointer alias makes the pointer constant, not its target
  s = string_gsub(s, "%f[%w_]const%s+([%a_][%w_:]*)", function (w)
    if _pointertypedefs[w] then
      return w .. " const"
    end
  end)
  return (string_gsub(s, "%f[%w_]([%a_][%w_:]*)", function (w)
    if _unsupportedtypes[w] then
      unsupported("'" .. showcode(s) .. "' has the type '" .. w .. "', " .. _unsupportedtypes[w] ..
                  ", which is not supported")
    end
    if _pointertypedefs[w] then
      local td = global_typedefs[findtype(w) or ""]
      if td and td.ptr then
        return td.mod .. " " .. td.type .. td.ptr .. " "
      end
    end
  end))
end

-- struct X, union X, enum X and class X name the type X, as in C++; for C the
-- binding declares the name of a struct or union (declaretag).
local elaborated = {}
for _, k in ipairs { "struct", "union", "enum", "class" } do
  tinsert(elaborated, { k, "%f[%w_]" .. k .. "%s+([%a_][%w_:]*)" })
end

function elaboratedtypes (s)
  for _, e in ipairs(elaborated) do
    local k = e[1]
    s = string_gsub(s, e[2], function (name)
      if not modifiers[name] then
        if k == "struct" or k == "union" then
          declaretag(name, k)
        end
        return name
      end
    end)
  end
  return s
end

-- Const written after its type (east const) goes in front; a const after a
-- pointer (the pointer itself is constant) goes.
local pseudoconst = {}
for _, pseudo in ipairs { "_cstring", "_userdata", "_lstate" } do
  tinsert(pseudoconst, "(" .. pseudo .. ")%s+const%f[^%w_]")
end

local function normaliseconst (s)
  s = gsub(s, "%*%s*const%f[^%w_]", "*")
  for _, pattern in ipairs(pseudoconst) do
    s = gsub(s, pattern, "%1")
  end
  s = string_gsub(s, "([%w_:]+)(%s+)const%f[^%w_]", function (w, sp)
    if not modifiers[w] then
      return "const " .. w .. sp
    end
  end)
  s = gsub(s, "%f[%w_]char%s*%*", "_cstring ")
  s = gsub(s, "%f[%w_]void%s*%*", "_userdata ")
  return s
end

-- The record of a declarator's fields (t) with its kind and default, checked as
-- a whole; s is the declarator, for the messages.
local function finish (t, s, kind, def, param)
  t.kind = kind
  t.def = def
  t = _Declaration(t, param)
  for w in string.gfind(t.mod, "%S+") do
    if not modifiers[w] then
      unsupported("unknown word '" .. w .. "' in the declaration '" .. showcode(s) ..
                  "' (a missing ';', or a macro to $ignore?)")
    end
  end
  -- the wrapper would push the address as a number: refuse int* f()
  if kind == "func" and t.ret == "*" then
    unsupported("invalid function return type: " .. s ..
          " (a pointer to a basic type cannot be returned)")
  end
  if kind == "func" and isstate(t) then
    unsupported("invalid function return type: " .. t.type .. " " .. t.name ..
          " (a Lua state cannot be returned)")
  end
  return t
end

function Declaration (s, kind, param)
  -- the default value: what follows the first "=", since a declarator holds none
  local def
  local eq = strfind(s, "=", 1, true)
  if eq then
    def = trim(strsub(s, eq + 1))
    s = trim(strsub(s, 1, eq - 1))
    if def == "" then
      error("#missing default value after '" .. showcode(s) .. " ='")
    end
    def = gsub(gsub(gsub(def, "_cstring", "char*"), "_userdata", "void*"), "_lstate", "lua_State*")
  end
  if kind == "var" and (s == "" or s == "void") then
    return _Declaration({ type = "void", kind = kind }, param)
  end
  -- most declarators hold none of the marks tested one by one below, nor a
  -- pair of letters that begins one of the words (va_list, struct, union, enum,
  -- class, const)
  local marked = strfind(s, "[%.<>&%(%[%*]") ~= nil
  local worded = strfind(s, "[vsuec][atnlo]") ~= nil
  if marked and has(s, "...") then
    unsupported("variadic parameter list (...) is not supported")
  end
  if marked and (has(s, "<") or has(s, ">")) then
    unsupported("the template type of '" .. showcode(s) .. "' is not supported (templates are not bound)")
  end
  if worded and has(s, "va_list") and strfind(s, "%f[%w_]va_list%f[^%w_]") then
    unsupported("variadic argument list 'va_list' is not supported")
  end
  if marked and has(s, "&&") then
    unsupported("rvalue reference '" .. showcode(s) .. "' is not supported")
  end
  if marked and has(s, "(") then
    unsupported("function pointer '" .. showcode(s) .. "' is not supported (callbacks are not bound yet)")
  end
  if worded and (has(s, "struct") or has(s, "union") or has(s, "enum") or has(s, "class")) then
    s = elaboratedtypes(s)
  end
  if next(_pointertypedefs) or next(_unsupportedtypes) then
    s = expandaliases(s)
    worded = strfind(s, "[vsuec][atnlo]") ~= nil
  end
  if worded and has(s, "const") then
    s = normaliseconst(s)
  end
  -- the aliases may have brought in marks
  marked = strfind(s, "[%[%*&]") ~= nil
  if marked and (has(s, "[]") or strfind(s, "%[%s+%]")) then
    -- an array of unknown size: a char array is a string, any other has no table form
    local b, _, before, name = strfind(s, "^(.-)%f[%w_]char%s+([_%w@]*)%s*%[%s*%]$")
    if b then
      s = before .. "_cstring " .. name
    else
      unsupported("array '" .. s .. "' without a size is not supported")
    end
  end

  local star, amp = marked and has(s, "*"), marked and has(s, "&")
  local t
  -- pointer to reference, then pointer to pointer
  if star and amp then
    t = split(s, "%*%s*&")
    if t.n == 2 then
      if kind == "func" then
        unsupported("invalid function return type: " .. s)
      end
      return finish(typeandmod({ name = t[2], ptr = "*", ret = "&" }, t[1]), s, kind, def, param)
    end
  end
  if star then
    t = split(s, "%*%s*%*")
    if t.n == 2 then
      if kind == "func" then
        unsupported("invalid function return type: " .. s)
      end
      return finish(typeandmod({ name = t[2], ptr = "*", ret = "*" }, t[1]), s, kind, def, param)
    end
  end

  -- reference
  if amp then
    t = split(s, "&")
    if t.n == 2 then
      return finish(typeandmod({ name = t[2], ptr = "&" }, t[1]), s, kind, def, param)
    end
  end

  -- pointer; a star inside a dimension (a[n*2]) is a product, not a pointer
  if star then
    local masked = gsub(s, "(%b[])", function (c) return (gsub(c, "%*", "\1")) end)
    t = split(masked, "%*")
    if t.n == 2 then
      return finish(typeandmod({ name = (gsub(t[2], "\1", "*")), ptr = "*" }, t[1]), s, kind, def, param)
    end
  end

  -- no pointer or reference mark
  local w = words(s)
  local d = {}
  if kind == "var" then
    local last = w.n
    if not findtype(w[last]) then
      d.name = w[last]
      last = last - 1
    end
    d.type = w[last] or ""
    d.mod = nonempty(concat(w, 1, last - 1))
  else
    d.name = w[w.n]
    if w.n > 1 then
      d.type = w[w.n - 1]
      d.mod = nonempty(concat(w, 1, w.n - 2))
    end
  end
  return finish(d, s, kind, def, param)
end

function _Declaration (t, param)
  setmetatable(t, classDeclaration)
  t:buildnames()
  if param then
    t.name = unqualified(t.name)
  end
  t:checkname(param)
  t:checktype()
  -- a variable has a Lua name from the name written (int; and Count; have none)
  if t.kind == "var" and not param and not t.lname then
    unsupported("'" .. showcode(t.type) .. "' declares no name")
  end
  -- the empty name is that of a void parameter list
  local name = t.name
  if t.kind == "func" and strsub(name, 1, 1) == "~" then
    name = strsub(name, 2)
  end
  if name ~= "" and not iscname(name) then
    unsupported("'" .. showcode(t.name) .. "' is not a C name")
  end
  if not isctype(t.type) then
    unsupported("'" .. showcode(t.type) .. "' is not a C type")
  end
  if param and t.dim ~= "" then
    -- the runtime has no element check or conversion for these kinds
    local kind = isbasic(t.type)
    if kind == "function" or kind == "state" then
      unsupported("invalid parameter: arrays of lua_Function or lua_State* are not supported")
    end
    if kind == "stdstring" then
      unsupported("invalid parameter: arrays of std::string are not supported")
    end
  end
  return t
end

function classDeclaration:checkname (param)
  -- detached dimension (int a [10]): give it the name it has when written together
  local bare = unqualified(self.name)
  if strsub(bare, 1, 1) == "[" and not findtype(self.type) then
    self.name = self.type .. bare
    local w = words(self.mod)
    self.type = w[w.n]
    self.mod = nonempty(concat(w, 1, w.n - 1))
    self:buildnames()
    if param then
      self.name = unqualified(self.name)
    end
  end

  local b, _, dim = strfind(self.name, "%[(.-)%]")
  if b then
    self.dim = dim
    self.name = strsub(self.name, 1, b - 1)
  end

  if self.type ~= "" and self.type ~= "void" and self.name == "" then
    self.name = create_varname()
  elseif self.kind == "var" then
    if self.type == "" and self.name ~= "" then
      self.type = self.name
      self.name = create_varname()
    elseif findtype(self.name) then
      if self.type == "" then
        self.type = self.name
      else
        self.type = self.type .. " " .. self.name
      end
      self.name = create_varname()
    end
  end
end

function classDeclaration:checktype ()
  -- a pointer to an alias of char (typedef char XML_Char) is a string, as char*
  -- is, and one of void a void*; a pointer to constant bytes (const unsigned char*, const uint8_t*,
  -- zlib's const Bytef*) is the bytes of a string
  if self.ptr == "*" and self.ret == "" and findtype(self.type) then
    local m, t = applytypedef(self.type)
    m = m .. " " .. self.mod
    local const = hasword(m, "const")
    if t == "char" and not hasword(m, "unsigned") and not hasword(m, "signed") then
      self.type, self.ptr = "_cstring", nil
    elseif t == "void" then
      -- typedef void BZFILE: a BZFILE* is a void*
      self.type, self.ptr = "_userdata", nil
    elseif const and ((t == "char" and hasword(m, "unsigned")) or t == "uint8_t" or t == "std::uint8_t") then
      self.type, self.ptr = "unsigned char*", nil
    elseif const and ((t == "char" and hasword(m, "signed")) or t == "int8_t" or t == "std::int8_t") then
      self.type, self.ptr = "signed char*", nil
    end
    if not self.ptr then
      self.mod = trim(gsub(self.mod, "%f[%w_]u?n?signed%f[^%w_]", ""))
      if const and not hasword(self.mod, "const") then
        self.mod = gsub("const " .. self.mod, "%s+$", "")
      end
    end
  end
  -- a basic value by pointer or reference is read as a value and handed back
  if isbasic(self.type) and self.ptr ~= "" then
    -- int** p and int*& p: no Lua value stands for the pointer in between
    self.indirect = self.ret ~= "" or nil
    self.ret = self.ptr
    self.ptr = nil
  end
  if self.dim ~= "" and self.ret ~= "" then
    unsupported("invalid parameter: cannot return an array of values")
  end
  if self.type == "_userdata" then
    self.type = "void*"
  elseif self.type == "_cstring" then
    self.type = "char*"
  elseif self.type == "_lstate" then
    self.type = "lua_State*"
  end
end

-- Names that a class or namespace around the declaration declares, used in a
-- default value or a dimension: the wrapper stands outside that scope, so they
-- get its prefix.
local function qualifynames (expr)
  if not strfind(expr, "[%a_]") then
    return expr
  end
  return (string_gsub(expr, "()%f[%w_]([%a_][%w_]*)", function (p, id)
    local before = strsub(expr, p - 2, p - 1)
    if strsub(before, -1) == "." or before == "->" or before == "::" then
      return nil
    end
    local c = classContainer.curr
    while c do
      if c.declared[id] then
        local prefix = getnamespace(c)
        if prefix ~= "" then
          return prefix .. id
        end
        return nil
      end
      c = c.prox
    end
  end))
end

function classDeclaration:decltype ()
  if self.def ~= "" then
    self.def = restoreliterals(qualifynames(self.def))
  end
  if self.dim ~= "" then
    self.dim = restoreliterals(qualifynames(self.dim))
  end
  self.type = typevar(self.type)
  if strfind(self.mod, "const") then
    self.type = "const " .. self.type
    self.mod = gsub(self.mod, "const%s*", "")
  end
  needscplusplus(kindof(self))
end

-- The collector name of a type: objects of it are deleted by this function in C++.
local function collector (type)
  return "ombix_collect_" .. gsub(type, "::", "_")
end

function classDeclaration:requirecollection (t)
  if self.dim ~= "" and not isbasic(self.type) and self.ptr == "" then
    local type = gsub(self.type, "%s*const%s*", "")
    t[type] = collector(type)
    return true
  end
  return false
end

-- Marshalling: each operation writes (or returns) the text of one wrapper step.
-- What varies by kind of value is one entry of _kinds, which every emitter reads:
-- the runtime functions of its check (is), array check (isarray), conversion (to),
-- element conversion (tofield), push and element push (pushfield); the C type its
-- pushes cast to (ctype); the C type its conversions are cast to, when not the
-- declared one (cast); and, for kinds whose checks and conversions need more than
-- the stack index, a function that gives the type name and the range they pass
-- (range). An overloaded name picks the overload whose arguments are exactly of
-- their parameters' kinds by a test of each value's Lua type (luatype), or for
-- integers, once the value is a number, by a test of its value (exact, or
-- exactvalue, which also gives the value). A kind
-- whose conversion would read the value again has a check that also gives it
-- (checkvalue), into a local of the check's C type (valuetype) that the
-- conversion takes. A kind whose C values are C++
-- objects (view) has a local that only views the Lua value, a result local
-- that binds the C++ value (result) and a push of its own (pushof). A new kind
-- is one entry here and its C types in _basic.
local function kind (is, isarray, to, tofield, push, pushfield, ctype, extra)
  local k = extra or {}
  k.is, k.isarray, k.to, k.tofield = is, isarray, to, tofield
  k.push, k.pushfield, k.ctype = push, pushfield, ctype
  return k
end

-- The C type of a declaration's value as the binding writes it: modifiers and type.
local function ctypename (d)
  local t = unconst(d.type)
  if d.mod ~= "" then
    return d.mod .. " " .. t
  end
  return t
end

-- The name of the range of an enumeration type, which the binding defines
-- (outenumranges).
local function enumrangename (type)
  return "ombix_enum_" .. gsub(type, "::", "_")
end

-- Integers go by their C type, which gives the range where it is compiled;
-- an enumeration by the range of its constants.
local function integerrange (d)
  local t = ctypename(d)
  if d.luaindex then
    return t, "OMBIX_INDEXRANGE(" .. t .. ")"
  end
  return t, "OMBIX_RANGE(" .. t .. ")"
end

local function enumrange (d)
  local t = unconst(d.type)
  return t, enumrangename(t)
end

_kinds = {
  number = kind("ombix_isnumber", "ombix_isnumberarray", "ombix_tonumber", "ombix_tofieldnumber",
                "ombix_pushnumber", "ombix_pushfieldnumber", "lua_Number",
                { numeric = true, luatype = "LUA_TNUMBER", checkvalue = "ombix_checknumber",
                  valuetype = "lua_Number" }),
  -- integral types: integers from Lua 5.3 on, their values range-checked
  integer = kind("ombix_isinteger", "ombix_isintegerarray", "ombix_tointeger", "ombix_tofieldinteger",
                 "ombix_pushinteger", "ombix_pushfieldinteger", "long long",
                 { numeric = true, range = integerrange, exact = "ombix_isexactintegral",
                   exactvalue = "ombix_readexactinteger", checkvalue = "ombix_checkinteger",
                   valuetype = "long long" }),
  unsigned = kind("ombix_isinteger", "ombix_isintegerarray", "ombix_tounsigned", "ombix_tofieldunsigned",
                  "ombix_pushunsigned", "ombix_pushfieldunsigned", "unsigned long long",
                  { numeric = true, range = integerrange, exact = "ombix_isexactintegral",
                    exactvalue = "ombix_readexactunsigned", checkvalue = "ombix_checkunsigned",
                    valuetype = "unsigned long long" }),
  enum = kind("ombix_isinteger", "ombix_isintegerarray", "ombix_tointeger", "ombix_tofieldinteger",
              "ombix_pushinteger", "ombix_pushfieldinteger", "long long",
              { numeric = true, range = enumrange, exact = "ombix_isexactintegral",
                exactvalue = "ombix_readexactinteger", checkvalue = "ombix_checkinteger",
                valuetype = "long long" }),
  string = kind("ombix_isstring", "ombix_isstringarray", "ombix_tostring", "ombix_tofieldstring",
                "ombix_pushstring", "ombix_pushfieldstring", "const char*",
                { luatype = "LUA_TSTRING", checkvalue = "ombix_checkstring", valuetype = "const char*",
                  inplace = true }),
  -- std::string, in C++ bindings: a view of the Lua string (its length kept)
  -- until the call, which gets a std::string made from it
  stdstring = kind("ombix_islstring", nil, "ombix_tolstring", nil, "ombix_pushlstring", nil, "std::string",
                   { luatype = "LUA_TSTRING", view = "ombix_String", result = "const std::string&",
                     make = function (view)
                       return "std::string(" .. view .. ".data," .. view .. ".size)"
                     end,
                     store = function (value, view)
                       return value .. ".assign(" .. view .. ".data," .. view .. ".size);"
                     end,
                     pushof = function (value)
                       return " ombix_pushlstring(ombix_S," .. value .. ".data()," .. value .. ".size());"
                     end }),
  userdata = kind("ombix_isuserdata", "ombix_isuserdataarray", "ombix_touserdata",
                  "ombix_tofielduserdata", "ombix_pushuserdata", "ombix_pushfielduserdata", "void*",
                  { luatype = "LUA_TLIGHTUSERDATA" }),
  boolean = kind("ombix_isboolean", "ombix_isbooleanarray", "ombix_toboolean", "ombix_tofieldboolean",
                 "ombix_pushboolean", "ombix_pushfieldboolean", "bool",
                 { luatype = "LUA_TBOOLEAN", checkvalue = "ombix_checkboolean", valuetype = "int" }),
  -- a Lua value is its stack index; a function is one, with a check of its own.
  -- Any value is a Lua value by conversion only: none is one exactly.
  value = kind("ombix_isvalue", "ombix_isvaluearray", "ombix_tovalue", "ombix_tofieldvalue",
               "ombix_pushvalue", "ombix_pushfieldvalue", "int", { cast = "int" }),
  ["function"] = kind("ombix_isfunction", "ombix_isvaluearray", "ombix_tovalue", "ombix_tofieldvalue",
                      "ombix_pushvalue", "ombix_pushfieldvalue", "int", { cast = "int", luatype = "LUA_TFUNCTION" }),
  -- the wrapper's own state: no stack index, nothing to convert or push
  state = {},
  -- void
  [""] = {},
}

-- The kind of the value of a declaration or of a function's result; nil for a
-- user type.
function kindof (d)
  local name = isbasic(d.type)
  if name == "integer" then
    if isenum(unconst(d.type)) then
      name = "enum"
    elseif hasword(d.mod, "unsigned") then
      name = "unsigned"
    end
  end
  return name and _kinds[name]
end

-- Whether a declaration is of the wrapper's own state, which takes no stack
-- index: the kind's test without the integer kinds' lookups.
function isstate (d)
  return isbasic(d.type) == "state"
end

-- The ranges of the package's enumerations, in the preamble (see OMBIX_ENUMRANGE):
-- the bits their constants take, and whether one is negative.
function outenumranges ()
  local names = {}
  for name, e in pairs(global_enums) do
    if e.name ~= "" then
      tinsert(names, name)
    end
  end
  if not names[1] then
    return
  end
  sort(names)
  output("\n")
  output("/* ranges of the enumerations: the values their conversions keep */")
  for _, name in ipairs(names) do
    local e = global_enums[name]
    -- a scoped enumeration (enum class) holds its constants itself
    local prefix = e.scoped and name .. "::" or strsub(name, 1, -strlen(e.name) - 1)
    local bits, sign = {}, {}
    for i = 1, e.n do
      bits[i] = "OMBIX_ENUMBITS(" .. prefix .. e[i] .. ")"
      sign[i] = "OMBIX_ENUMSIGN(" .. prefix .. e[i] .. ")"
    end
    local range = enumrangename(name)
    output("enum { " .. range .. "_bits = " .. (bits[1] and table.concat(bits, "|") or "0") .. " };")
    output("enum { " .. range .. " = OMBIX_ENUMRANGE(" .. (sign[1] and table.concat(sign, "|") or "0") ..
           "," .. range .. "_bits) };")
  end
end

-- What a kind's checks take between the stack index and the absence flag, and its
-- conversions between the stack index and the default: its type name and range.
local function checkargs (kind, d)
  if kind.range then
    local name, range = kind.range(d)
    return "\"" .. name .. "\"," .. range .. ","
  end
  return ""
end

local function rangearg (kind, d)
  if kind.range then
    local _, range = kind.range(d)
    return range .. ","
  end
  return ""
end

-- The absence flag that a check takes and the default that a conversion takes,
-- as text (a number joined to a string is formatted anew every time).
local function absent (self)
  if self.def ~= "" then
    return "1"
  end
  return "0"
end

local function default (self)
  if self.def ~= "" then
    -- a scoped enumerator (Unit::Metre) converts to a number only by a cast
    local enum = global_enums[gsub(self.type, "^const ", "")]
    if enum and enum.scoped then
      return "(long long)(" .. self.def .. ")"
    end
    return self.def
  end
  return "0"
end

-- A dimension that is not a number is only known at run time: the array goes on the heap.
local function vardim (self)
  return self.dim ~= "" and not tonumber(self.dim)
end

function classDeclaration:isheaparray ()
  return vardim(self)
end

-- The C type of an array's elements in its local: a const element (const int)
-- loses its const, so that the local can be filled, but a pointer to const
-- (const char*, const Vec*) keeps it: the pointer itself is not constant.
local function elementtype (self)
  if self.ptr ~= "" or strfind(self.type, "%*$") then
    return self.type
  end
  return (gsub(self.type, "const%s*", ""))
end

-- A value handed back through a pointer or a reference: a const one is only read.
-- The const of const char** is the characters': the pointer is handed back.
local function isinout (self)
  return self.ret ~= "" and (strsub(self.type, 1, 6) ~= "const " or self.type == "const char*"
                             or self.type == "const void*")
end

-- A parameter of a kind with a view local is passed as a C++ object made from
-- the view: a temporary, or a local of the call (ombix_str_ and its name) when
-- the function takes its address or may change it.
local function callobject (self)
  return "ombix_str_" .. self.name
end

local function needscallobject (self)
  return self.ret == "*" or isinout(self)
end

-- Whether the value at narg is one value of the declared type: an array
-- parameter is a table of them (the accessors of an array take one).
function classDeclaration:isonevalue ()
  return self.dim == ""
end

-- How a conversion takes the value that its check gave: where a release build
-- drops the checks, in a checked build (inchecked: the text before the value,
-- between it and the conversion, and after); where the checks always ran, the
-- value alone (given). The dispatcher of an overloaded name takes what its
-- exact tests read (exactgiven). The overloads of a name take no value from a
-- check that converts its argument in place (a string's turns a number into a
-- string): an overload that fails after it hands its argument to the next in
-- that other type, and the failure messages name the types they find then.
inchecked = { "OMBIX_CHECKED(", ",", ")" }
overloadchecked = { "OMBIX_CHECKED(", ",", ")", overloaded = true }
given = { value = true, overloaded = true }

function exactgiven (read)
  return { value = true, exact = read }
end

-- The local that the check of the value at narg, of kind (the declaration's),
-- fills with the value its conversion takes (checkvalue; for an object, its
-- address, NULL for a pointer's nil), or nil: a value with a default is
-- converted where its default is evaluated, and an array is read element by
-- element. In the dispatcher, the locals its exact test filled.
local function checkedlocal (self, kind, narg, checked)
  if checked.exact then
    return checked.exact[narg]
  end
  if checked.overloaded and kind and kind.inplace then
    return nil
  end
  if (kind and kind.checkvalue or not kind) and self.def == "" and self:isonevalue() then
    return "ombix_arg" .. numerals[narg]
  end
end

-- The same for a setter's value at narg (checked as for its conversion).
function classDeclaration:checkedvalue (narg, checked)
  return checkedlocal(self, kindof(self), narg, checked)
end

-- The conversion taking value as checked says; a conversion that names a
-- class comes as codepieces, and so does what it gives.
function takechecked (checked, value, conversion)
  if checked.value then
    return value
  end
  if rawtype(conversion) == "table" then
    return codepieces(checked[1], value, checked[2], conversion, checked[3])
  end
  return checked[1] .. value .. checked[2] .. conversion .. checked[3]
end

-- The conversion of the value at narg (to a kind's C value), which takes the
-- checked local's value as checked says, when there is one.
function classDeclaration:conversion (kind, narg, def, checked)
  local conversion = kind.to .. "(ombix_S," .. numerals[narg] .. "," .. rangearg(kind, self) .. def .. ")"
  local value = checked and checkedlocal(self, kind, narg, checked)
  if value then
    return takechecked(checked, value, conversion)
  end
  return conversion
end

-- The check of the value at narg; with checked, the check fills its checked
-- local, whose declaration (to be written in the scope of the check, before
-- it) comes second.
function classDeclaration:outchecktype (narg, var, checked)
  if self.dim ~= "" then
    if var and self.type == "char" then
      return "ombix_isstring(ombix_S," .. numerals[narg] .. "," .. absent(self) .. ",&ombix_err)"
    end
    return "ombix_istable(ombix_S," .. numerals[narg] .. ",0,&ombix_err)"
  end
  return self:outvaluecheck(narg, checked)
end

-- The check of one value of the declared type (of one element, for an array),
-- and with checked, as outchecktype.
function classDeclaration:outvaluecheck (narg, checked)
  local flag = absent(self)
  local kind = kindof(self)
  local value = checked and checkedlocal(self, kind, narg, checked)
  if value and kind then
    return kind.checkvalue .. "(ombix_S," .. numerals[narg] .. "," .. checkargs(kind, self) .. "&ombix_err,&" ..
           value .. ")", " " .. kind.valuetype .. " " .. value .. ";"
  end
  if kind then
    return kind.is .. "(ombix_S," .. numerals[narg] .. "," .. checkargs(kind, self) .. flag .. ",&ombix_err)"
  end
  if value then
    -- a pointer may be nil, or an object that is gone (NULL), as a method's object
    local check = self.ptr == "*" and "ombix_checkself" or "ombix_checkobject"
    return codepieces(check, "(ombix_S,", numerals[narg], ",\"", self.type, "\",&ombix_err,&", value, ")"),
           " void* " .. value .. ";"
  end
  -- an object copied or reached by reference must be there: nil is no object
  local check = self.ptr == "*" and "ombix_isusertype" or "ombix_isobject"
  return codepieces(check, "(ombix_S,", numerals[narg], ",\"", self.type, "\",", flag, ",&ombix_err)")
end

-- The conversion of the object at narg to type (codepieces): its address as
-- an object of that type, a derived object's part of it; with value, the
-- local its check gave, taken as checked says (takechecked).
function objectconversion (type, narg, def, checked, value)
  if not value then
    return codepieces("ombix_toobject(ombix_S,", numerals[narg], ",\"", type, "\",", def, "));")
  end
  if checked.value then
    return codepieces(value, ");")
  end
  return codepieces(checked[1], value, checked[2], "ombix_toobject(ombix_S,", numerals[narg], ",\"", type, "\",",
                    def, ")", checked[3], ");")
end

-- The test that the value at narg is exactly of the parameter's kind (an object
-- of that very class, a number for a number), as one C condition that implies
-- the parameter's check; nil when no value is (an array, whose elements the
-- test would have to read, or a Lua value, which any value is by conversion).
-- An absent argument fits a parameter with a default. The dispatcher of an
-- overloaded name (classFunction:outdispatcher) reads ombix_n, the number of
-- arguments, and the Lua type of the argument at narg, once for all its tests,
-- into ombix_t followed by narg: the test marks types[narg], with the type it
-- asks for when the argument must be there (else true). The test of an
-- object or an integer that must be there also gives its converted value
-- (exactvalue), to a local named in read[narg], whose declaration comes second.
function classDeclaration:outexactcheck (narg, types, read)
  if self.dim ~= "" then
    return nil
  end
  local kind = kindof(self)
  local index = numerals[narg]
  local luatype = "ombix_t" .. index .. "=="
  local value = "ombix_arg" .. index
  local test, declaration
  local asked = kind and (kind.luatype or kind.exact and "LUA_TNUMBER") or "LUA_TUSERDATA"
  if not kind and self.def == "" then
    test = codepieces(luatype, "LUA_TUSERDATA && ombix_readexactobject(ombix_S,", index, ",\"", self.type,
                      "\",&", value, ")")
    declaration = " void* " .. value .. ";"
  elseif not kind then
    test = codepieces(luatype, "LUA_TUSERDATA && ombix_isexactobject(ombix_S,", index, ",\"", self.type, "\")")
  elseif kind.luatype then
    test = luatype .. kind.luatype
  elseif kind.exact then
    local _, range = kind.range(self)
    if self.def == "" then
      test = luatype .. "LUA_TNUMBER && " .. kind.exactvalue .. "(ombix_S," .. index .. "," .. range ..
             ",&" .. value .. ")"
      declaration = " " .. kind.valuetype .. " " .. value .. ";"
    else
      test = luatype .. "LUA_TNUMBER && " .. kind.exact .. "(ombix_S," .. index .. "," .. range .. ")"
    end
  else
    return nil
  end
  types[narg] = self.def == "" and asked or true
  if declaration then
    read[narg] = value
    return test, declaration
  end
  if self.def ~= "" then
    if kind and kind.luatype then
      return codepieces("(ombix_n<", index, " || ", test, ")")
    end
    return codepieces("(ombix_n<", index, " || (", test, "))")
  end
  return test
end

-- Appends up to four fragments to a list of them (codepieces), and the
-- fragments of another list.
local function add (f, a, b, c, d)
  local n = f.n + 1
  f[n] = a
  if b then
    n = n + 1
    f[n] = b
  end
  if c then
    n = n + 1
    f[n] = c
  end
  if d then
    n = n + 1
    f[n] = d
  end
  f.n = n
end

local function addpieces (f, code)
  local n = f.n
  for i = 1, code.n do
    f[n + i] = code[i]
  end
  f.n = n + code.n
end

-- The line as one list of fragments (codepieces), spaced when it is written:
-- none of them but the last ends in a character that breaks the line.
function classDeclaration:builddeclaration (narg, checked)
  local kind = kindof(self)
  if kind and kind.view then
    return codepieces(" ", kind.view, self.name, " = ", kind.to .. "(ombix_S,", numerals[narg], ");")
  end
  local ctype = self.type
  if self.dim ~= "" then
    ctype = elementtype(self)
  end
  if ctype == "lua_Object" or ctype == "lua_Function" then
    ctype = "int"
  end
  local star = ""
  local objdef = self:objectdefault()
  if self.ptr ~= "" or objdef then
    star = "*"
  end
  local f = { n = 0 }
  add(f, " ", self.mod, ctype, star)
  if vardim(self) then
    add(f, "*")
  end
  add(f, self.name)

  if self.dim ~= "" then
    if vardim(self) then
      -- made by makearray, once every check of the call has passed
      add(f, ";")
    else
      add(f, "[", self.dim, "];")
    end
    return f
  end

  add(f, " = ")
  if kind == _kinds.state then
    add(f, "ombix_S;")
    return f
  end
  if not kind and self.ptr == "" and not objdef then
    add(f, "*")
  end
  add(f, "((", self.mod, castable(kind and kind.cast or self.type, star))
  if not kind then
    add(f, "*")
  end
  add(f, ") ")
  local object = not kind and checked and checkedlocal(self, kind, narg, checked)
  if kind then
    add(f, self:conversion(kind, narg, default(self), checked), ");")
  elseif object then
    addpieces(f, objectconversion(self.type, narg, "0", checked, object))
  elseif objdef then
    addpieces(f, objectconversion(self.type, narg, "0"))
  else
    addpieces(f, objectconversion(self.type, narg, default(self)))
  end
  return f
end

-- An object passed by value or by reference with a default value (Vec() or a
-- global): the local points to the argument, or is null, and the call takes the
-- default in its place, where a temporary lives as long as the call.
function classDeclaration:objectdefault ()
  return self.def ~= "" and self.ptr ~= "*" and self.dim == "" and not isbasic(self.type)
end

function classDeclaration:declare (narg, checked)
  local f = self:builddeclaration(narg, checked)
  outputlist(f, f.n)
end

-- The C++ object a view local is passed as, made from the view or, for an
-- absent argument of a parameter with a default, from def (the arguments of
-- its constructor).
local function madefromview (self, kind, def)
  local made = kind.make(self.name)
  if self.def ~= "" then
    return "(" .. self.name .. ".data ? " .. made .. " : " .. kind.ctype .. "(" .. def .. "))"
  end
  return made
end

-- In the call's block, before the call: the local object of a view parameter
-- that the call may change or whose address it takes. It exists only while no
-- Lua error can be raised but by the pushes of the results.
function classDeclaration:declarecallobject ()
  -- most parameters are passed by value: their kind is not looked up
  if not needscallobject(self) then
    return
  end
  local kind = kindof(self)
  if kind and kind.view then
    -- the default of a pointer is passed by passpar for an absent argument:
    -- the object is then an empty one
    local made = madefromview(self, kind, self.ret == "*" and "" or self.def)
    output(" ", kind.ctype, callobject(self) .. " = " .. made .. ";")
  end
end

-- The check of an array's elements, as one call.
local function elementcheck (self, narg)
  local kind = kindof(self)
  if kind then
    return kind.isarray .. "(ombix_S," .. narg .. "," .. checkargs(kind, self) .. self.dim .. "," ..
           absent(self) .. ",&ombix_err)"
  end
  -- elements held by value are copied: each must be an object
  local check = self.ptr == "" and "ombix_isobjectarray" or "ombix_isusertypearray"
  return check .. "(ombix_S," .. narg .. ",\"" .. elementtype(self) .. "\"," .. self.dim ..
         "," .. absent(self) .. ",&ombix_err)"
end

-- An element of an object held by value is copied in place in a C++ heap array
-- (ombix_objects), so that the array's collector destroys it.
local function heapobjects (self)
  return vardim(self) and not kindof(self) and self.ptr == ""
end

-- The loop that fills the local array from the table at narg.
local function fillarray (self, narg)
  local kind = kindof(self)
  local etype = elementtype(self)
  output(" {")
  output(" int i;")
  output(" for(i=0; i<" .. self.dim .. ";i++)")
  if heapobjects(self) then
    output("#ifdef __cplusplus\n")
    output(" ombix_objects<" .. etype .. ">::copy(" .. self.name .. ",i,*((" .. etype .. "*)  " ..
           "ombix_tofieldobject(ombix_S," .. narg .. ",i+1,\"" .. etype .. "\",0)));")
    output("#else\n")
  end
  output(" ", self.name .. "[i] = ")
  if not kind and self.ptr == "" then
    output("*")
  end
  output("((", etype)
  if not kind then
    output("*")
  end
  output(") ")
  if kind then
    output(kind.tofield .. "(ombix_S,", narg, ",i+1," .. rangearg(kind, self), default(self), "));")
  else
    output("ombix_tofieldobject(ombix_S,", narg, ",i+1,\"" .. etype .. "\",", default(self), "));")
  end
  if heapobjects(self) then
    output("#endif\n")
  end
  output(" }")
end

-- A local array: its elements checked (a failure goes to the failure tail) and
-- read. A heap array: only its size and its elements checked; makearray reads
-- them once every check of the call has passed, so that a call that does not
-- fit leaves nothing behind.
function classDeclaration:getarray (narg)
  if self.dim == "" then
    return
  end
  if vardim(self) then
    output("#ifndef OMBIX_RELEASE\n")
    output(" if (!ombix_isarraysize(ombix_S," .. narg .. ",(double)(" .. self.dim .. "),&ombix_err) ||\n")
    output(" !" .. elementcheck(self, narg) .. ")")
    output(" goto ombix_lerror;")
    output("#endif\n")
    return
  end
  output(" {")
  output("#ifndef OMBIX_RELEASE\n")
  output(" if (!" .. elementcheck(self, narg) .. ")")
  output(" goto ombix_lerror;")
  output(" else\n")
  output("#endif\n")
  fillarray(self, narg)
  output(" }")
end

-- A heap array: a block that a userdata on the stack holds (ombix_newarray),
-- so that no error, of Lua or of C++, leaves it allocated; then its elements.
function classDeclaration:makearray (narg)
  if not vardim(self) then
    return
  end
  local etype = elementtype(self)
  local star = self.ptr ~= "" and "*" or ""
  local size = "(size_t)(" .. self.dim .. ")"
  if heapobjects(self) then
    output("#ifdef __cplusplus\n")
    output(" " .. self.name .. " = ombix_objects<" .. etype .. ">::make(ombix_S," .. size .. ");")
    output("#else\n")
  end
  output(" " .. self.name .. " = (" .. etype .. star .. "*) ombix_newarray(ombix_S," .. size ..
         ",sizeof(" .. etype .. star .. "),NULL);")
  if heapobjects(self) then
    output("#endif\n")
  end
  fillarray(self, narg)
end

function classDeclaration:setarray (narg)
  if self.dim == "" or strfind(self.type, "const") then
    return
  end
  local kind = kindof(self)
  local etype = unconst(self.type)
  output(" {")
  output(" int i;")
  output(" for(i=0; i<" .. self.dim .. ";i++)")
  if kind then
    output(" " .. kind.pushfield .. "(ombix_S,", narg, ",i+1,(", kind.ctype, ")", self.name, "[i]);")
  elseif self.ptr == "" then
    output(" {")
    output("#ifdef __cplusplus\n")
    output(" void* ombix_obj = new", etype, "(", self.name, "[i]);")
    output(" ombix_pushfieldusertype(ombix_S,", narg, ",i+1,ombix_clone(ombix_S,ombix_obj," ..
           (_collect[etype] or "NULL") .. "),\"", etype, "\");")
    output("#else\n")
    output(" void* ombix_obj = ombix_copy(ombix_S,(void*)&", self.name, "[i],sizeof(", etype, "));")
    output(" ombix_pushfieldusertype(ombix_S,", narg, ",i+1,ombix_clone(ombix_S,ombix_obj,NULL),\"",
           etype, "\");")
    output("#endif\n")
    output(" }")
  else
    output(" ombix_pushfieldusertype(ombix_S,", narg, ",i+1,(void*)", self.name, "[i],\"", etype, "\");")
  end
  output(" }")
end

-- The block of a heap array goes with its userdata; the objects copied into
-- one are destroyed as soon as the call is done.
function classDeclaration:freearray ()
  if not heapobjects(self) then
    return
  end
  output("#ifdef __cplusplus\n")
  output(" ombix_releasearray(" .. self.name .. ");")
  output("#endif\n")
end

function classDeclaration:passpar ()
  local kind = kindof(self)
  if kind and kind.view then
    if self.ret == "*" and self.def ~= "" then
      output("(" .. self.name .. ".data ? &" .. callobject(self) .. " : " .. self.def .. ")", "")
    elseif self.ret == "*" then
      output("&" .. callobject(self))
    elseif needscallobject(self) then
      output(callobject(self))
    else
      -- an empty last fragment: no line break after the closing parenthesis
      output(madefromview(self, kind, self.def), "")
    end
  elseif self:objectdefault() then
    output("(" .. self.name .. " ? *" .. self.name .. " : " .. self.def .. ")")
  elseif self.ptr == "&" then
    output("*" .. self.name)
  elseif self.ret == "*" then
    output("&" .. self.name)
  else
    output(self.name)
  end
end

-- The push of a basic value, cast to its kind's C type, as one fragment.
function basicpush (kind, value)
  if kind.pushof then
    return kind.pushof(value)
  end
  return " " .. kind.push .. "(ombix_S,(" .. kind.ctype .. ")" .. value .. ");"
end

-- A value the function may have changed through a pointer or a reference is
-- one more result.
function classDeclaration:retvalue ()
  if not isinout(self) then
    return 0
  end
  local kind = kindof(self)
  if kind and kind.view then
    output(basicpush(kind, callobject(self)))
  elseif kind then
    output(basicpush(kind, self.name))
  else
    output(" ombix_pushusertype(ombix_S,(void*)" .. self.name .. ",\"", self.type, "\");")
  end
  return 1
end

-- The end of a set function, shared by variables and arrays: the store and the
-- return, inside outtry and outcatch when the store runs C++ that may throw (the
-- copy of an object, or a kind whose values are C++ objects).
function classDeclaration:outstorereturn (value, narg, def, kind, byvalue, checked)
  local throws = byvalue or (kind and kind.view)
  if throws then
    outtry()
  end
  self:outstore(value, narg, def, kind, byvalue, checked)
  output(" return 0;")
  if throws then
    outcatch()
  end
end

-- The store of a set function: the Lua value at narg, converted and cast, into
-- value (an object held by value is copied from the one its box points to);
-- checked as for a parameter's conversion.
function classDeclaration:outstore (value, narg, def, kind, byvalue, checked)
  if kind and kind.view then
    output(" {")
    output(" " .. kind.view .. " ombix_view = " .. kind.to .. "(ombix_S," .. narg .. ");")
    output(" " .. kind.store(value, "ombix_view"))
    output(" }")
    return
  end
  output(" ", value, " = ")
  if byvalue then
    output("*")
  end
  output("((", self.mod, self.type)
  if not kind then
    output("*")
  end
  output(") ")
  if not kind then
    outputcode(objectconversion(self.type, narg, def, checked, checked and self:checkedvalue(narg, checked)))
    return
  end
  output(self:conversion(kind, narg, def, checked), ");")
end

-- The push of a variable's or array element's value in its get function: a basic
-- value cast to its kind's type, an object by its address. An object held in the
-- object of the accessor's first argument (member) is part of it: it keeps that
-- object alive, and goes with it.
function classDeclaration:outpush (value, kind, member)
  if kind then
    output(basicpush(kind, value))
  elseif self.ptr == "*" then
    output(" ombix_pushusertype(ombix_S,(void*)" .. value .. ",\"", self.type, "\");")
  elseif member then
    output(" ombix_pushmember(ombix_S,(void*)&" .. value .. ",\"", self.type, "\",1);")
  else
    output(" ombix_pushusertype(ombix_S,(void*)&" .. value .. ",\"", self.type, "\");")
  end
end

-- What runs C++ that may throw, in a wrapper or an accessor, stands between
-- outtry and outcatch, and returns on its normal path: the handler leaves the
-- exception's message on the stack (ombix_exception), and the error is raised
-- after it, once no C++ object of the function is left (OMBIX_TRY and
-- OMBIX_CATCH, in ombix.h; nothing in C).
function outtry ()
  output(" OMBIX_TRY {")
end

function outcatch ()
  output(" } OMBIX_CATCH(ombix_S)")
end

-- A kind whose values are C++ objects has no C form: the type pass notes its
-- use (needscplusplus), and a binding that uses it, compiled as C, stops with
-- this error before the package's own includes.
function needscplusplus (kind)
  if kind and kind.view then
    _needscplusplus = true
  end
end

function outcplusplusonly ()
  if _needscplusplus then
    output("#ifndef __cplusplus\n")
    output("#error \"this binding uses std::string: compile it as C++\"\n")
    output("#endif\n")
  end
end

function classDeclaration:print (ident, close)
  self:printfields(ident, "Declaration", "mod", "type", "ptr", "name", "dim", "def", "ret")
  print(ident .. "}" .. close)
end
