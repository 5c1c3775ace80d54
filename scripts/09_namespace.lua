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

-- The namespaces met so far, by full name: a namespace opened again (each
-- header of a library opens its own) shares the types, names and overload
-- counters of its first block.
_namespaces = {}
local shared = { "typedefs", "usertypes", "enums", "lnames", "declared", "classes" }

-- The namespace n opened in the current container, sharing what its first
-- block holds when it was opened before.
function opennamespace (n)
  forgetbasickinds()
  local t = _Namespace(_Container{ name = n })
  local full = getnamespace(classContainer.curr) .. n
  local first = _namespaces[full]
  if first then
    for _, k in ipairs(shared) do
      t[k] = first[k]
    end
    first.enumindex = first.enumindex or {}
    first.typedefindex = first.typedefindex or {}
    t.enumindex, t.typedefindex = first.enumindex, first.typedefindex
  else
    _namespaces[full] = t
  end
  return t
end

-- n is the namespace name, b its body with the braces.
function Namespace (n, b)
  local t = opennamespace(n)
  t:parsebody(b)
  return t
end
