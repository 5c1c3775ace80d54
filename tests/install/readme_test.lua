-- The README's tutorial, as written there: its files are written out, its commands
-- run in order against an install in a temporary prefix (on PATH, found by
-- pkg-config and CMake as /usr/local would be), and the output it shows is what the
-- command before it prints.
-- Arguments: cmake, the ombix build directory, the README, the library to preload
-- into Lua interpreters (sanitizer runtimes; "" for none).
local T = require "ombixtest"

local cmake, build, readme, preload = arg[1], arg[2], arg[3], arg[4]
local q = T.quote

local text = assert(T.readall(readme), readme)
local _, _, tutorial = string.find(text, "\n## Five%-minute tutorial\n(.-)\n## ")
assert(tutorial, "no tutorial section in " .. readme)

-- The tutorial's code blocks in order: { lang = ..., text = ... }.
local blocks = {}
for lang, body in string.gfind(tutorial, "\n```(%w*)\n(.-\n)```") do
  table.insert(blocks, { lang = lang, text = body })
end

-- The file a block holds, from its first line: /* name */, -- name or # name.
local function filename (block)
  local first = string.gsub(block.text, "\n.*", "")
  for _, pattern in ipairs { "^/%* ([%w_.]+) %*/$", "^%-%- ([%w_.]+)$", "^# ([%w_.]+)$" } do
    local _, _, name = string.find(first, pattern)
    if name then return name end
  end
end

local root = T.scratch()
local prefix, work = root .. "/prefix", root .. "/work"
assert(os.execute(q(cmake) .. " --install " .. q(build) .. " --prefix " .. q(prefix) .. " >/dev/null") == 0)
assert(os.execute("mkdir " .. q(work)) == 0)
local env = "PATH=" .. q(prefix .. "/bin") .. ":\"$PATH\" PKG_CONFIG_PATH=" .. q(prefix .. "/lib/pkgconfig") ..
            " CMAKE_PREFIX_PATH=" .. q(prefix)

-- Runs one command line of the tutorial in the work directory; returns its output.
local function run (line)
  local extra = ""
  if preload ~= "" and string.find(line, "lua5%.%d %-e") then
    extra = " LD_PRELOAD=" .. q(preload) .. " ASAN_OPTIONS=detect_leaks=0"
  end
  local out = root .. "/out"
  local cmd = "cd " .. q(work) .. " && export " .. env .. extra .. " && ( " .. line .. " ) >" .. q(out) .. " 2>&1"
  local ok = os.execute(cmd) == 0
  local result = T.readall(out)
  assert(ok, "failed: " .. line .. "\n" .. result)
  return result
end

local function spaced (s)
  return (string.gsub(s, "[ \t]+", " "))
end

local cases, last, files, commands = {}, nil, {}, 0
for _, block in ipairs(blocks) do
  if block.lang == "sh" then
    table.insert(cases, { "commands: " .. string.gsub(block.text, "\n.*", "") .. " ...", function ()
      for line in string.gfind(block.text, "([^\n]+)") do
        last = run(line)
        commands = commands + 1
      end
    end })
  elseif block.lang == "text" then
    table.insert(cases, { "output shown after the commands", function ()
      T.eq(spaced(last or "<nothing run>"), spaced(block.text), "output")
    end })
  else
    local name = assert(filename(block), "a " .. block.lang .. " block names no file:\n" .. block.text)
    table.insert(cases, { "file " .. name, function ()
      T.writeall(work .. "/" .. name, block.text)
      table.insert(files, name)
    end })
  end
end
table.insert(cases, { "tutorial_has_files_and_commands", function ()
  assert(table.getn(files) >= 5 and commands >= 6, table.getn(files) .. " files, " .. commands .. " commands")
end })

T.cases(cases)
os.execute("rm -rf " .. q(root))
