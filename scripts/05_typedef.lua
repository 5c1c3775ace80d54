-- classTypedef: a type alias. It writes no text; type lookups follow it.

classTypedef = {
  utype = "",
  type = "",
  mod = "",
}
classTypedef.__index = classTypedef

function classTypedef:isvariable ()
  return false
end

function classTypedef:print (ident, close)
  print(ident .. "Typedef{")
  print(ident .. " utype = '" .. self.utype .. "',")
  print(ident .. " type = '" .. self.type .. "',")
  print(ident .. " mod = '" .. self.mod .. "',")
  print(ident .. "}" .. close)
end

-- Returns the typedef, or nothing when the alias names a basic type.
function Typedef (s)
  if strfind(s, "[%*&]") then
    -- reported, not fatal: the alias is still recorded and treated as a user type
    ombix_error("#invalid typedef: pointers (and references) are not supported")
  end
  local w = split(gsub(s, "%s+", " "), " ")
  if isbasic(w[w.n]) then
    return
  end
  return _Typedef({
    utype = w[w.n],
    type = w[w.n - 1],
    mod = concat(w, 1, w.n - 2),
  })
end

function _Typedef (t)
  setmetatable(t, classTypedef)
  appendtypedef(t)
  return t
end
