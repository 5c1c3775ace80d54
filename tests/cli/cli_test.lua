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
  { "long_help_prints_usage", { "--help", "missing.pkg" }, "", usage, 0 },
  { "long_version_prints_version", { "--version", "-q" }, "", version, 0 },
  { "other_long_options_are_unknown", { "--verbose", "x.pkg" }, "", unknown("--verbose"), 1 },
  { "double_dash_alone_is_unknown", { "--" }, "", unknown("--"), 1 },
  { "long_option_must_match_whole", { "--helpme" }, "", unknown("--helpme"), 1 },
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

local pkgdir = T.files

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

table.insert(list, { "package_name_is_the_base_name_up_to_its_first_dot", function ()
  local dir = pkgdir {}
  os.execute("mkdir -p " .. T.quote(dir .. "/src/v1.2") .. " " .. T.quote(dir .. "/my-dir"))
  local cases = {
    { "a.b.pkg", "ombix_a_open" }, { "x.pkg", "ombix_x_open" }, { "src/geo.pkg", "ombix_geo_open" },
    { "./geo.pkg", "ombix_geo_open" }, { "src/v1.2/geo.pkg", "ombix_geo_open" },
    { "my-dir/geo_2.pkg", "ombix_geo_2_open" }, { "_x", "ombix__x_open" },
  }
  for _, c in ipairs(cases) do
    T.writeall(dir .. "/" .. c[1], "")
    local out, err, status = T.run({ c[1] }, nil, dir)
    assert(status == 0 and err == "", c[1] .. ": " .. err)
    assert(T.has(out, "OMBIX_API int " .. c[2] .. " (lua_State* ombix_S)\n{"), c[1])
  end
end })

table.insert(list, { "package_name_that_is_no_c_identifier_asks_for_n", function ()
  local dir = pkgdir { ["my-geo.pkg"] = "", [".pkg"] = "", ["2d.pkg"] = "", ["x.pkg"] = "" }
  -- { arguments, the name reported }
  local cases = {
    { { "my-geo.pkg" }, "my-geo" }, { { ".pkg" }, "" }, { { "2d.pkg" }, "2d" },
    { { "-n", "a b", "x.pkg" }, "a b" }, { { "-n", "geo.v2", "x.pkg" }, "geo.v2" },
    { { "-n", "" }, "" },
  }
  for _, c in ipairs(cases) do
    local out, err, status = T.run(c[1], "", dir)
    assert(status == 1 and out == "", c[2])
    T.eq(err, "ombix: error: package name '" .. c[2] .. "' is not a C identifier; give one with -n\n")
  end
  local out, err, status = T.run({ "-n", "geo", "my-geo.pkg" }, nil, dir)
  assert(status == 0 and T.has(out, "ombix_geo_open"), err)
end })

table.insert(list, { "source_date_epoch_fixes_the_date_line_in_utc", function ()
  local dir = pkgdir { ["x.pkg"] = "$int x;\nint f (int a);\n" }
  local env = { SOURCE_DATE_EPOCH = "86400", TZ = "Asia/Tokyo" }
  local _, err, status = T.run({ "-o", "a.c", "-H", "a.h", "x.pkg" }, nil, dir, env)
  assert(status == 0 and err == "", err)
  local line = "** Generated automatically by ombix 5.0a on Fri Jan  2 00:00:00 1970.\n"
  assert(T.has(T.readall(dir .. "/a.c"), line), T.readall(dir .. "/a.c"))
  assert(T.has(T.readall(dir .. "/a.h"), line))
  T.run({ "-o", "b.c", "-H", "b.h", "x.pkg" }, nil, dir, env)
  T.eq(T.readall(dir .. "/b.c"), T.readall(dir .. "/a.c"), "second build")
  T.eq(T.readall(dir .. "/b.h"), T.readall(dir .. "/a.h"), "second header")
  -- empty means unset: the local time now
  local out = T.run({ "x.pkg" }, nil, dir, { SOURCE_DATE_EPOCH = "" })
  assert(T.has(out, "** Generated automatically by ombix 5.0a on ") and not T.has(out, " 1970."))
end })

table.insert(list, { "malformed_source_date_epoch_is_refused_before_writing", function ()
  local dir = pkgdir { ["x.pkg"] = "int f (int a);\n" }
  for _, value in ipairs { "yesterday", "-1", "1e9", " 5", "999999999999999999999" } do
    local out, err, status = T.run({ "-o", "out.c", "x.pkg" }, nil, dir, { SOURCE_DATE_EPOCH = value })
    assert(status == 1 and out == "", value)
    T.eq(err, "ombix: error: SOURCE_DATE_EPOCH must be a number of seconds since 1970 (it is '" ..
         value .. "')\n")
    assert(not exists(dir .. "/out.c"), value)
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
