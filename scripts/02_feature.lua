-- classFeature: the root class of all entities, with the default pass operations.

-- library functions as upvalues: the parser and the wrappers call them per entity
local strfind, strsub, gsub = strfind, strsub, gsub

classFeature = {}
classFeature.__index = classFeature

function classFeature:supcode () end
function classFeature:decltype () end
function classFeature:register () end
function classFeature:preamble () end
function classFeature:isvariable () return false end
function classFeature:requirecollection (t) return false end

-- C name and Lua name from "name@luaname", the renaming rules or the name itself;
-- the C name then gets the namespace prefix of the current container.
function classFeature:buildnames ()
  local name = self.name
  if name and name ~= "" then
    local cname, lname
    -- most names carry neither a Lua name nor blanks to trim
    if strfind(name, "[@%s]") then
      local n = split(name, "@")
      cname, lname = n[1], n[2]
    else
      cname = name
    end
    lname = lname or applyrenaming(cname)
    self.name = cname
    self.lname = luaname(lname or (strfind(cname, "[", 1, true) and gsub(cname, "%[.-%]", "")) or cname, cname)
  end
  local prefix = getonlynamespace()
  if prefix ~= "" then
    self.name = prefix .. (self.name or "")
  elseif not self.name then
    self.name = ""
  end
end

function classFeature:incontainer (which)
  local parent = self.parent
  while parent do
    if parent.classtype == which then
      return parent.name
    end
    parent = parent.parent
  end
  return nil
end

function classFeature:inclass () return self:incontainer("class") end
function classFeature:inmodule () return self:incontainer("module") end
function classFeature:innamespace () return self:incontainer("namespace") end

-- The head line and the named fields of an entity's dump, each quoted; the
-- caller writes what follows and the closing line.
function classFeature:printfields (ident, head, ...)
  print(ident .. head .. "{")
  for i = 1, select("#", ...) do
    local field = select(i, ...)
    print(ident .. " " .. field .. " = '" .. self[field] .. "',")
  end
end

-- C function names are built from Lua names, which may hold any character: one
-- that no C name can is written "_" and its code in hex.
local function cident (s)
  if not strfind(s, "[^%w_]") then
    return s
  end
  return (gsub(s, "[^%w_]", function (c) return format("_%02X", strbyte(c)) end))
end

-- Wrapper names join the C names of the scopes and the Lua name with "_", so two
-- scopes can spell one (A_b::c and A::b_c), and so can an operator and a method
-- named after its key. Each name records the first feature that took it (in the
-- package, the root of the scopes); a feature of another scope or Lua name adds
-- "_" until the name is its own. Only the overloads of one Lua name in one scope
-- share a name, and they are numbered after it.
function classFeature:wrapperbase ()
  local root = self.parent
  while root.parent do
    root = root.parent
  end
  local owners = root.wrapperowners
  if not owners then
    owners = {}
    root.wrapperowners = owners
  end
  local base = self:cfuncname("ombix")
  local owner = owners[base]
  while owner and (owner.parent ~= self.parent or owner.lname ~= self.lname) do
    base = base .. "_"
    owner = owners[base]
  end
  if not owner then
    owners[base] = self
  end
  return base
end

function classFeature:cfuncname (n)
  if self.parent then
    n = self.parent:cfuncname(n)
  end
  if self.lname and strsub(self.lname, 1, 1) ~= "." then
    return n .. "_" .. cident(self.lname)
  end
  return n .. "_" .. self.name
end
