-- classVerbatim: text copied into the binding file as written.
-- cond: "" for the preamble; "s" supporting code; "r" open function.

classVerbatim = {
  line = "",
  cond = nil,
}
classVerbatim.__index = classVerbatim
setmetatable(classVerbatim, classFeature)

function classVerbatim:preamble ()
  if self.cond == "" then
    write(self.line)
  end
end

function classVerbatim:supcode ()
  if strfind(self.cond, "s") then
    write(self.line)
    write("\n")
  end
end

function classVerbatim:register ()
  if strfind(self.cond, "r") then
    write(self.line)
  end
end

function classVerbatim:print (ident, close)
  print(ident .. "Verbatim{")
  print(ident .. " line = '" .. self.line .. "',")
  print(ident .. "}" .. close)
end

function _Verbatim (t)
  setmetatable(t, classVerbatim)
  append(t)
  return t
end

function Verbatim (l, cond)
  if strsub(l, 1, 1) == "$" then
    cond = "sr"
    l = strsub(l, 2)
  end
  return _Verbatim { line = l, cond = cond or "" }
end
