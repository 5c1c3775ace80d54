-- classPackage: reading, include expansion and preprocessing of a package, and the
-- frame of the binding file and of the header.

classPackage = {
  classtype = "package",
}
classPackage.__index = classPackage
setmetatable(classPackage, classContainer)

function classPackage:print ()
  print("Package: " .. self.name)
  self:each("print", "", "")
end

function classPackage:preprocess ()
  local L, C, V = {}, {}, {}
  local function keep (list, open, close)
    return function (c)
      tinsert(list, c)
      return "\n#" .. open .. getn(list) .. close .. "#"
    end
  end

  -- protect Lua blocks, C blocks and verbatim lines
  self.code = gsub(self.code, "\n%s*%$%[", "\1")
  self.code = gsub(self.code, "\n%s*%$%]", "\2")
  self.code = gsub(self.code, "(%b\1\2)", keep(L, "[", "]"))
  self.code = gsub(self.code, "\n%s*%$%<", "\3")
  self.code = gsub(self.code, "\n%s*%$%>", "\4")
  self.code = gsub(self.code, "(%b\3\4)", keep(C, "<", ">"))
  self.code = gsub(self.code, "\n(%s*%$[^%[%]][^\n]*)", keep(V, "", ""))

  -- comments: nested block comments go as a whole
  self.code = gsub(self.code, "(//[^\n]*)", "")
  self.code = gsub(self.code, "/%*", "\1")
  self.code = gsub(self.code, "%*/", "\2")
  self.code = gsub(self.code, "%b\1\2", "")
  self.code = gsub(self.code, "\1", "/*")
  self.code = gsub(self.code, "\2", "*/")

  self.code = gsub(self.code, "%s*@%s*", "@")
  self.code = gsub(self.code, "%s?inline(%s)", "%1")
  self.code = gsub(self.code, "%s?extern(%s)", "%1")
  self.code = gsub(self.code, "%s?virtual(%s)", "%1")
  self.code = gsub(self.code, "public:", "")

  -- one-word pseudo-types for the pointer types with a kind of their own
  self.code = gsub(self.code, "([^%w_])void%s*%*", "%1_userdata ")
  self.code = gsub(self.code, "([^%w_])void%s*%*", "%1_userdata ")
  self.code = gsub(self.code, "([^%w_])char%s*%*", "%1_cstring ")
  self.code = gsub(self.code, "([^%w_])lua_State%s*%*", "%1_lstate ")

  self.code = gsub(self.code, "%#%[(%d+)%]%#", function (n) return L[tonumber(n)] end)
  self.code = gsub(self.code, "%#%<(%d+)%>%#", function (n) return C[tonumber(n)] end)
  self.code = gsub(self.code, "%#(%d+)%#", function (n) return V[tonumber(n)] end)
end

function classPackage:preamble ()
  output("/*\n")
  output("** Lua binding: " .. self.name .. "\n")
  output("** Generated automatically by " .. OMBIX_VERSION .. " on " .. date() .. ".\n")
  output("*/\n\n")

  output("#ifndef __cplusplus\n")
  output("#include \"stdlib.h\"\n")
  output("#endif\n")
  output("#include \"string.h\"\n\n")
  output("#include \"ombix.h\"\n\n")

  output("/* Exported function */")
  output("OMBIX_API int ombix_" .. self.name .. "_open (lua_State* ombix_S);")
  output("\n")

  self:each("preamble")

  if self:requirecollection(_collect) then
    output("\n")
    output("/* function to release collected object via destructor */")
    output("#ifdef __cplusplus\n")
    local types = {}
    for t in pairs(_collect) do tinsert(types, t) end
    sort(types)
    for _, t in ipairs(types) do
      output("\nstatic int " .. _collect[t] .. " (lua_State* ombix_S)")
      output("{")
      output(" " .. t .. "* self = (" .. t .. "*) ombix_tousertype(ombix_S,1,0);")
      output(" delete self;")
      output(" return 0;")
      output("}")
    end
    output("#endif\n\n")
  end

  outenumranges()

  output("\n")
  output("/* function to register type */")
  output("static void ombix_reg_types (lua_State* ombix_S)")
  output("{")
  local types = {}
  for t in pairs(_usertype) do tinsert(types, t) end
  sort(types)
  for _, t in ipairs(types) do
    output(" ombix_usertype(ombix_S,\"", t, "\");")
  end
  if not types[1] then
    -- bindings compile without warnings: the state is used
    output(" (void)ombix_S;")
  end
  output("}")
  output("\n")
end

