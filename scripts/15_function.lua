-- classFunction: functions, methods, constructors and destructors; their wrapper
-- functions, overload chains and registration lines.

-- library functions as upvalues: the parser and the wrappers call them per entity
local strfind, strsub, gsub, tinsert = strfind, strsub, gsub, tinsert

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
-- use the parameters before it. Parameter names are C names (Declaration checks
-- them), so a name holds no pattern character.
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
  -- most functions have nothing after their parameter list
  if c == "" then
    return const
  end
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

-- The parameters of a list split at its commas, for the function fname. "()"
-- and "(void)" are empty lists; no other parameter can be void or missing.
function parameters (pieces, fname)
  local args = { n = pieces.n }
  for i = 1, pieces.n do
    if pieces[i] == "" and pieces.n > 1 then
      error("#missing parameter in the parameter list of '" .. fname .. "'")
    end
    local p = Declaration(pieces[i], "var", true)
    if p.type == "void" and pieces[i] ~= "" then
      if p.name ~= "" then
        error("#parameter '" .. p.name .. "' of '" .. fname .. "' cannot be void")
      elseif pieces.n > 1 then
        error("#'void' must be the only parameter of '" .. fname .. "'")
      end
    end
    if p.indirect then
      unsupported("parameter '" .. showcode(pieces[i]) .. "' of '" .. fname .. "' is a pointer to a pointer to a basic value, " ..
                  "which is not supported")
    end
    args[i] = p
  end
  return args
end

-- d is the return part and name, a the parameter list, c what follows it, eq
-- what follows an "=". A deleted function is not bound, nor the definition of a
-- member outside its class (its class declares it).
function Function (d, a, c, eq)
  local _, _, fname = strfind(d, "([~_%w]+)$")
  -- $ignore names the C name, which stands before an "@"
  local cname = fname or d
  if strfind(d, "@", 1, true) then
    cname = gsub(gsub(d, "@.*$", ""), "^.-([~_%w]+)$", "%1")
  end
  if not functionassignment(d, eq) or strfind(d, "::", 1, true) and strfind(d, "[_%w]::[~_%w]+$") or
     excluded(cname) then
    return
  end
  c = functiontrailer(d, c or "")
  local args = parameters(splitlist(strsub(a, 2, -2)), fname or d)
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
    local own = unscoped(class.name)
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
  t.cname = t:wrapperbase() .. t:overload()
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
  needscplusplus(kindof(self))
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

-- Methods that Lua's events also call: tostring() gives tostring(obj), size()
-- gives #obj, when they take no argument and return text or a number.
local function eventalias (f)
  -- asked at every function's registration: the name rules out most at once
  if f.name ~= "tostring" and f.name ~= "size" then
    return nil
  end
  local void = not f.args[1] or f.args[1].type == "void"
  local kind = kindof(f)
  -- the wrapper took "static" out of mod and left it in _static
  if not void or not kind or f.ptr ~= "" or not f:inclass() or f._static or strfind(f.mod, "^%s*static") then
    return nil
  end
  if f.name == "tostring" and kind == _kinds.string then
    return ".tostring"
  elseif f.name == "size" and kind.numeric then
    return ".len"
  end
end

-- An overloaded name is registered once, with its dispatcher, where its last
-- overload stands.
function classFunction:register ()
  if not self:isbound() then
    if not self.parent._abstractwarning then
      warning("class '" .. self.parent.name .. "' is abstract: its constructors are not bound", self.pos)
      self.parent._abstractwarning = true
    end
    return
  end
  local func
  if not self:isoverloaded() then
    func = self.cname
  elseif self:islastoverload() then
    func = self:dispatchername()
  else
    return
  end
  outputjoined(" ombix_function(ombix_S,\"", cstring(self.lname), "\",", func, ");")
  local alias = eventalias(self)
  if alias then
    outputjoined(" ombix_function(ombix_S,\"", alias, "\",", func, ");")
  end
end

-- Overloads: functions of one Lua name in one container, numbered in package order.
-- The container that numbers a function's chain (operators override it).
function classFunction:owner ()
  return self.parent
end

function classFunction:isoverloaded ()
  local last = self:owner().lnames[self.lname]
  return last ~= nil and last > 0
end

function classFunction:islastoverload ()
  return tonumber(strsub(self.cname, -2)) == self:owner().lnames[self.lname]
