-- classDefine: a #define constant, registered as a number the compiler evaluates.

classDefine = {
  name = "",
}
classDefine.__index = classDefine
setmetatable(classDefine, classFeature)

function Define (n)
  if strfind(n, "(", 1, true) then
    unsupported("function-like macro '" .. gsub(n, "%(.*$", "") .. "' cannot be bound")
  end
  return _Define({ name = n })
end

function _Define (t)
  setmetatable(t, classDefine)
  t:buildnames()
  if t.name == "" then
    error("#invalid define")
  end
  append(t)
  return t
end

function classDefine:register ()
  output(" ombix_constant(ombix_S,\"" .. self.lname .. "\"," .. self.name .. ");")
end

function classDefine:print (ident, close)
  print(ident .. "Define{")
  print(ident .. " name = '" .. self.name .. "',")
  print(ident .. " lname = '" .. self.lname .. "',")
  print(ident .. "}" .. close)
end
