-- The code cleaner: checks embedded Lua code and compacts it before it is stored.
-- String literals are copied exactly; comments (long ones too) go; white space
-- outside strings is reduced.

local interesting = "[%-'\"%[]"

local function compact (s)
  s = gsub(s, "[ \t]+", " ")
  s = gsub(s, "[ \t]*\n[ \t]*", "\n")
  s = gsub(s, "\n+", "\n")
  return s
end

-- End of the short string opened by the quote at b.
local function shortstring (s, b)
  local quote = strsub(s, b, b)
  local stop = "[\\" .. quote .. "]"
  local pos = b + 1
  while true do
    local q = strfind(s, stop, pos)
    if strsub(s, q, q) ~= "\\" then
      return q
    end
    pos = q + 2
  end
end

-- End of the long bracket that opens at b, or nil when none opens there.
local function longbracket (s, b)
  local _, open, level = strfind(s, "^%[(=*)%[", b)
  if not open then
    return nil
  end
  local _, close = strfind(s, "]" .. level .. "]", open + 1, true)
  return close
end

-- Returns the cleaned code, or nil and the compiler's message.
function clean (s)
  -- the line break keeps a final line comment from hiding the "end"; the code is
  -- a chunk, which takes arguments (...), as the function that stands in for it
  local ok, msg = loadstring("return function (...) " .. s .. "\n end")
  if not ok then
    return nil, msg
  end
  local out, code = {}, {}
  local function flushcode ()
    tinsert(out, compact(table.concat(code)))
    code = {}
  end
  local pos, n = 1, strlen(s)
  while pos <= n do
    local b = strfind(s, interesting, pos)
    if not b then
      tinsert(code, strsub(s, pos))
      break
    end
    tinsert(code, strsub(s, pos, b - 1))
    local c = strsub(s, b, b)
    local e
    if c == "'" or c == '"' then
      e = shortstring(s, b)
      flushcode()
      tinsert(out, strsub(s, b, e))
    elseif c == "[" then
      e = longbracket(s, b)
      if e then
        flushcode()
        tinsert(out, strsub(s, b, e))
      else
        e = b
        tinsert(code, c)
      end
    elseif strsub(s, b + 1, b + 1) == "-" then
      e = longbracket(s, b + 2)
      if e then
        -- a blank keeps the tokens on both sides apart
        tinsert(code, " ")
      else
        e = (strfind(s, "\n", b, true) or n + 1) - 1
      end
    else
      e = b
      tinsert(code, c)
    end
    pos = e + 1
  end
  flushcode()
  return table.concat(out)
end