function classPackage:register ()
  push(self)
  output("/* Open function */")
  output("OMBIX_API int ombix_" .. self.name .. "_open (lua_State* ombix_S)")
  output("{")
  output(" ombix_open(ombix_S);")
  output(" ombix_reg_types(ombix_S);")
  output(" ombix_module(ombix_S,NULL,", self:hasvar(), ");")
  output(" ombix_beginmodule(ombix_S,NULL);")
  self:each("register")
  output(" ombix_endmodule(ombix_S);")
  output(" return 1;")
  output("}")
  pop()
end

function classPackage:header ()
  output("/*\n")
  output("** Lua binding: " .. self.name .. "\n")
  output("** Generated automatically by " .. OMBIX_VERSION .. " on " .. date() .. ".\n")
  output("*/\n\n")
  output("/* Exported function */")
  output("OMBIX_API int ombix_" .. self.name .. "_open (lua_State* ombix_S);")
  output("\n")
end

function _Package (t)
  setmetatable(t, classPackage)
  return t
end

local markedline = "\n([^\n]-)[Oo][Mm][Bb][Ii][Xx]_([^%s]*)[^\n]*\n"
local endofstretch = "(.-)\n[^\n]*[Oo][Mm][Bb][Ii][Xx]_[Ee][Nn][Dd][^\n]*\n"

-- The package text of a header: an include line for the header, then its marked
-- stretches and marked lines.
function extract_code (fn, s)
  local code = { '\n$#include "' .. fn .. '"\n' }
  s = "\n" .. s .. "\n"
  local _, e, c, t = strfind(s, markedline)
  while e do
    if strlower(t) == "begin" then
      _, e, c = strfind(s, endofstretch, e)
      if not e then
        error("#Unbalanced 'ombix_begin' directive in header file '" .. fn .. "'")
      end
    end
    tinsert(code, c)
    tinsert(code, "\n")
    _, e, c, t = strfind(s, markedline, e)
  end
  return table.concat(code)
end

local function readwhole (handle, fn)
  local text, msg = read(handle, "*a")
  if not text then
    error("#" .. fn .. ": " .. tostring(msg))
  end
  return text
end

local includepattern = "\n%s*%$(.)file%s*\"(.-)\"%s*\n"
local maxincludedepth = 64

local function includetext (kind, fn)
  local handle, msg = openfile(fn, "r")
  if not handle then
    error("#" .. msg .. ": " .. fn)
  end
  local text = readwhole(handle, fn)
  closefile(handle)
  if kind == "c" or kind == "h" then
    return extract_code(fn, text)
  elseif kind == "p" then
    return "\n\n" .. text
  elseif kind == "l" then
    return "\n$[\n" .. text .. "\n$]\n"
  end
  error("#Invalid include directive (use $cfile, $pfile or $lfile)")
end

-- Expands include directives until none is left. Inserted text is scanned again
-- before the text after it, which expands nested includes in the same order as
-- repeated passes would; the stack of insertions that enclose a directive tells
-- whether a file includes itself.
local function expandincludes (code, top)
  local open = {}
  local pos = 1
  while true do
    local b, e, kind, fn = strfind(code, includepattern, pos)
    if not b then
      return code
    end
    local dollar = strfind(code, "$", b, true)
    while getn(open) > 0 and open[getn(open)].stop < dollar do
      tremove(open)
    end
    if fn == top or getn(open) >= maxincludedepth then
      error("#'" .. fn .. "' includes itself (directly or through other files)")
    end
    for i = 1, getn(open) do
      if open[i].file == fn then
        error("#'" .. fn .. "' includes itself (directly or through other files)")
      end
    end
    local text = includetext(kind, fn)
    local stop = b + strlen(text) - 1
    local shift = strlen(text) - (e - b + 1)
    for i = 1, getn(open) do
      if open[i].stop >= e then
        open[i].stop = open[i].stop + shift
      else
        open[i].stop = stop
      end
    end
    tinsert(open, { stop = stop, file = fn })
    code = strsub(code, 1, b - 1) .. text .. strsub(code, e + 1)
    pos = b
  end
end

function Package (name, fn)
  local ext = "pkg"
  if fn then
    local st, msg = readfrom(fn)
    if not st then
      error("#" .. msg)
    end
    local _, _, e = strfind(fn, ".*%.(.*)$")
    ext = e or ""
  end
  local code = "\n" .. readwhole(_INPUT, fn or "stdin")
  if ext == "h" or ext == "hpp" then
    code = extract_code(fn, code)
  end
  if fn then
    readfrom()
  end

  code = gsub(code, "%s*%$renaming%s*(.-)%s*\n", function (r)
    appendrenaming(r)
    return "\n"
  end)
  code = expandincludes(code, fn)

  local t = _Package(_Container { name = name, code = code })
  push(t)
  t:preprocess()
  t:parse(t.code)
  pop()
  return t
end
