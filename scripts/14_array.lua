-- Arrays: element get and set functions with index and range checks, seen
-- from Lua as a table indexed from 1.

classArray = {}
classArray.__index = classArray
setmetatable(classArray, classDeclaration)

local strfind, gsub = strfind, gsub

classArray.enclosingclass = classVariable.enclosingclass
classArray.isstatic = classVariable.isstatic
classArray.checkkind = classVariable.checkkind

function classArray:isvariable ()
  return true
end

-- The accessors read and store one element.
function classArray:isonevalue ()
  return true
end

function classArray:getvalue ()
  local class = self:enclosingclass()
  local element = self.name .. "[ombix_index]"
  if class then
    if self:isstatic() then
      return class.type .. "::" .. element
    end
    return "self->" .. element
  end
  return element
end

-- The head shared by both accessors (read: of the get function): the object of
-- a member array comes from the array's table in the first argument, then the
-- index is checked and lowered. The accessors are reachable from Lua as the array table's own
-- events, so the first argument may be anything: the runtime yields the object
-- only for a table it made for an object of the class that still exists.
function classArray:outhead (comment, cname, classtype, read)
  output(unpack(comment))
  output("static int", cname, "(lua_State* ombix_S)")
  output("{")
  output(" int ombix_index;")
  if classtype then
    local invalid = "invalid 'self' in accessing array '" .. self.name .. "'"
    output(" ", classtype, "*", "self = ")
    output("(", classtype, "*) ")
    output("ombix_toarrayobject(ombix_S,1,\"" .. classtype .. "\");")
    output("#ifndef OMBIX_RELEASE\n")
    output(" if (!self) ombix_error(ombix_S,\"" .. invalid .. "\",NULL);")
    output("#endif\n")
  end
  output("#ifndef OMBIX_RELEASE\n")
  output(" {")
  output(" ombix_Error ombix_err;")
  output(" if (!ombix_isnumber(ombix_S,2,0,&ombix_err))")
  output(" ombix_error(ombix_S,\"#vinvalid type in array indexing.\",&ombix_err);")
  output(" }")
  output("#endif\n")
  -- from 1 to 0 based, saturated: no number makes the index overflow
  output(" ombix_index = ombix_toindex(ombix_S,2);")
  if read then
    -- in every build: a read must not reach past the elements, nor may ipairs'
    output(" if (ombix_index<0 || ombix_index>=" .. self.dim .. ")")
    output(" return ombix_arrayend(ombix_S,ombix_index," .. self.dim .. ");")
  else
    output("#ifndef OMBIX_RELEASE\n")
    output(" if (ombix_index<0 || ombix_index>=" .. self.dim .. ")")
    output(" ombix_error(ombix_S,\"array indexing out of range.\",NULL);")
    output("#endif\n")
  end
end

function classArray:supcode ()
  if strfind(self.mod, "^%s*static") then
    self._static = true
    self.mod = gsub(self.mod, "^%s*static%s*", "")
  end
  local class = self:inclass()
  local classtype = class and not self._static and self:enclosingclass().type
  local value = self:getvalue()
  local kind = kindof(self)
  local def = self.def
  if def == "" then
    def = 0
  end

  -- get function
  self.cgetname = self:cfuncname("ombix_get")
  if class then
    self:outhead({ "/* get function:", self.name, " of class ", class, " */" }, self.cgetname, classtype, true)
  else
    self:outhead({ "/* get function:", self.name, " */" }, self.cgetname, classtype, true)
  end
  self:outpush(value, kind, classtype)
  output(" return 1;")
  output("}")
  output("\n")

  -- set function
  if strfind(self.type, "const") then
    return
  end
  self.csetname = self:cfuncname("ombix_set")
  if class then
    self:outhead({ "/* set function:", self.name, " of class ", class, " */" }, self.csetname, classtype)
  else
    self:outhead({ "/* set function:", self.name, " */" }, self.csetname, classtype)
  end
  -- the new value must be one of the element type (an object, for an element
  -- held by value, which is copied out of it), and a number in its range
  local check, checkedlocal = self:outvaluecheck(3, inchecked)
  output("#ifndef OMBIX_RELEASE\n")
  if checkedlocal then
    output(checkedlocal)
  end
  output(" {")
  output(" ombix_Error ombix_err;")
  outputcode(" if (!", check, ")")
  output(" ombix_error(ombix_S,\"#vinvalid type in array assignment.\",&ombix_err);")
  output(" }")
  output("#endif\n")
  local byvalue = not kind and self.ptr == ""
  if byvalue then
    outobjectguard(3, self.type, "#vinvalid type in array assignment.", self:checkedvalue(3, inchecked))
  end
  self:outstorereturn(value, 3, def, kind, byvalue, inchecked)
  output("}")
  output("\n")
end

function classArray:register ()
  outputjoined(" ombix_array(ombix_S,\"", cstring(self.lname), "\",", self.cgetname, ",", self.csetname or "NULL", ",",
               self.dim, ");")
end

function classArray:print (ident, close)
  self:printfields(ident, "Array", "mod", "type", "ptr", "name", "def", "dim", "ret")
  print(ident .. "}" .. close)
end

function _Array (t)
  if t.dim == "" then
    -- char text[]: a string of unknown size, which only its reader can know
    if not hasword(t.mod, "const") then
      t.mod = gsub("const " .. t.mod, "%s+$", "")
    end
    return _Variable(t)
  end
  setmetatable(t, classArray)
  t:checkkind("array")
  append(t)
  return t
end

-- s is the declarator as the array rule captured it. Only one dimension has
-- an accessor form: the elements of a[2][3] would themselves be arrays.
function Array (s)
  if strfind(s, "%b[]%s*%[") then
    unsupported("unsupported array '" .. s .. "': only one dimension can be bound")
  end
  return declarevariable(s, _Array)
end
