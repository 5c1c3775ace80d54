-- classEnumerate: an enumeration; each enumerator becomes a numeric constant, and a
-- named enumeration is an alias of int.

classEnumerate = {
  name = "",
}
classEnumerate.__index = classEnumerate
setmetatable(classEnumerate, classFeature)

-- scoped is true for enum class and enum struct: the enumerators are fields of
-- a table named after the enumeration.
function Enumerate (n, b, scoped)
  local t = splitlist(strsub(b, 2, -2))
  local e = { n = 0, lnames = {} }
  for i = 1, t.n do
    -- the value after "=" is the compiler's business
    local cname = split(t[i], "=")[1]
    -- a list ending with a comma (or a doubled comma) leaves an empty piece: no enumerator
    if cname ~= "" then
      local p = split(cname, "@")
      if not iscname(p[1]) then
        unsupported("'" .. showcode(p[1]) .. "' is not a C name")
      end
      e.n = e.n + 1
      e[e.n] = p[1]
      e.lnames[e.n] = luaname(p[2] or applyrenaming(p[1]) or p[1], p[1])
    end
  end
  e.name = n
  e.scoped = scoped
  if n ~= "" then
    -- a number type
    tagalias("int", n)
  end
  return _Enumerate(e)
end

function _Enumerate (t)
  setmetatable(t, classEnumerate)
  append(t)
  appendenum(t)
  if not t.scoped then
    for i = 1, t.n do
      classContainer.curr:declare(t[i])
    end
  end
  return t
end

function classEnumerate:register ()
  local prefix = getnamespace(classContainer.curr)
  if self.scoped then
    -- a scoped enumerator converts to a number only when cast
    output(' ombix_module(ombix_S,"' .. self.name .. '",0);')
    output(' ombix_beginmodule(ombix_S,"' .. self.name .. '");')
    for i = 1, self.n do
      outputjoined(" ombix_constant(ombix_S,\"", cstring(self.lnames[i]), "\",(lua_Number)", prefix, self.name,
                   "::", self[i], ");")
    end
    output(" ombix_endmodule(ombix_S);")
    return
  end
  for i = 1, self.n do
    outputjoined(" ombix_constant(ombix_S,\"", cstring(self.lnames[i]), "\",", prefix, self[i], ");")
  end
end

function classEnumerate:print (ident, close)
  print(ident .. "Enumerate{")
  print(ident .. " name = " .. self.name)
  for i = 1, self.n do
    print(ident .. " '" .. self[i] .. "'(" .. self.lnames[i] .. "),")
  end
  print(ident .. "}" .. close)
end
