-- Helpers for the exact-text tests of wrappers, constants and typedefs.
local T = require "ombixtest"

local B = {}

-- The binding text of a package, which must generate cleanly.
function B.binding (pkg, extra)
  local text, err, status = T.generate(pkg, "pkg.pkg", extra)
  assert(status == 0 and text, "generation failed:\n" .. tostring(err))
  return text, err
end

-- The wrapper named cname, from its comment line to the empty line that ends it
-- (an overload takes the failures tried before as a second parameter, and
-- stays out of its dispatcher).
function B.wrapper (text, cname)
  local b = string.find(text, "\nstatic int " .. cname .. "(lua_State* ombix_S)\n", 1, true) or
            string.find(text, "\nstatic OMBIX_NOINLINE int " .. cname ..
                        "(lua_State* ombix_S, const ombix_Tried* ombix_tried)\n", 1, true)
  assert(b, "no wrapper " .. cname .. " in:\n" .. text)
  local c = b - 1
  while c > 1 and string.sub(text, c, c) ~= "\n" do c = c - 1 end
  local e = string.find(text, "\n}\n\n", b, true)
  return string.sub(text, c + 1, e + 3)
end

-- The registration lines between the global module's begin and end lines.
function B.registrations (text)
  local _, b = string.find(text, " ombix_beginmodule(ombix_S,NULL);\n", 1, true)
  local e = string.find(text, " ombix_endmodule(ombix_S);\n return 1;\n}\n", 1, true)
  assert(b and e, "no open function in:\n" .. text)
  return string.sub(text, b + 1, e - 1)
end

-- Lines joined with line breaks, one after the last.
function B.lines (l)
  return table.concat(l, "\n") .. "\n"
end

-- A run that must fail with a user error: status 1, no binding file, and this
-- report naming the line (1 unless given) and showing the statement.
function B.fails (pkg, message, code, line)
  local text, err, status = T.generate(pkg, "pkg.pkg")
  assert(status == 1, "status " .. tostring(status) .. " for:\n" .. pkg)
  assert(text == nil, "a binding file was written for:\n" .. pkg)
  T.eq(err, "pkg.pkg:" .. (line or 1) .. ": error: " .. message .. "\n    " .. code .. "\n", "report")
end

return B