end

-- Kept: the wrappers name it first, and registering it again must make no string.
function classFunction:dispatchername ()
  local name = self._dispatcher
  if not name then
    name = strsub(self.cname, 1, -3) .. "_overloads"
    self._dispatcher = name
  end
  return name
end

-- The overloads of the function's name, in chain order: the container's
-- functions are sorted by Lua name in one walk, the first time it is asked;
-- the free operators a class took come after its own, as they are numbered.
function classFunction:overloads ()
  local owner = self:owner()
  local byname = owner._overloads
  if not byname then
    byname = {}
    local function add (f)
      local list = byname[f.lname]
      if not list then
        list = {}
        byname[f.lname] = list
      end
      tinsert(list, f)
    end
    for i = 1, owner.n do
      local f = owner[i]
      if rawget(f, "cname") and f.args then
        add(f)
      end
    end
    for _, op in ipairs(owner.freeoperators or {}) do
      add(op)
    end
    owner._overloads = byname
  end
  return byname[self.lname]
end

-- The declaration as a C++ programmer reads it, for messages.
function classFunction:signature ()
  local params = {}
  if not (self.args[1] and self.args[1].type == "void") then
    for i = 1, self.args.n do
      local p = self.args[i]
      local t = p.type .. (p.ptr or "") .. p.ret
      if p.mod ~= "" then
        t = p.mod .. " " .. t
      end
      if not strfind(p.name, "^ombix_var_") then
        t = t .. " " .. p.name
      end
      if p.dim ~= "" then
        t = t .. "[" .. p.dim .. "]"
      end
      tinsert(params, t)
    end
  end
  local head
  if self.name == "new" then
    head = unscoped(self.parent.name)
  elseif self.name == "delete" then
    head = "~" .. unscoped(self.parent.name)
  else
    head = self.type .. self.ptr .. (self.ret or "") .. " " .. self.name
    -- the wrapper takes "static" out of mod: the signature puts it back
    local mod = trim(gsub(self.mod, "^%s*static%s*", ""))
    if self._static or strfind(self.mod, "^%s*static") then
      mod = gsub("static " .. mod, "%s*$", "")
    end
    if mod ~= "" then
      head = mod .. " " .. head
    end
  end
  local sig = head .. "(" .. table.concat(params, ", ") .. ")"
  if self.const ~= "" then
    sig = sig .. " const"
  end
  return sig
end

-- The wrapper: checks the arguments (the object or class table first in a class),
-- converts them, calls, pushes the results; a failed check hands the call to the
-- previous overload, and the first overload reports it. Each part below writes one
-- stretch of it, in the order of the text; an operator overrides a part.
function classFunction:supcode ()
  if not self:isbound() then
    return
  end
  local w = self:wrapper()
  self:outhead(w)
  self:outchecks(w)
  self:outrun(w)
  self:outfailure(w)
  output("}")
  output("\n")
  if w.overloaded and self:islastoverload() then
    self:outdispatcher(w)
  end
end

-- What every part of the wrapper reads: the class, the kind of function, the
-- parameters to marshal and the Lua stack index of each (from the first Lua
-- argument on; index 1 holds the object or class table in a class, and the state
-- takes no index), and top, the index after the last.
function classFunction:wrapper ()
  local args = self.args
  local class = self:inclass()
  local _, _, static = strfind(self.mod, "^%s*(static)")
  -- the dispatcher reads the wrappers of the other overloads again
  static = static or self._static
  local w = {
    class = class,
    ptype = class and self.parent.type,
    static = static,
    method = class and self.name ~= "new" and not static,
    overload = strsub(self.cname, -2),
    overloaded = self:isoverloaded(),
    params = {},
    narg = {},
  }
  w.first = w.overload == "00"
  -- how conversions take the values that the checks gave: the first overload
  -- of an overloaded name, as any other function, checks only in a checked
  -- build; the chain depends on the checks of the others
  if w.overloaded and not w.first then
    w.checked = given
  elseif w.overloaded then
    w.checked = overloadchecked
  else
    w.checked = inchecked
  end
  if static then
    -- the result local must not be declared static
    self.mod = gsub(self.mod, "static%s*", "")
    self._static = static
  end
  local top = class and 2 or 1
  -- the void placeholder of an empty list marshals nothing
  if not (args[1] and args[1].type == "void") then
    for i = 1, args.n do
      w.params[i] = args[i]
      w.narg[i] = top
      if not isstate(args[i]) then
        top = top + 1
      end
    end
  end
  w.top = top
  return w
