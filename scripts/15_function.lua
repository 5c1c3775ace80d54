-- classFunction: functions, methods, constructors and destructors; their wrapper
-- functions, overload chains and registration lines.

classFunction = {
  mod = "",
  type = "",
  ptr = "",
  name = "",
  const = "",
  args = { n = 0 },
}
classFunction.__index = classFunction
setmetatable(classFunction, classFeature)

-- The locals are declared in parameter order, so a heap array's size may only
-- use the parameters before it.
local function checkdimensions (args)
  for i = 1, args.n do
    if args[i]:isheaparray() then
      for j = i + 1, args.n do
        if strfind(args[i].dim, "%f[%w_]" .. args[j].name .. "%f[^%w_]") then
          error("#invalid parameter: the size of array '" .. args[i].name ..
                "' uses parameter '" .. args[j].name .. "', declared after it")
        end
      end
    end
  end
end

-- The words that may follow a parameter list; "&" and "&&" (ref-qualifiers)
-- are read over.
local trailerwords = { const = true, volatile = true, override = true, final = true }

-- The const of a member function from what follows its parameter list. A word
-- that begins to spell const is reported as a bad const; any other word is one
-- that ombix does not know (a macro, or the start of the next declaration).
function functiontrailer (d, c)
  local const = ""
  for w in string.gfind(c, "[^%s&]+") do
    if w == "const" then
      const = w
    elseif not trailerwords[w] then
      if strfind(w, "^c?o?n?s?t?$") then
        return w
      end
      local _, _, name = strfind(d, "([~_%w]+)$")
      unsupported("unexpected '" .. w .. "' after the parameter list of '" .. (name or d) ..
                  "' (a missing ';', or a macro to $ignore?)")
    end
  end
  return const
end

-- What "=" gives a function: 0 (pure virtual: its class is abstract), default
-- (bound as any declaration) or delete (not bound). Returns false for delete.
function functionassignment (d, eq)
  if eq == "0" then
    local curr = classContainer.curr
    if curr.classtype == "class" then
      curr.abstract = true
    end
  elseif eq == "delete" then
    return false
  elseif eq and eq ~= "" and eq ~= "default" then
    error("#unexpected '= " .. eq .. "' after the parameter list of '" .. d .. "'")
  end
  return true
end

-- d is the return part and name, a the parameter list, c what follows it, eq
-- what follows an "=". A deleted function is not bound, nor the definition of a
-- member outside its class (its class declares it).
function Function (d, a, c, eq)
  if not functionassignment(d, eq) or strfind(d, "[_%w]::[~_%w]+$")
     or excluded(gsub(gsub(d, "@.*$", ""), "^.-([~_%w]+)$", "%1")) then
    return
  end
  c = functiontrailer(d, c or "")
  local t = splitlist(strsub(a, 2, -2))
  local args = { n = 0 }
  for i = 1, t.n do
    args.n = args.n + 1
    args[args.n] = Declaration(t[i], "var", true)
  end
  checkdimensions(args)
  local f = Declaration(d, "func")
  f.args = args
  if c ~= "" then
    f.const = c
  end
  return _Function(f)
end

function _Function (t)
  setmetatable(t, classFunction)
  if t.const ~= "const" and t.const ~= "" then
    error("#invalid 'const' specification")
  end
  append(t)
  if t:inclass() then
    -- a class in a namespace carries the namespace in its name; its constructor does not
    local class = t.parent
    local own = gsub(class.name, "^.*::", "")
    if t.name == own then
      t.name = "new"
      t.lname = "new"
      t.type = class.name
      t.ptr = "*"
    elseif t.name == "~" .. own then
      t.name = "delete"
      t.lname = "delete"
      class._delete = true
    end
  end
  t.cname = t:cfuncname("ombix") .. t:overload()
  return t
end

function classFunction:overload ()
  return self.parent:overload(self.lname)
end

function classFunction:decltype ()
  self.type = typevar(self.type)
  if strfind(self.mod, "const") then
    self.type = "const " .. self.type
    self.mod = gsub(self.mod, "const%s*", "")
  end
  for i = 1, self.args.n do
    self.args[i]:decltype()
  end
