-- Classes, structs and unions: a user type with its class table and members.

classClass = {
  classtype = "class",
  name = "",
  base = "",
  type = "",
  btype = "",
  ctype = "",
}
classClass.__index = classClass
setmetatable(classClass, classContainer)

-- C names a struct, union or enum declared without a typedef of its name by its
-- tag (struct X), where C++ names it X: for the C compiler the binding declares
-- the name. Only the tags of headers count, since only there does ombix see
-- every typedef the compiler sees.
_ctags, _ctypedefs = {}, {}

-- Whether the statement being parsed comes from a header, bound whole or in
-- marked stretches.
local function inheader ()
  local src = currentsource()
  return src ~= nil and (src.kind == "header" or src.kind == "marked")
end

function declaretag (name, keyword)
  if name == "" or not inheader() then
    return
  end
  -- a tag that a struct's member names is one of the file's, in C
  local c = classContainer.curr
  while c do
    if c.classtype == "namespace" then
      return
    end
    c = c.prox
  end
  _ctags[gsub(name, "@.*$", "")] = keyword
end

function outctags ()
  if _implicitnew then
    -- in C the objects of implicit constructors are zeroed blocks (OMBIX_NEW)
    output("#ifndef __cplusplus\n")
    output("static int ombix_free_collect (lua_State* ombix_S)")
    output("{")
    output(" free(ombix_tousertype(ombix_S,1,0));")
    output(" return 0;")
    output("}")
    output("#endif\n")
  end
  local tags = {}
  for t in pairs(_ctags) do
    if (_usertype[t] or _ctags[t] == "enum") and not _ctypedefs[t] then
      tinsert(tags, t)
    end
  end
  if getn(tags) == 0 then
    return
  end
  sort(tags)
  output("#ifndef __cplusplus\n")
  for _, t in ipairs(tags) do
    outputjoined(" typedef ", _ctags[t], " ", t, " ", t, ";")
  end
  output("#endif\n")
end

-- Resolves the class's own type and its bases, then its members' types.
function classClass:decltype ()
  push(self)
  self.type = regtype(self.name)
  self.btypes = {}
  for i, base in ipairs(self.bases) do
    self.btypes[i] = typevar(base)
  end
  self.btype = self.btypes[1] or ""
  self.ctype = "const " .. self.type
  self:each("decltype")
  attachoperators(self)
  pop()
end

-- A class needs a collector when it declares a destructor, besides whatever
-- its members require.
function classClass:requirecollection (t)
  local r = classContainer.requirecollection(self, t)
  if self._delete then
    t[self.type] = "ombix_collect_" .. gsub(self.type, "::", "_")
    r = true
  end
  return r
end

-- In C++ every class has a collector, so that Lua can own any of its objects.
-- The generator writes one where it knows that the destructor can be called;
-- for any other class, ombix_collector picks one at compile time, or none where
-- the class cannot be deleted (incomplete, or its destructor not accessible).
--
-- Every public base counts; in C++ each comes with the conversions of a
-- pointer to it and back (a base's part need not start at the object's
-- address: a second base's does not, nor does a base without virtual functions
-- of a class with them). C has no conversions: a C binding keeps the first
-- base only, at the object's address.
function classClass:register ()
  push(self)
  local lname = cstring(self.lname)
  output("#ifdef __cplusplus\n")
  if _collect[self.type] then
    outputjoined(' ombix_cclass(ombix_S,"', lname, '","', self.type, '","', self.btype, '",', _collect[self.type], ");")
  else
    outputjoined(' ombix_cclass(ombix_S,"', lname, '","', self.type, '","', self.btype, '",ombix_collector<',
                 self.type, ">());")
  end
  for _, btype in ipairs(self.btypes) do
    local pair = "<" .. self.type .. "," .. btype .. ">"
    outputjoined(' ombix_base(ombix_S,"', self.type, '","', btype, '",ombix_upcast', pair, ",ombix_downcast", pair, ");")
  end
  output("#else\n")
  outputjoined(' ombix_cclass(ombix_S,"', lname, '","', self.type, '","', self.btype, '",',
               self.implicitnew and "ombix_free_collect" or "NULL", ");")
  output("#endif\n")
  if self.btypes[2] and flags.o and strfind(flags.o, "%.c$") then
    warning("class '" .. self.name .. "' has several public bases: a C binding keeps the first one ('" ..
            self.btype .. "') only", self.pos)
  end
  outputjoined(' ombix_beginmodule(ombix_S,"', lname, '");')
  self:each("register")
  self:registeroperators()
  output(" ombix_endmodule(ombix_S);")
  pop()