end

-- The parameters of an overload's wrapper: the state and the records of the
-- overloads tried after it.
local chainparameters = "(lua_State* ombix_S, const ombix_Tried* ombix_tried)"

function classFunction:outhead (w)
  if w.class then
    output("/* method:", self.name, " of class ", w.class, " */")
  else
    output("/* function:", self.name, " */")
  end
  if w.overloaded then
    output("static OMBIX_NOINLINE int", self.cname, chainparameters)
  else
    output("static int", self.cname, "(lua_State* ombix_S)")
  end
  output("{")
end

-- The check of the object or class table of a method or class function, with
-- the record it fills; a method's check gives the object's address to
-- ombix_self (see selfconversion), a class function's the class's record to
-- ombix_class (see outcall).
function classFunction:selfcheck (w, err)
  if w.method then
    return codepieces("ombix_checkself(ombix_S,1,\"", self.const == "const" and "const " or "", w.ptype, "\",",
                      err, ",&ombix_self)")
  end
  return codepieces("ombix_checkclass(ombix_S,1,\"", w.ptype, "\",", err, ",&ombix_class)")
end

-- The declaration of the local that selfcheck fills.
local function selflocal (w)
  return w.method and " void* ombix_self;" or " const ombix_Type* ombix_class;"
end

-- The checks of the object or class table and of every argument, one condition
-- that sends a call that does not fit to the failure tail. Only the first
-- overload loses them in a release build: the chain depends on the others.
function classFunction:outchecks (w)
  if w.first then
    output("#ifndef OMBIX_RELEASE\n")
  end
  -- the checks come first: the locals they fill are declared before them
  local checks, locals = {}, {}
  for i, p in ipairs(w.params) do
    if not isstate(p) then
      local check, declaration = p:outchecktype(w.narg[i], false, w.checked)
      tinsert(checks, check)
      if declaration then
        tinsert(locals, declaration)
      end
    end
  end
  output(" ombix_Error ombix_err;")
  if w.class then
    output(selflocal(w))
  end
  for _, declaration in ipairs(locals) do
    output(declaration)
  end
  output(" if (\n")
  if w.class then
    outputcode(" !", self:selfcheck(w, "&ombix_err"), " ||\n")
  end
  for _, check in ipairs(checks) do
    outputcode(" !", check, " ||\n")
  end
  output(" !ombix_isnoobj(ombix_S," .. numerals[w.top] .. ",&ombix_err)\n )")
  output(" goto ombix_lerror;")
  output(" else\n")
  if w.first then
    if w.overloaded then
      output("#else\n")
      output(" (void)ombix_tried;")
    end
    output("#endif\n")
  end
end

-- The conversion of a method's object (codepieces, as it names the class):
-- the address its check gave (ombix_self), taken as w.checked takes a checked
-- value (takechecked).
local function selfconversion (w)
  return takechecked(w.checked, "ombix_self", codepieces("ombix_toobject(ombix_S,1,\"", w.ptype, "\",0)"))
end

-- The part of the wrapper that runs the call, once the checks have passed:
-- the locals, the call and the results, inside the handler of C++ exceptions.
function classFunction:outrun (w)
  outtry()
  output(" {")
  self:outlocals(w)
  local nret = self:outbody(w)
  output(" }")
  output(" return " .. numerals[nret] .. ";")
  outcatch()
end

-- The object, the local of every parameter, and the arrays filled from their
-- tables.
function classFunction:outlocals (w)
  -- a first overload that marshals nothing and returns nothing uses the state
  -- only in its checks, which a release build drops
  if w.first and not w.method and not w.params[1] and self.name ~= "new" and
     (self.type == "" or self.type == "void") then
    output("#ifdef OMBIX_RELEASE\n")
    output(" (void)ombix_S;")
    output("#endif\n")
  end
  if w.method then
    -- the object's address as one of this class: a derived object's part of it
    output(" ", self.const, w.ptype, "*", "self = ")
    output("(", self.const, w.ptype, "*) ")
    outputcode(selfconversion(w), ";")
  end
  for i, p in ipairs(w.params) do
    p:declare(w.narg[i], w.checked)
  end
  if w.method then
    output("#ifndef OMBIX_RELEASE\n")
    outputjoined(" if (!self) ombix_error(ombix_S,\"invalid 'self' in function '", self.name, "'\",NULL);")
    output("#endif\n")
  end
  -- every check, array elements included, before the first heap array is made
  for i, p in ipairs(w.params) do
    p:getarray(w.narg[i])
  end
  for i, p in ipairs(w.params) do
    p:makearray(w.narg[i])
  end
