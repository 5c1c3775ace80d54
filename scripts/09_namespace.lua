-- Namespaces: registered like modules; their names also qualify the C names
-- of what they declare.

classNamespace = {
  classtype = "namespace",
  name = "",
}
classNamespace.__index = classNamespace
setmetatable(classNamespace, classModule)

function classNamespace:print (ident, close)
  print(ident .. "Namespace{")
  print(ident .. " name = '" .. self.name .. "',")
  self:each("print", ident .. " ", ",")
  print(ident .. "}" .. close)
end

function _Namespace (t)
  notinclass("namespace", t.name)
  setmetatable(t, classNamespace)
  append(t)
  return t
end

-- n is the namespace name, b its body with the braces.
function Namespace (n, b)
  local t = _Namespace(_Container{ name = n })
  t:parsebody(b)
  return t
end
