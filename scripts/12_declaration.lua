-- classDeclaration: one declarator (parameter, return part, variable or array), its
-- normalisation and type pass, and the marshalling text it writes inside a wrapper.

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
  local w = split(s, "%s%s*")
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

-- Const written after its type (east const) goes in front; a const after a
-- pointer (the pointer itself is constant) goes.
local function normaliseconst (s)
  s = gsub(s, "%*%s*const%f[^%w_]", "*")
  for _, pseudo in ipairs { "_cstring", "_userdata", "_lstate" } do
    s = gsub(s, "(" .. pseudo .. ")%s+const%f[^%w_]", "%1")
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

function Declaration (s, kind, param)
  -- the default value: what follows the first "=", since a declarator holds none
  local def
  if has(s, "=") then
    local eq = strfind(s, "=", 1, true)
    def = gsub(strsub(s, eq + 1), "^%s*(.-)%s*$", "%1")
    s = gsub(strsub(s, 1, eq - 1), "^%s*(.-)%s*$", "%1")
    if def == "" then
      error("#missing default value after '" .. showcode(s) .. " ='")
    end
    def = gsub(gsub(gsub(def, "_cstring", "char*"), "_userdata", "void*"), "_lstate", "lua_State*")
  end
  if kind == "var" and (s == "" or s == "void") then
    return _Declaration({ type = "void", kind = kind }, param)
  end
  if has(s, "...") then
    unsupported("variadic parameter list (...) is not supported")
  end
  if has(s, "&&") then
    unsupported("rvalue reference '" .. showcode(s) .. "' is not supported")
  end
  if has(s, "(") then
    unsupported("function pointer '" .. showcode(s) .. "' is not supported (callbacks are not bound yet)")
  end
  if next(_pointertypedefs) or next(_unsupportedtypes) then
    s = expandaliases(s)
  end
  if has(s, "const") then
    s = normaliseconst(s)
  end
  if has(s, "[]") or strfind(s, "%[%s+%]") then
    -- an array of unknown size: a char array is a string, any other has no table form
    local b, _, before, name = strfind(s, "^(.-)%f[%w_]char%s+([_%w@]*)%s*%[%s*%]$")
    if b then
      s = before .. "_cstring " .. name
    else
      unsupported("array '" .. s .. "' without a size is not supported")
    end
  end

  local function finish (t)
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
      error("#invalid function return type: " .. s ..
            " (a pointer to a basic type cannot be returned)")
    end
    if kind == "func" and isbasic(t.type) == "state" then
      error("#invalid function return type: " .. t.type .. " " .. t.name ..
            " (a Lua state cannot be returned)")
    end
    return t
  end

  local star, amp = has(s, "*"), has(s, "&")
  local t
  -- pointer to reference, then pointer to pointer
  if star and amp then
    t = split(s, "%*%s*&")
    if t.n == 2 then
      if kind == "func" then
        error("#invalid function return type: " .. s)
      end
      return finish(typeandmod({ name = t[2], ptr = "*", ret = "&" }, t[1]))
    end
  end
  if star then
    t = split(s, "%*%s*%*")
    if t.n == 2 then
      if kind == "func" then
        error("#invalid function return type: " .. s)
      end
      return finish(typeandmod({ name = t[2], ptr = "*", ret = "*" }, t[1]))
    end
  end

  -- reference
  if amp then
    t = split(s, "&")
    if t.n == 2 then
      return finish(typeandmod({ name = t[2], ptr = "&" }, t[1]))
    end
  end

  -- pointer; a star inside a dimension (a[n*2]) is a product, not a pointer
  if star then
    local masked = gsub(s, "(%b[])", function (c) return (gsub(c, "%*", "\1")) end)
    t = split(masked, "%*")
    if t.n == 2 then
      return finish(typeandmod({ name = (gsub(t[2], "\1", "*")), ptr = "*" }, t[1]))
    end
  end

  -- no pointer or reference mark
  local w = split(s, "%s%s*")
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
  return finish(d)
end

function _Declaration (t, param)
  setmetatable(t, classDeclaration)
  t:buildnames()
  if param then
    t.name = unqualified(t.name)
  end
  t:checkname(param)
  t:checktype()
  if param and t.dim ~= "" then
    -- the runtime has no element check or conversion for these kinds
    local kind = isbasic(t.type)
    if kind == "function" or kind == "state" then
      error("#invalid parameter: arrays of lua_Function or lua_State* are not supported")
    end
  end
  return t
end

function classDeclaration:checkname (param)
  -- detached dimension (int a [10]): give it the name it has when written together
  local bare = unqualified(self.name)
  if strsub(bare, 1, 1) == "[" and not findtype(self.type) then
    self.name = self.type .. bare
    local w = split(self.mod, "%s%s*")
    self.type = w[w.n]
    self.mod = nonempty(concat(w, 1, w.n - 1))
    self:buildnames()
    if param then
      self.name = unqualified(self.name)
    end
  end

  if has(self.name, "=") then
    local t = split(self.name, "=")
    if t.n == 2 then
      self.name = t[1]
      self.def = t[2]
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
  -- a basic value by pointer or reference is read as a value and handed back
  if isbasic(self.type) and self.ptr ~= "" then
    self.ret = self.ptr
    self.ptr = nil
  end
  if self.dim ~= "" and self.ret ~= "" then
    error("#invalid parameter: cannot return an array of values")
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
-- (range). A new kind is one entry here and its C types in _basic.
local function kind (is, isarray, to, tofield, push, pushfield, ctype, extra)
  local k = extra or {}
  k.is, k.isarray, k.to, k.tofield = is, isarray, to, tofield
  k.push, k.pushfield, k.ctype = push, pushfield, ctype
  return k