end

-- The call with its results, the values handed back through pointers and
-- references, the arrays written back and the heap arrays freed; returns the
-- number of results. A destructor unbinds and deletes instead.
function classFunction:outbody (w)
  if w.class and self.name == "delete" then
    -- Lua must neither own nor reach the object once it is deleted
    output(" if (ombix_unbind(ombix_S,1))")
    output(" delete self;")
    return 0
  end
  output(" {")
  for _, p in ipairs(w.params) do
    p:declarecallobject()
  end
  local nret = self:outcall(w)
  for _, p in ipairs(w.params) do
    nret = nret + p:retvalue()
  end
  output(" }")
  for i, p in ipairs(w.params) do
    p:setarray(w.narg[i])
  end
  for _, p in ipairs(w.params) do
    p:freearray()
  end
  return nret
end

-- The result local, the call and the push of the result; returns the number of
-- results it pushed.
function classFunction:outcall (w)
  local kind = kindof(self)
  local hasret = self.type ~= "" and self.type ~= "void"
  if hasret then
    local rtype = kind and kind.cast or self.type
    if kind and kind.result then
      output(" ", kind.result, "ombix_ret = ")
    elseif kind or self.ptr ~= "" then
      output(" ", self.mod, rtype, self.ptr, "ombix_ret = ", "(", self.mod, castable(rtype, self.ptr), self.ptr, ") ")
    else
      output(" ", self.mod, rtype, self.ptr, "ombix_ret = ")
    end
  else
    output(" ")
  end

  if self.implicit then
    output("OMBIX_NEW(" .. self.type)
  elseif self.name == "new" then
    output("new", self.type, "(")
  elseif w.static and w.class then
    output(w.ptype .. "::" .. self.name, "(")
  elseif w.method then
    output("self->" .. self.name, "(")
  else
    output(self.name, "(")
  end
  for i = 1, self.args.n do
    if i > 1 then
      output(",")
    end
    self.args[i]:passpar()
  end
  output(self:callend())

  if not hasret then
    return 0
  end
  if kind then
    output(basicpush(kind, "ombix_ret"))
  elseif self.ptr == "" then
    -- the copy lives in its box
    output("#ifdef __cplusplus\n")
    output(" ombix_pushcopy(ombix_S,ombix_ret,\"", self.type, "\"," ..
           (_collect[gsub(self.type, "%s*const%s*", "")] or "NULL") .. ");")
    output("#else\n")
    output(" ombix_pushcopy(ombix_S,(void*)&ombix_ret,sizeof(", self.type, "),\"", self.type, "\");")
    output("#endif\n")
  elseif self.ptr == "&" and w.method then
    -- a reference into the object keeps it alive, and goes with it
    output(" ombix_pushmember(ombix_S,(void*)&ombix_ret,\"", self.type, "\",1);")
  elseif w.class and not w.method and self.type == w.ptype then
    -- an object of the class (a constructor's): the push takes the record
    -- that the check of the class table found, which a release build drops
    outputjoined(" ombix_pushtyped(ombix_S,(void*)", self.ptr == "&" and "&ombix_ret,\"" or "ombix_ret,\"",
                 self.type, w.checked.value and "\",ombix_class);" or "\",OMBIX_CHECKED(ombix_class,NULL));")
  elseif self.ptr == "&" then
    output(" ombix_pushusertype(ombix_S,(void*)&ombix_ret,\"", self.type, "\");")
  else
    output(" ombix_pushusertype(ombix_S,(void*)ombix_ret,\"", self.type, "\");")
  end
  return 1
end

-- What closes the argument list of the call.
function classFunction:callend ()
  return ");"
end

-- The wrapper of the overload before this one in its chain, or nil for the first.
function classFunction:previousoverload ()
  local overload = tonumber(strsub(self.cname, -2))
  if overload > 0 then
    return strsub(self.cname, 1, -3) .. format("%02d", overload - 1)
  end
end

-- The declaration of an overload's wrapper, for a call written before the
-- wrapper: a free operator is written apart from the rest of its chain.
function outoverloadprototype (cname)
  output("static OMBIX_NOINLINE int " .. cname .. chainparameters .. ";")
end

-- Where a failed check lands: the first overload reports the failure (in a
-- checked build), the others hand the call to the overload before them, with
-- their record in front of those of the overloads tried before; the first
-- overload of an overloaded name reports them all, with their signatures.
function classFunction:outfailure (w)
  if w.first then
    output("#ifndef OMBIX_RELEASE\n")
    output("ombix_lerror:\n")
    if w.overloaded then
      local signatures = {}
      for i, f in ipairs(self:overloads()) do
        signatures[i] = f:signature()
      end
      output(" {")
      output(" ombix_Tried ombix_failed = {&ombix_err,ombix_tried};")
      output(" ombix_overloaderror(ombix_S,\"#ferror in function '" .. cstring(self.lname) .. "'.\",&ombix_failed,\"" ..
             cstring(table.concat(signatures, "\n")) .. "\");")
      output(" }")
    else
      outputjoined(" ombix_error(ombix_S,\"#ferror in function '", cstring(self.lname), "'.\",&ombix_err);")
    end
    output(" return 0;")
    output("#endif\n")
  else
    output("ombix_lerror:\n")
    output(" {")
    output(" ombix_Tried ombix_failed = {&ombix_err,ombix_tried};")
    outputjoined(" return ", self:previousoverload(), "(ombix_S,&ombix_failed);")
    output(" }")
  end
end

-- The test of the dispatcher that the arguments fit the overload exactly, or
-- nil when no call can (an array or a Lua value parameter): the number of
-- arguments, the object or class table, and each argument (whose type it reads
-- from the dispatcher's ombix_t and its index, marked in types). Second, the
-- declarations of the locals that the test fills with the values it read,
-- which w.checked then gives to the conversions; third, the Lua type that the
-- test asks for at each index whose argument must be there.
function classFunction:exactmatch (w, types)
  local required = w.class and 1 or 0
  for i, p in ipairs(w.params) do
    if not isstate(p) and p.def == "" then
      required = w.narg[i]
    end
  end
  local most = w.top - 1
  local tests = {}
  if required == most then
    tests[1] = "ombix_n==" .. most
  elseif required == 0 then
    tests[1] = "ombix_n<=" .. most
  else
    tests[1] = "ombix_n>=" .. required .. " && ombix_n<=" .. most
  end
  local locals = {}
  if w.class then
    tinsert(tests, self:selfcheck(w, "NULL"))
    tinsert(locals, selflocal(w))
  end
  local typesread, valuesread = {}, {}
  for i, p in ipairs(w.params) do
    if not isstate(p) then
      local test, declaration = p:outexactcheck(w.narg[i], typesread, valuesread)
      if not test then
        return nil
      end
      tinsert(tests, test)
      tinsert(locals, declaration)
    end
  end
  for narg, asked in pairs(typesread) do
    types[narg] = true
    if asked == true then
      typesread[narg] = nil
    end
  end
  w.checked = exactgiven(valuesread)
  -- the tests joined by " &&" as one list of codepieces
  local joined, n = {}, 0
  for i, test in ipairs(tests) do
    if i > 1 then
      n = n + 1
      joined[n] = " && "
    end
    n = n + 1
    joined[n] = test
  end
  return codepieces(unpack(joined, 1, n)), locals, typesread
end

-- The number of integral parameters, whose exact test is the narrower one: a
-- whole number fits an int and a double exactly, and C++ would pick the int.
-- Overloads whose parameters ask for the same Lua types (numberkey) compete
-- so; others keep the order of the chain.
function classFunction:integralparams ()
  local n = 0
  for i = 1, self.args.n do
    local kind = kindof(self.args[i])
    if kind and kind.exact and self.args[i].dim == "" then
      n = n + 1
    end
  end
  return n
end

function classFunction:numberkey ()
  local key = {}
  for i = 1, self.args.n do
    local kind = kindof(self.args[i])
    key[i] = kind and kind.numeric and self.args[i].dim == "" and "number" or self.args[i].type
  end
  return table.concat(key, ",")
end

-- The function registered for an overloaded name: it runs the call of the
-- overload whose parameters the arguments fit exactly (by Lua type, an object
-- by its very class) itself, with the values its test read and no other
-- check; when none fits exactly, the chain decides, from the last overload. The exact tests come as the chain
-- tries the overloads, from the last declared to the first, but a method's
-- non-const overloads before its const ones (a non-const object gets a
-- non-const method), and where overloads take numbers at the same places, the
-- one with more integral parameters first.
function classFunction:outdispatcher (w)
  local list = self:overloads()
  local order = {}
  for const = 0, 1 do
    local groups, keys = {}, {}
    for i = table.getn(list), 1, -1 do
      local f = list[i]
      if (f.const == "const" and 1 or 0) == const then
        local key = f:numberkey()
        if not groups[key] then
          groups[key] = {}
          tinsert(keys, key)
        end
        tinsert(groups[key], { f = f, integral = f:integralparams(), chain = i })
      end
    end
    for _, key in ipairs(keys) do
      local group = groups[key]
      sort(group, function (a, b)
        if a.integral ~= b.integral then
          return a.integral > b.integral
        end
        return a.chain > b.chain
      end)
      for _, o in ipairs(group) do
        tinsert(order, o)
      end
    end
  end
  local tests, types = {}, {}
  for _, o in ipairs(order) do
    local w = o.f:wrapper()
    local test, locals, asked = o.f:exactmatch(w, types)
    if test then
      -- the call runs in the dispatcher, which needs no release twist of a first overload
      w.first = false
      tinsert(tests, { test = test, locals = locals, asked = asked, f = o.f, w = w })
    end
  end
  -- the first index at which every test asks for a type: a switch on it
  -- reaches the tests of that type at once
  local switch
  for narg = 1, table.maxn(types) do
    if types[narg] and not switch then
      switch = narg
      for _, t in ipairs(tests) do
        if not t.asked[narg] then
          switch = nil
          break
        end
      end
    end
  end
  -- a Lua name may hold anything, "*/" too
  local lname = gsub(self.lname, "%*/", "* /")
  if w.class then
    output("/* overloads of method:", lname, " of class ", w.class, " */")
  else
    output("/* overloads of function:", lname, " */")
  end
  output("static int", self:dispatchername(), "(lua_State* ombix_S)")
  output("{")
  if tests[1] then
    output(" int ombix_n = lua_gettop(ombix_S);")
    -- the type of each argument that a test asks for, read once (none past the
    -- last): lua_type answers LUA_TNONE past the top for any index up to
    -- LUA_MINSTACK, which a C function may always read; beyond, the count decides
    for narg = 1, table.maxn(types) do
      if types[narg] and narg <= 20 then
        output(" int ombix_t" .. narg .. " = lua_type(ombix_S," .. narg .. ");")
      elseif types[narg] then
        output(" int ombix_t" .. narg .. " = ombix_n>=" .. narg .. " ? lua_type(ombix_S," .. narg .. ") : LUA_TNONE;")
      end
    end
  end
  -- the locals a test fills are its own; in a switch, the tests of one type
  -- stand in chain order under its label
  local cases, labels = {}, {}
  for _, t in ipairs(tests) do
    local label = switch and t.asked[switch] or ""
    if not cases[label] then
      cases[label] = {}
      tinsert(labels, label)
    end
    tinsert(cases[label], t)
  end
  if switch then
    output(" switch (ombix_t" .. switch .. ") {")
  end
  for _, label in ipairs(labels) do
    if switch then
      output(" case " .. label .. ":\n")
    end
    self:outexactcalls(cases[label])
    if switch then
      output(" break;")
    end
  end
  if switch then
    output(" }")
  end
  output(" {")
  output(" ombix_Tried ombix_none = {NULL,NULL};")
  outputjoined(" return ", self.cname, "(ombix_S,&ombix_none);")
  output(" }")
  output("}")
  output("\n")
end

-- The dispatcher's exact tests, each with the call it runs.
function classFunction:outexactcalls (tests)
  for _, t in ipairs(tests) do
    if t.locals[1] then
      output(" {")
    end
    for _, declaration in ipairs(t.locals) do
      output(declaration)
    end
    outputcode(" if (", t.test, ")")
    output(" {")
    t.f:outrun(t.w)
    output(" }")
    if t.locals[1] then
      output(" }")
    end
  end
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