end

-- The free operators of a class (see attachoperators) are registered in its
-- table.
function classClass:registeroperators ()
  if self.freeoperators then
    for _, op in ipairs(self.freeoperators) do
      classFunction.register(op)
    end
  end
end

-- The bases are listed by their names, separated by commas.
function classClass:print (ident, close)
  print(ident .. "Class{")
  print(ident .. " name = '" .. self.name .. "',")
  print(ident .. " base = '" .. table.concat(self.bases, ", ") .. "';")
  print(ident .. " lname = '" .. self.lname .. "',")
  print(ident .. " type = '" .. self.type .. "',")
  print(ident .. " btype = '" .. table.concat(self.btypes or {}, ", ") .. "',")
  print(ident .. " ctype = '" .. self.ctype .. "',")
  self:each("print", ident .. " ", ",")
  print(ident .. "}" .. close)
end

function _Class (t)
  setmetatable(t, classClass)
  t:buildnames()
  if not iscname(t.name) then
    unsupported("'" .. showcode(t.name) .. "' is not a C name")
  end
  -- A class declared in a namespace keeps its name as written: its namespace
  -- path comes into its type once, when it registers itself (appendusertype),
  -- and constructors and destructors are recognised by the written name.
  local prefix = getonlynamespace()
  if prefix ~= "" and strsub(t.name, 1, strlen(prefix)) == prefix then
    t.name = strsub(t.name, strlen(prefix) + 1)
  end
  append(t)
  classContainer.curr.classes[t.name] = t
  return t
end

-- True when the body has an access label of its own (nested bodies aside).
local function haslabel (b)
  local own = gsub(strsub(b, 2, -2), "%b{}", "")
  for _, word in ipairs({ "public", "protected", "private" }) do
    if strfind(own, "%f[%w_]" .. word .. "%s*:%f[^:]") then
      return true
    end
  end
  return false
end

-- n is the name (with an optional @ Lua name), p the list of public bases
-- (each reduced to its last identifier), b the body with its braces (empty for a
-- forward declaration), keyword class, struct or union. The members of a class
-- are private until a label says otherwise; a package's class without any
-- label lists what to bind, as a cleaned header does, and only a header bound
-- whole keeps C++'s rule for it.
-- p may also be a base's name (empty: none).
function Class (n, p, b, keyword)
  if rawtype(p) ~= "table" then
    p = p ~= "" and { p } or {}
  end
  local t = _Class(_Container{ name = n, bases = p, base = p[1] or "", defined = b ~= "" })
  if keyword == "class" and (inwholeheader() or haslabel(b)) then
    t.access = "private"
  end
  t:parsebody(b)
  if b ~= "" and hasimplicitconstructor(t, b) then
    push(t)
    local f = Function(unscoped(t.name), "()", "")
    if f then
      f.implicit = true
      t.implicitnew, _implicitnew = true, true
    end
    pop()
  end
  return t
end

-- A class a header defines without declaring a constructor has the implicit
-- default one, unless it is abstract or a reference or constant member deletes
-- it (read from the declarations, the bodies of inline functions left out). A
-- package's class lists only what to bind: no constructor there is none.
function hasimplicitconstructor (t, b)
  if t.abstract or not inheader() then
    return false
  end
  local decls = ";" .. showcode(string.gsub(strsub(b, 2, -2), "%b{}", ";"))
  local own = unscoped(gsub(t.name, "@.*$", ""))
  return not (strfind(decls, "%f[%w_~]" .. own .. "%s*%(") or strfind(decls, "&%s*[%a_][%w_]*%s*;")
              or strfind(decls, "[;:]%s*const%f[^%w_][^;=()%*]*;"))
end
