-- A user's project against the installed ombix, as a user builds it: install into a
-- temporary prefix, find_package(ombix), an application linking a binding, the same
-- package as a Lua module loaded with require on every flavour installed; then edits
-- to included files must regenerate the binding, and a build without edits must not.
-- Arguments: cmake, the ombix build directory, the CMake generator, the library to
-- preload into interpreters (sanitizer runtimes; "" for none), then flavour=interpreter
-- pairs.
local T = require "ombixtest"

local cmake, build, generator, preload = arg[1], arg[2], arg[3], arg[4]
local interpreters = {}
for i = 5, table.getn(arg) do
  local _, _, flavour, program = string.find(arg[i], "^(.-)=(.*)$")
  interpreters[flavour] = program
end
local here = string.gsub(debug.getinfo(1, "S").source, "^@(.*)/[^/]*$", "%1")
local q = T.quote

-- Runs a shell command; returns its output (standard output and error) and success.
local function sh (cmd)
  local p = io.popen("(" .. cmd .. ") 2>&1; echo \"=$?\"")
  local out = p:read("*a")
  p:close()
  local _, _, text, status = string.find(out, "^(.*)=(%d+)\n$")
  return text, status == "0"
end

local function must (cmd)
  local out, ok = sh(cmd)
  assert(ok, cmd .. "\n" .. out)
  return out
end

local root = T.scratch()
local prefix, src, bin = root .. "/prefix", root .. "/src", root .. "/build"
must(q(cmake) .. " --install " .. q(build) .. " --prefix " .. q(prefix))
must("cp -R " .. q(here .. "/project") .. " " .. q(src) .. " && touch " .. q(root .. "/copied"))

local function buildproject ()
  return must(q(cmake) .. " --build " .. q(bin))
end

-- How many times the build ran the generator.
local function generations (log)
  local _, n = string.gsub(log, "ombix: binding of pkg/geo%.pkg", "")
  return n
end

local function runapp (script, app)
  T.writeall(root .. "/check.lua", script)
  return must(q(bin .. "/" .. (app or "geoapp")) .. " " .. q(root .. "/check.lua"))
end

local function append (file, text)
  local f = assert(io.open(src .. "/" .. file, "a"))
  f:write(text)
  f:close()
end

local flavours = {}

-- How many targets have a binding: each generates it once after an edit.
local function bindings ()
  local _, n = string.gsub(must("ls " .. q(bin .. "/ombix")), "[^\n]+", "")
  return n
end

T.cases {
  { "project_configures_with_find_package", function ()
      local out = must(q(cmake) .. " -S " .. q(src) .. " -B " .. q(bin) .. " -G " .. q(generator) ..
                       " -DCMAKE_PREFIX_PATH=" .. q(prefix))
      assert(not string.find(out, "CMake Warning"), out)
      local cache = T.readall(bin .. "/CMakeCache.txt")
      assert(T.has(cache, "ombix_DIR:PATH=" .. prefix), "ombix found elsewhere")
    end },
  { "application_links_its_binding", function ()
      local log = buildproject()
      assert(generations(log) >= 1, log)
      runapp("assert(geo.area(2, 3) == 6)\nassert(geo.square(3) == 9)\nassert(geo.GEO_VERSION == nil)\n")
      -- the binding is generated in the build tree only
      local stray = must("find " .. q(src) .. " -newer " .. q(root .. "/copied"))
      T.eq(stray, "", "files written into the source tree")
    end },
  { "options_language_and_release_reach_the_binding", function ()
      -- a wrong argument: the checked binding refuses it, the release one converts it
      local call = "local ok, v = pcall(geo.area, 'wide', 2)\nprint(ok, ok and v == 0 or v)\n"
      T.eq(runapp(call), "false\terror in function 'area'.\n     argument #1 is 'string'; 'number' expected.\n\n")
      T.eq(runapp(call, "geoapp_fast"), "true\ttrue\n")
      local cxx = T.readall(bin .. "/CMakeFiles/geoapp_fast.dir/build.make") or
                  must("cd " .. q(bin) .. " && ninja -t commands geoapp_fast")
      assert(T.has(cxx, "geo_bind.cpp"), "the binding is not compiled as C++")
    end },
  { "module_loads_with_require_on_every_flavour", function ()
      for flavour in pairs(interpreters) do
        assert(T.readall(bin .. "/" .. flavour .. "/geo.so"), "no module built for " .. flavour)
        table.insert(flavours, flavour)
      end
      assert(table.getn(flavours) >= 1, "no interpreter to load a module with")
      for _, flavour in ipairs(flavours) do
        local lua = interpreters[flavour]
        local env = preload ~= "" and "LD_PRELOAD=" .. q(preload) .. " ASAN_OPTIONS=detect_leaks=0 " or ""
        local out = must("cd " .. q(bin .. "/" .. flavour) .. " && " .. env .. q(lua) .. " -e " ..
          q('local geo = require "geo"; assert(type(geo) == "table" and geo == _G.geo);' ..
            'assert(geo.area(2, 5) == 10 and geo.square(4) == 16); print("loaded")'))
        T.eq(out, "loaded\n", flavour)
      end
    end },
  { "build_without_edits_generates_nothing", function ()
      local log = buildproject()
      assert(generations(log) == 0, log)
    end },
  { "edited_included_package_regenerates", function ()
      append("pkg/shapes.pkg", "#define GEO_VERSION\n")
      local log = buildproject()
      assert(generations(log) == bindings(), log)
      runapp("assert(geo.GEO_VERSION == 3)\n")
    end },
  { "edited_included_lua_file_regenerates", function ()
      append("pkg/extra.lua", "function geo.cube (s) return geo.area(s, s) * s end\n")
      local log = buildproject()
      assert(generations(log) == bindings(), log)
      runapp("assert(geo.cube(2) == 8)\n")
      assert(generations(buildproject()) == 0)
    end },
}
os.execute("rm -rf " .. q(root))
