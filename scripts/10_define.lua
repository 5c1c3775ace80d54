-- classDefine: a #define constant, registered as a number the compiler evaluates.

classDefine = {
  name = "",
}
classDefine.__index = classDefine
setmetatable(classDefine, classFeature)

-- v is the text after the name; only in headers does it say what the macro is.
function Define (n, v)
  if strfind(n, "(", 1, true) then
    unsupported("function-like macro '" .. gsub(n, "%(.*$", "") .. "' cannot be bound")
  end
  return _Define({ name = n, value = inwholeheader() and v or nil })
end

-- A cast to a type that is no number makes a macro of a header no number:
-- #define SQLITE_STATIC ((sqlite3_destructor_type)0)
function classDefine:decltype ()
  if not self.value then
    return
  end
  for t, marks in string.gfind(self.value, "%(%s*([%a_][%w_:]*)%s*([%*&]*)%s*%)%s*[%w_%(%-~]") do
    local kind = isbasic(t)
    if marks ~= "" or not (kind == "integer" or kind == "unsigned" or kind == "number" or kind == "boolean") then
      warning("macro '" .. self.name .. "' is not bound: only numeric constants are")
      self.register = function () end
      return
    end
  end
end

function _Define (t)
  setmetatable(t, classDefine)
  t:buildnames()
  if t.name == "" then
    error("#invalid define")
  end
  if not iscname(t.name) then
    unsupported("'" .. showcode(t.name) .. "' is not a C name")
  end
  append(t)
  return t
end

-- A header's macro may stand under conditions that the compiler reads
-- otherwise than ombix does: it is registered where the compiler sees it.
function classDefine:register ()
  if self.value then
    output("#ifdef " .. self.name .. "\n")
  end
  outputjoined(" ombix_constant(ombix_S,\"", cstring(self.lname), "\",", self.name, ");")
  if self.value then
    output("#endif\n")
  end
end

function classDefine:print (ident, close)
  print(ident .. "Define{")
  print(ident .. " name = '" .. self.name .. "',")
  print(ident .. " lname = '" .. self.lname .. "',")
  print(ident .. "}" .. close)
end