end

function classFunction:requirecollection (t)
  local r = false
  if self.type ~= "" and not isbasic(self.type) and self.ptr == "" then
    local type = gsub(self.type, "%s*const%s*", "")
    t[type] = "ombix_collect_" .. gsub(type, "::", "_")
    r = true
  end
  for i = 1, self.args.n do
    r = self.args[i]:requirecollection(t) or r
  end
  return r
end

-- An abstract class has no objects to make: its constructors are not bound.
function classFunction:isbound ()
  return not (self.name == "new" and self.parent.abstract)
end

function classFunction:register ()
  if not self:isbound() then
    if not self.parent._abstractwarning then
      warning("class '" .. self.parent.name .. "' is abstract: its constructors are not bound", self.pos)
      self.parent._abstractwarning = true
    end
    return
  end
  output(" ombix_function(ombix_S,\"" .. self.lname .. "\"," .. self.cname .. ");")
end

-- The wrapper: checks the arguments (the object or class table first in a class),
-- converts them, calls, pushes the results; a failed check hands the call to the
-- previous overload, and the first overload reports it.
function classFunction:supcode ()
  if not self:isbound() then
    return
  end
  local args = self.args
  local class = self:inclass()
  local ptype = class and self.parent.type
  local _, _, static = strfind(self.mod, "^%s*(static)")
  local method = class and self.name ~= "new" and not static
  local overload = strsub(self.cname, -2)
  local first = overload == "00"
  local voidlist = args[1] ~= nil and args[1].type == "void"
  local nret = 0

  -- the Lua stack index of each parameter, from the first Lua argument on (index 1
  -- holds the object or class table in a class); the state takes no index
  local narg, state = {}, {}
  local top = class and 2 or 1
  if not voidlist then
    for i = 1, args.n do
      narg[i] = top
      state[i] = isbasic(args[i].type) == "state"
      if not state[i] then
        top = top + 1
      end
    end
  end

  if class then
    output("/* method:", self.name, " of class ", class, " */")
  else
    output("/* function:", self.name, " */")
  end
  output("static int", self.cname, "(lua_State* ombix_S)")
  output("{")

  if first then
    output("#ifndef OMBIX_RELEASE\n")
  end
  output(" ombix_Error ombix_err;")
  output(" if (\n")
  if class then
    if self.name == "new" or static then
      output(" !ombix_isusertable(ombix_S,1,\"" .. ptype .. "\",0,&ombix_err) ||\n")
    elseif self.const == "const" then
      output(" !ombix_isusertype(ombix_S,1,\"const " .. ptype .. "\",0,&ombix_err) ||\n")
    else
      output(" !ombix_isusertype(ombix_S,1,\"" .. ptype .. "\",0,&ombix_err) ||\n")
    end
  end
  if not voidlist then
    for i = 1, args.n do
      if not state[i] then
        output(" !" .. args[i]:outchecktype(narg[i], false) .. " ||\n")
      end
    end
  end
  output(" !ombix_isnoobj(ombix_S," .. top .. ",&ombix_err)\n )")
  output(" goto ombix_lerror;")
  output(" else\n")
  if first then
    output("#endif\n")
  end
  output(" {")

  if method then
    output(" ", self.const, ptype, "*", "self = ")
    output("(", self.const, ptype, "*) ")
    output("ombix_tousertype(ombix_S,1,0);")
  elseif static then
    -- the result local must not be declared static
    self.mod = gsub(self.mod, "static%s*", "")
  end
  if not voidlist then
    for i = 1, args.n do
      args[i]:declare(narg[i])
    end
  end
  if method then
    output("#ifndef OMBIX_RELEASE\n")
    output(" if (!self) ombix_error(ombix_S,\"invalid 'self' in function '" .. self.name .. "'\",NULL);")
    output("#endif\n")
  end
  if not voidlist then
    local heap = false
    for i = 1, args.n do
      heap = heap or args[i]:isheaparray()
    end
    local function release ()
      for i = 1, args.n do
        args[i]:freearray()
      end
    end
    for i = 1, args.n do
      args[i]:getarray(narg[i], heap and release)
    end
  end

  if class and self.name == "delete" then
    -- Lua must neither own nor reach the object once it is deleted
    output(" ombix_unbind(ombix_S,1);")
    output(" delete self;")
  elseif class and self.name == "operator&[]" then
    output(" self->operator[](", args[1].name, "-1) = ", args[2].name, ";")
  else
    output(" {")
    local kind, ctype = isbasic(self.type)
    local hasret = self.type ~= "" and self.type ~= "void"
    if hasret then
      local rtype = self.type
      if kind == "value" or kind == "function" then
        rtype = "int"
      end
      if kind or self.ptr ~= "" then
        output(" ", self.mod, rtype, self.ptr, "ombix_ret = ", "(", self.mod, castable(rtype, self.ptr), self.ptr, ") ")
      else
        output(" ", self.mod, rtype, self.ptr, "ombix_ret = ")
      end
    else
      output(" ")
    end

    if self.name == "new" then
      output("new", self.type, "(")
    elseif static and class then
      output(ptype .. "::" .. self.name, "(")
    elseif method then
      output("self->" .. self.name, "(")
    else
      output(self.name, "(")
    end
    for i = 1, args.n do
      if i > 1 then
        output(",")
      end
      args[i]:passpar()
    end
    if class and self.name == "operator[]" then
      output("-1);")
    else
      output(");")
    end

    if hasret then
      nret = nret + 1
      if kind then
        if kind == "function" then
          kind, ctype = "value", "int"
        end
        output(" ombix_push" .. kind .. "(ombix_S,(", ctype, ")ombix_ret);")
      elseif self.ptr == "" then
        local utype = gsub(self.type, "%s*const%s*", "")
        output(" {")
        output("#ifdef __cplusplus\n")
        output(" void* ombix_obj = new", utype, "(ombix_ret);")
        output(" ombix_pushusertype(ombix_S,ombix_clone(ombix_S,ombix_obj," ..
               (_collect[utype] or "NULL") .. "),\"", self.type, "\");")
        output("#else\n")
        output(" void* ombix_obj = ombix_copy(ombix_S,(void*)&ombix_ret,sizeof(", self.type, "));")
        output(" ombix_pushusertype(ombix_S,ombix_clone(ombix_S,ombix_obj,NULL),\"", self.type, "\");")
        output("#endif\n")
        output(" }")
      elseif self.ptr == "&" then
        output(" ombix_pushusertype(ombix_S,(void*)&ombix_ret,\"", self.type, "\");")
      else
        output(" ombix_pushusertype(ombix_S,(void*)ombix_ret,\"", self.type, "\");")
      end
    end
    for i = 1, args.n do
      nret = nret + args[i]:retvalue()
    end
    output(" }")

    if not voidlist then
      for i = 1, args.n do
        args[i]:setarray(narg[i])
      end
      for i = 1, args.n do
        args[i]:freearray()
      end
    end
  end
  output(" }")
  output(" return " .. nret .. ";")

  if first then
    output("#ifndef OMBIX_RELEASE\n")
    output("ombix_lerror:\n")
    output(" ombix_error(ombix_S,\"#ferror in function '" .. self.lname .. "'.\",&ombix_err);")
    output(" return 0;")
    output("#endif\n")
  else
    output("ombix_lerror:\n")
    output(" return " .. strsub(self.cname, 1, -3) .. format("%02d", tonumber(overload) - 1) .. "(ombix_S);")
  end
  output("}")
  output("\n")
end

-- The dump's argument list and closing line, shared with operators.
function classFunction:printargs (ident, close)
  print(ident .. " args = {")
  for i = 1, self.args.n do
    self.args[i]:print(ident .. " ", ",")
  end
  print(ident .. " }")
  print(ident .. "}" .. close)
end

function classFunction:print (ident, close)
  self:printfields(ident, "Function", "mod", "type", "ptr", "name", "const", "cname", "lname")
  self:printargs(ident, close)
end
