-- classCode: embedded Lua code, stored in the binding file as a byte array and run
-- by the open function.

classCode = {
  text = "",
}
classCode.__index = classCode
setmetatable(classCode, classFeature)

local bytesperline = 15

function classCode:register ()
  local s, msg = clean(self.text)
  if not s then
    -- the compiler counts the lines of the block from the line of its opener
    local _, _, n, text = strfind(msg, ":(%d+):%s*(.*)$")
    if self.pos and _curr_text then
      local src, line = sourceofline(lineat(_curr_text, self.pos) + tonumber(n or 1) - 1)
      _curr_loc = { src = src, line = line }
    end
    error("#embedded Lua code does not compile: " .. (text or msg))
  end
  output("\n { /* begin embedded lua code */\n")
  output(" static unsigned char B[] = {\n ")
  local parts, n = {}, strlen(s)
  for i = 1, n do
    parts[getn(parts) + 1] = format("%3u,", strbyte(s, i))
    if math.mod(i, bytesperline) == 0 then
      parts[getn(parts) + 1] = "\n "
    end
  end
  parts[getn(parts) + 1] = "32"
  output(table.concat(parts))
  output("\n };\n")
  output(" lua_dobuffer(ombix_S,(char*)B,sizeof(B),\"ombix: embedded Lua code\");")
  output(" } /* end of embedded lua code */\n\n")
end

function classCode:print (ident, close)
  print(ident .. "Code{")
  print(ident .. " text = [[" .. self.text .. "]],")
  print(ident .. "}" .. close)
end

function _Code (t)
  setmetatable(t, classCode)
  append(t)
  return t
end

function Code (l)
  return _Code { text = l }
end
