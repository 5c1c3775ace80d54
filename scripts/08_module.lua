-- Modules: a named Lua table that holds what the package declares inside it.

classModule = {
  classtype = "module",
}
classModule.__index = classModule
setmetatable(classModule, classContainer)

-- Creates the module's table (with variable support when it holds any) and
-- registers the children into it.
function classModule:register ()
  push(self)
  output(' ombix_module(ombix_S,"' .. self.name .. '",', self:hasvar(), ");")
  output(' ombix_beginmodule(ombix_S,"' .. self.name .. '");')
  self:each("register")
  output(" ombix_endmodule(ombix_S);")
  pop()
end

function classModule:print (ident, close)
  print(ident .. "Module{")
  print(ident .. " name = '" .. self.name .. "';")
  self:each("print", ident .. " ", ",")
  print(ident .. "}" .. close)
end

-- A class's members are C++ members: a module or namespace has no place there.
function notinclass (what, name)
  local curr = classContainer.curr
  if curr and curr.classtype == "class" then
    unsupported(what .. " '" .. name .. "' cannot be declared inside class '" .. curr.name .. "'")
  end
end

function _Module (t)
  notinclass("module", t.name)
  setmetatable(t, classModule)
  append(t)
  return t
end

-- n is the module name, b its body with the braces.
function Module (n, b)
  local t = _Module(_Container{ name = n })
  t:parsebody(b)
  return t
end
