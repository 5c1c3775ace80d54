-- The lines that name an entity (registrations, messages, the previous overload's
-- call) are written piece by piece: a new long string for each entity would cost
-- more than the package's size, since Lua's hash of long strings reads only some
-- of their characters and similar lines share hash chains.
local T = require "ombixtest"

-- A package of n classes, each with a variable, a method with two overloads and a
-- constant, and n functions, parsed and through the type pass and the wrappers.
local function package (n)
  local parts = {}
  for i = 1, n do
    parts[i] = string.format("class Widget%d { public: int count%d; int size%d (); int size%d (int k); };\n" ..
                             "int widget_total%d (Widget%d* w);\n#define WIDGET_LIMIT%d\n", i, i, i, i, i, i, i)
  end
  classContainer.curr = nil
  local p = _Package(_Container { name = "pkg", code = "\n" .. table.concat(parts) })
  push(p)
  p:preprocess()
  _curr_text = p.code
  p:parse(p.code, 0)
  pop()
  return p
end

-- Kilobytes the Lua state grows by while f writes to a scratch file, with the
-- collector stopped so that what f makes stays counted.
local function growth (f)
  local path = os.tmpname()
  local saved = _OUTPUT
  _OUTPUT = assert(io.open(path, "w"))
  collectgarbage("collect")
  collectgarbage("stop")
  local before = collectgarbage("count")
  f()
  local grown = collectgarbage("count") - before
  collectgarbage("restart")
  flushoutput()
  _OUTPUT:close()
  _OUTPUT = saved
  os.remove(path)
  return grown
end

T.cases {
  { "registration_lines_make_no_string_per_entity", function ()
      local small, large = package(100), package(1100)
      for _, p in ipairs { small, large } do
        p:decltype()
        growth(function () p:supcode() end)
      end
      local a = growth(function () small:register() end)
      local b = growth(function () large:register() end)
      -- 1,000 more classes, each with four registration lines of some 60 bytes
      assert(b - a < 20, string.format("the open function of 1,000 more classes took %.0f KB more", b - a))
    end },
}