end

-- The C type of a declaration's value as the binding writes it: modifiers and type.
local function ctypename (d)
  local t = gsub(d.type, "const ", "")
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
  local t = gsub(d.type, "const ", "")
  return t, enumrangename(t)
end

_kinds = {
  number = kind("ombix_isnumber", "ombix_isnumberarray", "ombix_tonumber", "ombix_tofieldnumber",
                "ombix_pushnumber", "ombix_pushfieldnumber", "lua_Number", { numeric = true }),
  -- integral types: integers from Lua 5.3 on, their values range-checked
  integer = kind("ombix_isinteger", "ombix_isintegerarray", "ombix_tointeger", "ombix_tofieldinteger",
                 "ombix_pushinteger", "ombix_pushfieldinteger", "long long",
                 { numeric = true, range = integerrange }),
  unsigned = kind("ombix_isinteger", "ombix_isintegerarray", "ombix_tounsigned", "ombix_tofieldunsigned",
                  "ombix_pushunsigned", "ombix_pushfieldunsigned", "unsigned long long",
                  { numeric = true, range = integerrange }),
  enum = kind("ombix_isinteger", "ombix_isintegerarray", "ombix_tointeger", "ombix_tofieldinteger",
              "ombix_pushinteger", "ombix_pushfieldinteger", "long long",
              { numeric = true, range = enumrange }),
  string = kind("ombix_isstring", "ombix_isstringarray", "ombix_tostring", "ombix_tofieldstring",
                "ombix_pushstring", "ombix_pushfieldstring", "const char*"),
  userdata = kind("ombix_isuserdata", "ombix_isuserdataarray", "ombix_touserdata",
                  "ombix_tofielduserdata", "ombix_pushuserdata", "ombix_pushfielduserdata", "void*"),
  boolean = kind("ombix_isboolean", "ombix_isbooleanarray", "ombix_toboolean", "ombix_tofieldboolean",
                 "ombix_pushboolean", "ombix_pushfieldboolean", "bool"),
  -- a Lua value is its stack index; a function is one, with a check of its own
  value = kind("ombix_isvalue", "ombix_isvaluearray", "ombix_tovalue", "ombix_tofieldvalue",
               "ombix_pushvalue", "ombix_pushfieldvalue", "int", { cast = "int" }),
  ["function"] = kind("ombix_isfunction", "ombix_isvaluearray", "ombix_tovalue", "ombix_tofieldvalue",
                      "ombix_pushvalue", "ombix_pushfieldvalue", "int", { cast = "int" }),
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
    if isenum(gsub(d.type, "const ", "")) then
      name = "enum"
    elseif hasword(d.mod, "unsigned") then
      name = "unsigned"
    end
  end
  return name and _kinds[name]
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

local function absent (self)
  if self.def ~= "" then
    return 1
  end
  return 0
end

local function default (self)
  if self.def ~= "" then
    return self.def
  end
  return 0
end

-- A dimension that is not a number is only known at run time: the array goes on the heap.
local function vardim (self)
  return self.dim ~= "" and not tonumber(self.dim)
end

function classDeclaration:isheaparray ()
  return vardim(self)
end

function classDeclaration:outchecktype (narg, var)
  if self.dim ~= "" then
    if var and self.type == "char" then
      return "ombix_isstring(ombix_S," .. narg .. "," .. absent(self) .. ",&ombix_err)"
    end
    return "ombix_istable(ombix_S," .. narg .. ",0,&ombix_err)"
  end
  return self:outvaluecheck(narg)
end

-- The check of one value of the declared type (of one element, for an array).
function classDeclaration:outvaluecheck (narg)
  local flag = absent(self)
  local kind = kindof(self)
  if kind then
    return kind.is .. "(ombix_S," .. narg .. "," .. checkargs(kind, self) .. flag .. ",&ombix_err)"
  end
  -- an object copied or reached by reference must be there: nil is no object
  local check = self.ptr == "*" and "ombix_isusertype" or "ombix_isobject"
  return check .. "(ombix_S," .. narg .. ",\"" .. self.type .. "\"," .. flag .. ",&ombix_err)"
end

-- The conversion of the object at narg to type (one fragment): its address as
-- an object of that type, a derived object's part of it.
function objectconversion (type, narg, def)
  return "ombix_toobject(ombix_S," .. narg .. ",\"" .. type .. "\"," .. def .. "));"
end

-- The line is gathered as one list of fragments and spaced in one call: none of
-- the pieces but the last ends in a character that breaks the line.
function classDeclaration:builddeclaration (narg, cplusplus)
  local kind = kindof(self)
  local ctype = self.type
  if self.dim ~= "" then
    ctype = gsub(ctype, "const%s*", "")
  end
  if ctype == "lua_Object" or ctype == "lua_Function" then
    ctype = "int"
  end
  local star = ""
  local objdef = self:objectdefault()
  if self.ptr ~= "" or objdef then
    star = "*"
  end
  local f, n = {}, 0
  local function add (...)
    for i = 1, select("#", ...) do
      n = n + 1
      f[n] = (select(i, ...))
    end
  end

  add(" ", self.mod, ctype, star)
  if vardim(self) then
    add("*")
  end
  add(self.name)

  if self.dim ~= "" then
    local etype = gsub(self.type, "const%s*", "")
    if not vardim(self) then
      add("[", self.dim, "];")
    elseif cplusplus then
      add(" = new", etype, star, "[" .. self.dim .. "];")
    else
      add(" = (", etype, star, "*)", "malloc((", self.dim, ")*sizeof(", etype, star, "));")
    end
    return concatparam("", unpack(f, 1, n))
  end

  add(" = ")
  if kind == _kinds.state then
    add("ombix_S;")
    return concatparam("", unpack(f, 1, n))
  end
  if not kind and self.ptr == "" and not objdef then
    add("*")
  end
  add("((", self.mod, castable(kind and kind.cast or self.type, star))
  if not kind then
    add("*")
  end
  add(") ")
  if kind then
    add(kind.to, "(ombix_S,", narg, "," .. rangearg(kind, self), default(self), "));")
  elseif objdef then
    add(objectconversion(self.type, narg, 0))
  else
    add(objectconversion(self.type, narg, default(self)))
  end
  return concatparam("", unpack(f, 1, n))
end

-- An object passed by value or by reference with a default value (Vec() or a
-- global): the local points to the argument, or is null, and the call takes the
-- default in its place, where a temporary lives as long as the call.
function classDeclaration:objectdefault ()
  return self.def ~= "" and self.ptr ~= "*" and self.dim == "" and not isbasic(self.type)
end

function classDeclaration:declare (narg)
  if vardim(self) then
    output("#ifdef __cplusplus\n")
    output(self:builddeclaration(narg, true))
    output("#else\n")
    output(self:builddeclaration(narg, false))
    output("#endif\n")
  else
    output(self:builddeclaration(narg, false))
  end
end

-- release, when given, writes the release of the wrapper's heap arrays.
function classDeclaration:getarray (narg, release)
  if self.dim == "" then
    return
  end
  local kind = kindof(self)
  local etype = gsub(self.type, "const ", "")
  local flag = absent(self)
  output(" {")
  output("#ifndef OMBIX_RELEASE\n")
  if kind then
    output(" if (!" .. kind.isarray .. "(ombix_S,", narg, "," .. checkargs(kind, self), self.dim, ",", flag,
           ",&ombix_err))")
  else
    -- elements held by value are copied: each must be an object
    local check = self.ptr == "" and "ombix_isobjectarray" or "ombix_isusertypearray"
    output(" if (!" .. check .. "(ombix_S,", narg, ",\"" .. etype .. "\",", self.dim, ",", flag,
           ",&ombix_err))")
  end
  if release then
    -- heap arrays are already allocated: free them on the way out
    output(" {")
    release()
    output(" goto ombix_lerror;")
    output(" }")
  else
    output(" goto ombix_lerror;")
  end
  output(" else\n")
  output("#endif\n")
  output(" {")
  output(" int i;")
  output(" for(i=0; i<" .. self.dim .. ";i++)")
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
  output(" }")
  output(" }")
end

function classDeclaration:setarray (narg)
  if self.dim == "" or strfind(self.type, "const") then
    return
  end
  local kind = kindof(self)
  local etype = gsub(self.type, "const ", "")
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

function classDeclaration:freearray ()
  if not vardim(self) then
    return
  end
  output("#ifdef __cplusplus\n")
  output(" delete []", self.name, ";")
  output("#else\n")
  output(" free(", self.name, ");")
  output("#endif\n")
end

function classDeclaration:passpar ()
  if self:objectdefault() then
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
  return " " .. kind.push .. "(ombix_S,(" .. kind.ctype .. ")" .. value .. ");"
end

function classDeclaration:retvalue ()
  if self.ret == "" then
    return 0
  end
  local kind = kindof(self)
  if kind then
    output(basicpush(kind, self.name))
  else
    output(" ombix_pushusertype(ombix_S,(void*)" .. self.name .. ",\"", self.type, "\");")
  end
  return 1
end

-- The store of a set function: the Lua value at narg, converted and cast, into
-- value (an object held by value is copied from the one its box points to).
function classDeclaration:outstore (value, narg, def, kind, byvalue)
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
    output(objectconversion(self.type, narg, def))
    return
  end
  output(kind.to, "(ombix_S," .. narg .. "," .. rangearg(kind, self), def, "));")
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

function classDeclaration:print (ident, close)
  self:printfields(ident, "Declaration", "mod", "type", "ptr", "name", "dim", "def", "ret")
  print(ident .. "}" .. close)
end
