-- Helpers for the exact-text tests of classes, variables, arrays and operators.
local T = require "ombixtest"

local C = {}

-- The binding text of a package, which must generate cleanly.
function C.binding (pkg)
  local text, err, status = T.generate(pkg, "pkg.pkg")
  assert(status == 0 and text, "generation failed:\n" .. tostring(err))
  return text, err
end

-- The registration lines between the global module's begin and end lines.
function C.registrations (text)
  local _, b = string.find(text, " ombix_beginmodule(ombix_S,NULL);\n", 1, true)
  local e = string.find(text, " ombix_endmodule(ombix_S);\n return 1;\n}\n", 1, true)
  assert(b and e, "no open function in:\n" .. text)
  return string.sub(text, b + 1, e - 1)
end

-- The static function whose head line is "static int <name>(lua_State* ombix_S)"
-- (an overload also takes the failures tried before, and stays out of its
-- dispatcher; a member's accessor that the class events run takes the object's
-- address), from its comment line to the empty line after it.
function C.func (text, name)
  local b = string.find(text, "static int " .. name .. "(lua_State* ombix_S)\n", 1, true) or
            string.find(text, "static int " .. name .. "(lua_State* ombix_S, void* ombix_self)\n", 1, true) or
            string.find(text, "static OMBIX_NOINLINE int " .. name ..
                        "(lua_State* ombix_S, const ombix_Tried* ombix_tried)\n", 1, true)
  assert(b, "no function " .. name .. " in:\n" .. text)
  local c = b - 1
  while c > 1 and string.sub(text, c - 1, c - 1) ~= "\n" do c = c - 1 end
  local e = string.find(text, "\n}\n\n", b, true)
  return string.sub(text, c, e + 3)
end

-- The names of all static functions that the binding defines, in order.
function C.funcnames (text)
  local names = {}
  for n in string.gfind(text, "\nstatic [%u_ ]*int ([^%s(]+)") do
    table.insert(names, n)
  end
  return names
end

-- A run that must fail: returns stdout and stderr.
function C.failure (pkg)
  local text, err, status, _, out = T.generate(pkg, "pkg.pkg")
  assert(status == 1, "expected a failure, got status " .. tostring(status))
  return out or "", err or ""
end

function C.lines (list)
  return table.concat(list, "\n") .. "\n"
end

return C
