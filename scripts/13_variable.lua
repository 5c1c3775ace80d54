-- Variables: a get function, a set function unless the type is constant, and
-- the registration of the pair in the enclosing table.

-- The class table's _warning is set once the global-variable warning has been
-- given: it is given at most once per run.
classVariable = {}
classVariable.__index = classVariable
setmetatable(classVariable, classDeclaration)

local strfind, gsub = strfind, gsub

-- The get function names written so far.
local accessornames = {}

function classVariable:isvariable ()
  return true
end

-- The class container around a member, or nil.
function classVariable:enclosingclass ()
  local p = self.parent
  while p do
    if p.classtype == "class" then
      return p
    end
    p = p.parent
  end
  return nil
end

function classVariable:isstatic ()
  return self._static or strfind(self.mod, "^%s*static") ~= nil
end

-- The kind of the value (nil for a user type); a char array reads as a string.
function classVariable:valuekind ()
  if unconst(self.type) == "char" and self.dim ~= "" then
    return _kinds.string
  end
  return kindof(self)
end

-- An accessor's C name: the prefix (which ends with the class name for a
-- member), the nearest module, else namespace, else class, then the name.
function classVariable:cfuncname (prefix)
  local scope = self:inmodule() or self:innamespace() or self:inclass()
  if scope then
    prefix = prefix .. "_" .. scope
  end
  if hasword(self.mod, "unsigned") then
    prefix = prefix .. "_unsigned"
  end
  prefix = prefix .. "_" .. unscoped(self.name)
  if self.ptr == "*" then
    prefix = prefix .. "_ptr"
  elseif self.ptr == "&" then
    prefix = prefix .. "_ref"
  end
  return prefix
end

function classVariable:getvalue ()
  local class = self:enclosingclass()
  if class then
    if self:isstatic() then
      return class.type .. "::" .. self.name
    end
    return "self->" .. self.name
  end
  return self.name
end

-- Rejects what has no accessor form that compiles and is correct: void, Lua
-- functions and states (they are only valid during a call) and pointers to
-- basic types or to pointers (no Lua value stands for them).
function classVariable:checkkind (what)
  local kind = isbasic(self.type)
  if kind == "" or kind == "function" or kind == "state" or self.ret == "*" then
    unsupported("unsupported type '" .. self.type .. self.ptr .. self.ret .. "' of " .. what .. " '" .. self.name .. "'")
  end
end

-- Objects held by value are copied out of the Lua value. The checks of a
-- checked build refuse nil; this guard keeps release builds from copying
-- through a null pointer too (nil, a deleted object or a non-object); a
-- checked build tests the address its check gave (value).
function outobjectguard (narg, type, message, value)
  if value then
    outputcode(" if (!OMBIX_CHECKED(", value, ",ombix_toobject(ombix_S,", narg, ",\"", type, "\",0)))")
  else
    output(" if (!ombix_toobject(ombix_S," .. numerals[narg] .. ",\"" .. type .. "\",0))")
  end
  output(" {")
  output(" ombix_Error ombix_nil = {" .. numerals[narg] .. ",0,\"" .. type .. "\"};")
  output(" ombix_error(ombix_S,\"" .. message .. "\",&ombix_nil);")
  output(" }")
end

