-- Command-line cases: arguments, standard input, expected output streams and status.
local T = require "ombixtest"

local usage = "\n" ..
  "usage: ombix [options] input_file\n" ..
  "\n" ..
  "Command line options are:\n" ..
  "  -v       : print version information.\n" ..
  "  -o  file : set output file; default is stdout.\n" ..
  "  -H  file : create include file.\n" ..
  "  -n  name : set package name; default is input file root name.\n" ..
  "  -p       : parse only.\n" ..
  "  -P       : parse and print structure information (for debug).\n" ..
  "  -h       : print this message.\n" ..
  "Should the input file be omitted, stdin is assumed;\n" ..
  "in that case, the package name must be explicitly set.\n" ..
  "\n"

local version = "ombix 5.0a (written by the ombix developers)\n"
local nopackage = "ombix: error: no package name nor input file provided\n"
local unknown = function (o) return "ombix: unknown option '" .. o .. "'\n" .. usage end

-- { name, args, expected stdout (or a predicate), expected stderr, status }
local cases = {
  { "no_arguments_prints_usage", {}, "", usage, 0 },
  { "help_stops_before_the_input", { "-h", "missing.pkg" }, "", usage, 0 },
  { "version_stops_before_the_input", { "-v", "missing.pkg" }, "", version, 0 },
  { "version_ignores_options_after_it", { "-v", "-q" }, "", version, 0 },
  { "unknown_option_before_version_fails", { "-q", "-v" }, "", unknown("-q"), 1 },
  { "lone_dash_is_unknown", { "-" }, "", unknown("-"), 1 },
  { "unknown_option_named_as_typed", { "-xyz", "x.pkg" }, "", unknown("-xyz"), 1 },
  { "only_second_character_counts", { "-pxyz", "-nfoo" }, "", nopackage, 1 },
  { "option_value_taken_verbatim", { "-o", "-p" }, "", nopackage, 1 },
  { "dangling_option_value_dropped", { "-o" }, "", nopackage, 1 },
  { "missing_input_is_a_user_error", { "missing.pkg" }, "",
    "ombix: error: missing.pkg: No such file or directory\n", 1 },
}

local list = {}
for _, c in ipairs(cases) do
  table.insert(list, { c[1], function ()
    local out, err, status = T.run(c[2])
    T.eq(out, c[3], "stdout")
    T.eq(err, c[4], "stderr")
    assert(status == c[5], "status " .. tostring(status))
  end })
end

local function pkgdir (files)
  local dir = T.scratch()
  for name, text in pairs(files) do T.writeall(dir .. "/" .. name, text) end
  return dir
end

local function exists (path) return T.readall(path) ~= nil end

table.insert(list, { "later_arguments_after_input_ignored", function ()
  local dir = pkgdir { ["x.pkg"] = "" }
  local out, err, status = T.run({ "x.pkg", "-o", "out.c" }, nil, dir)
  assert(status == 0 and err == "")
  assert(T.has(out, "OMBIX_API int ombix_x_open (lua_State* ombix_S)"))
  assert(not exists(dir .. "/out.c"))
end })

table.insert(list, { "package_from_standard_input_needs_a_name", function ()
  local out, err, status = T.run({ "-n", "mypkg" }, "$int x;\n")
  assert(status == 0 and err == "", err)
  assert(T.has(out, "** Lua binding: mypkg\n"))
  assert(T.has(out, "\nint x;\n"))
end })

table.insert(list, { "package_name_from_the_file_name", function ()
  local dir = pkgdir { ["a.b.pkg"] = "", ["x.pkg"] = "" }
  os.execute("mkdir -p " .. T.quote(dir .. "/sub") .. " && touch " .. T.quote(dir .. "/sub/y.pkg"))
  local cases = { { "a.b.pkg", "ombix_a_open" }, { "x.pkg", "ombix_x_open" }, { "sub/y.pkg", "ombix_sub/y_open" } }
  for _, c in ipairs(cases) do
    local out, err, status = T.run({ c[1] }, nil, dir)
    assert(status == 0 and T.has(out, c[2] .. " (lua_State* ombix_S)"), c[1])
  end
end })

table.insert(list, { "parse_only_touches_no_file", function ()
  local dir = pkgdir { ["x.pkg"] = "$int x;\n", ["out.c"] = "old" }
  local out, err, status = T.run({ "-p", "-o", "out.c", "-H", "out.h", "x.pkg" }, nil, dir)
  assert(status == 0 and out == "" and err == "")
  T.eq(T.readall(dir .. "/out.c"), "old")
  assert(not exists(dir .. "/out.h"))
end })

table.insert(list, { "print_structure_leaves_an_empty_output_file", function ()
  local dir = pkgdir { ["x.pkg"] = "" }
  local out, err, status = T.run({ "-P", "-o", "out.c", "-H", "out.h", "x.pkg" }, nil, dir)
  assert(status == 0 and err == "")
  T.eq(out, "Package: x\n")
  T.eq(T.readall(dir .. "/out.c"), "")
  assert(not exists(dir .. "/out.h"))
end })

table.insert(list, { "failed_run_leaves_output_files_as_they_were", function ()
  local dir = pkgdir { ["bad.pkg"] = "$int x;\nthis is not a statement\n", ["kept.c"] = "old" }
  local out, err, status = T.run({ "-o", "kept.c", "bad.pkg" }, nil, dir)
  assert(status == 1)
  T.eq(T.readall(dir .. "/kept.c"), "old")
  local _, _, status2 = T.run({ "-o", "fresh.c", "-H", "fresh.h", "bad.pkg" }, nil, dir)
  assert(status2 == 1)
  assert(not exists(dir .. "/fresh.c") and not exists(dir .. "/fresh.h"))
  local listing = io.popen("ls -a " .. T.quote(dir)):read("*a")
  assert(not T.has(listing, "ombix-tmp"), listing)
end })

table.insert(list, { "unwritable_header_keeps_the_finished_binding_file", function ()
  local dir = pkgdir { ["x.pkg"] = "$int x;\n" }
  local _, err, status = T.run({ "-o", "out.c", "-H", "nodir/out.h", "x.pkg" }, nil, dir)
  assert(status == 1)
  T.eq(err, "ombix: error: nodir/out.h: No such file or directory\n")
  assert(T.has(T.readall(dir .. "/out.c"), "OMBIX_API int ombix_x_open (lua_State* ombix_S)\n{\n"))
end })

table.insert(list, { "unwritable_output_is_a_user_error", function ()
  local dir = pkgdir { ["x.pkg"] = "" }
  local out, err, status = T.run({ "-o", "nodir/out.c", "x.pkg" }, nil, dir)
  assert(status == 1)
  T.eq(err, "ombix: error: nodir/out.c: No such file or directory\n")
end })

T.cases(list)