-- The head of an accessor: its comment, its signature and, for a member, the
-- object it reaches: read from argument 1, or given (the accessor that the
-- class events run, to which they give the object's address).
function classVariable:outhead (which, cname, class, classtype, given)
  if given then
    output("/* " .. which .. " function:", self.name, " of class ", class, ", for its object */")
    output("static int", cname, "(lua_State* ombix_S, void* ombix_self)")
  elseif class then
    output("/* " .. which .. " function:", self.name, " of class ", class, " */")
    output("static int", cname, "(lua_State* ombix_S)")
  else
    output("/* " .. which .. " function:", self.name, " */")
    output("static int", cname, "(lua_State* ombix_S)")
  end
  output("{")
  if given then
    output(" ", classtype, "*", "self = ")
    output("(", classtype, "*) ombix_self;")
  elseif classtype then
    output(" ", classtype, "*", "self = ")
    output("(", classtype, "*) ")
    outputjoined("ombix_toobject(ombix_S,1,\"", classtype, "\",0);")
  end
end

-- Lua's accessor of a member (cname): it reads and checks the object, and runs
-- the accessor given it (selfname); a setter first lays its arguments out as
-- the newindex event has them.
function classVariable:outmemberaccessor (which, cname, selfname, class, classtype)
  self:outhead(which, cname, class, classtype)
  output("#ifndef OMBIX_RELEASE\n")
  output(" if (!self) ombix_error(ombix_S,\"invalid 'self' in accessing variable '" .. self.name .. "'\",NULL);")
  output("#endif\n")
  if which == "set" then
    output(" ombix_assignmentlayout(ombix_S);")
  end
  output(" return " .. selfname .. "(ombix_S,self);")
  output("}")
  output("\n")
end

function classVariable:supcode ()
  if strfind(self.mod, "^%s*static") then
    self._static = true
    self.mod = gsub(self.mod, "^%s*static%s*", "")
  end
  local class = self:inclass()
  local member = class and not self._static
  local classtype = member and self:enclosingclass().type
  local value = self:getvalue()
  local kind = self:valuekind()
  local def = self.def
  if def == "" then
    def = 0
  end
  local prefix = ""
  if class then
    -- a class declared directly in a namespace is named by its full type
    -- ("::" spelt "_"): its accessors stay unique across namespaces
    local owner = self:enclosingclass()
    prefix = "_" .. class
    if owner.parent and owner.parent.classtype == "namespace" then
      prefix = "_" .. gsub(owner.type, "::", "_")
    end
    -- nested classes of one name in different classes (A::Inner, B::Inner)
    -- would write the same accessors twice: the later ones take the full type
    if accessornames[self:cfuncname("ombix_get" .. prefix)] then
      prefix = "_" .. gsub(owner.type, "::", "_")
    end
  end

  -- get function; for a member, the one given the object, then Lua's
  self.cgetname = self:cfuncname("ombix_get" .. prefix)
  accessornames[self.cgetname] = true
  if member then
    self.memberof = classtype
    self.cgetselfname = self:cfuncname("ombix_getself" .. prefix)
    self:outhead("get", self.cgetselfname, class, classtype, true)
  else
    self:outhead("get", self.cgetname, class)
  end
  self:outpush(value, kind, member)
  output(" return 1;")
  output("}")
  output("\n")
  if member then
    self:outmemberaccessor("get", self.cgetname, self.cgetselfname, class, classtype)
  end

  -- set function: none for a constant; a pointer to a constant object is a
  -- variable (the object is constant, not the pointer)
  if strfind(self.type, "const") and not (self.ptr == "*" and not kind) then
    return
  end
  -- a member's value is at 3, where the newindex event has it
  local narg = member and 3 or 2
  self.csetname = self:cfuncname("ombix_set" .. prefix)
  if member then
    self.csetselfname = self:cfuncname("ombix_setself" .. prefix)
    self:outhead("set", self.csetselfname, class, classtype, true)
  else
    self:outhead("set", self.csetname, class)
  end
  local check, checkedlocal = self:outchecktype(narg, true, inchecked)
  output("#ifndef OMBIX_RELEASE\n")
  output(" ombix_Error ombix_err;")
  if checkedlocal then
    output(checkedlocal)
  end
  outputcode(" if (!", check, ")")
  output(" ombix_error(ombix_S,\"#vinvalid type in variable assignment.\",&ombix_err);")
  output("#endif\n")
  if self.type == "char" and self.dim ~= "" then
    -- nil (or any non-string) clears the text, and a text too long for the
    -- array is cut so that the terminator always fits
    local target = value
    if self.mod ~= "" then
      target = "(char*)" .. value
    end
    output(" if (!lua_isstring(ombix_S," .. numerals[narg] .. ")) " .. value .. "[0] = 0;")
    output(" else\n")
    output(" strncpy(", target, ",ombix_tostring(ombix_S," .. numerals[narg] .. ",", def, "),", self.dim, "-1);")
    output(" " .. value .. "[" .. self.dim .. "-1] = 0;")
    output(" return 0;")
  else
    local byvalue = not kind and self.ptr ~= "*"
    if byvalue then
      outobjectguard(narg, self.type, "#vinvalid type in variable assignment.", self:checkedvalue(narg, inchecked))
    end
    self:outstorereturn(value, narg, def, kind, byvalue, inchecked)
  end
  output("}")
  output("\n")
  if member then
    self:outmemberaccessor("set", self.csetname, self.csetselfname, class, classtype)
  end
end

function classVariable:register ()
  if not (self:inmodule() or self:innamespace() or self:inclass()) and not classVariable._warning then
    warning("Mapping variable to global may degrade performance")
    classVariable._warning = true
  end
  if self.cgetselfname then
    outputjoined(" ombix_member(ombix_S,\"", cstring(self.lname), "\",\"", self.memberof, "\",", self.cgetname, ",",
                 self.csetname or "NULL", ",", self.cgetselfname, ",", self.csetselfname or "NULL", ");")
  else
    outputjoined(" ombix_variable(ombix_S,\"", cstring(self.lname), "\",", self.cgetname, ",", self.csetname or "NULL", ");")
  end
end

function classVariable:print (ident, close)
  self:printfields(ident, "Variable", "mod", "type", "ptr", "name", "dim", "def", "ret")
  print(ident .. "}" .. close)
end

function _Variable (t)
  setmetatable(t, classVariable)
  t:checkkind("variable")
  append(t)
  return t
end

-- The declarator s made into a variable or an array by make (_Variable, _Array).
-- The definition of a class member outside its class (int Foo::count = 0;)
-- binds nothing, since the class declares it, nor what $ignore excludes.
function declarevariable (s, make)
  if strfind(gsub(s, "%b[]", ""), "[_%w]::[~_%w@]+%s*$") then
    return
  end
  local t = Declaration(s, "var")
  if not excluded(t.name) then
    return make(t)
  end
end

-- s is the declarator as the variable rules captured it.
function Variable (s)
  return declarevariable(s, _Variable)
end

-- A declaration of several declarators of one type (float x, y;), with
-- initialisers and bit fields: a variable (a char array too) or an array each.
-- An initialiser gives no value to bind: it goes.
function Variables (s)
  local pieces = splitlist(s)
  local _, base
  for i = 1, pieces.n do
    local d = pieces[i]
    d = gsub(d, "%s*=.*$", "")
    d = gsub(d, "%s*%b{}%s*$", "")
    -- a bit field, not the :: of a qualified name
    d = gsub(d, "([^:])%s*:%s*[_%w]+%s*$", "%1")
    if i == 1 then
      _, _, base = strfind(gsub(d, "%b[]", ""), "^(.-)[%s%*&]*[_%w@:]+%s*$")
      if not base or base == "" then
        error("#parse error")
      end
    else
      d = base .. " " .. d
    end
    if strfind(d, "[", 1, true) and not strfind(d, "%f[%w_]char%s+[_@%w]*%s*%[") then
      Array(d)
    else
      Variable(d)
    end
  end
end
