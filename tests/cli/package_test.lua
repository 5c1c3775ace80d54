-- Reading packages: headers with marks, renaming, include directives, preprocessing.
local T = require "ombixtest"

local function files (t)
  local dir = T.scratch()
  for name, text in pairs(t) do T.writeall(dir .. "/" .. name, text) end
  return dir
end

-- Runs the generator in dir and returns the part of the binding after the
-- preamble's declaration (where top-level verbatim lines land), stderr and status.
local function preamble_lines (dir, args)
  local out, err, status = T.run(args, nil, dir)
  local _, _, body = string.find(out or "", "_open %(lua_State%* ombix_S%);\n\n(.-)\n/%* function to register type")
  return body, err, status
end

T.cases {
  { "header_contributes_marked_lines_and_stretches", function ()
      local dir = files { ["lib.h"] =
        "#ifndef LIB_H\n" ..
        "$one // ombix_export\n" ..
        "/* OMBIX_BEGIN */\n" ..
        "$two\n" ..
        "$three\n" ..
        "/* ombix_End */\n" ..
        "$hidden\n" ..
        "$four //ombix_begin*/\n" ..
        "$five\n" }
      local body, err, status = preamble_lines(dir, { "lib.h" })
      assert(status == 0, err)
      T.eq(body, '#include "lib.h"\none // \ntwo\nthree\nfour //\n')
    end },
  { "header_test_is_case_sensitive", function ()
      local dir = files { ["x.H"] = "$shown\n" }
      local body = preamble_lines(dir, { "x.H" })
      T.eq(body, "shown\n")
    end },
  { "begin_mark_without_end_is_a_user_error", function ()
      local dir = files { ["lib.h"] = "// ombix_begin\n$int x;\n" }
      local out, err, status = T.run({ "-o", "out.c", "lib.h" }, nil, dir)
      assert(status == 1 and T.readall(dir .. "/out.c") == nil)
      T.eq(err, "lib.h:1: error: Unbalanced 'ombix_begin' directive in header file 'lib.h'\n")
    end },
  { "include_kinds_expand_in_place", function ()
      local dir = files {
        ["main.pkg"] = "$pfile \"a.pkg\"\n$cfile \"lib.h\"\n$lfile \"code.lua\"\n",
        ["a.pkg"] = "$from a\n$pfile \"b.pkg\"\n",
        ["b.pkg"] = "$from b\n",
        ["lib.h"] = "$from lib // ombix_export\n",
        ["code.lua"] = "x = 1\n",
      }
      local out, err, status = T.run({ "main.pkg" }, nil, dir)
      assert(status == 0 and err == "", err)
      local body = preamble_lines(dir, { "main.pkg" })
      T.eq(body, "from a\nfrom b\n#include \"lib.h\"\nfrom lib // \n")
      assert(T.has(out, "/* begin embedded lua code */"))
    end },
  { "include_errors", function ()
      local cases = {
        { "$pfile \"none.pkg\"\n", "main.pkg:1: error: none.pkg: No such file or directory: none.pkg\n" },
        { "$xfile \"none.pkg\"\n", "main.pkg:1: error: none.pkg: No such file or directory: none.pkg\n" },
        { "$xfile \"b.pkg\"\n",
          "main.pkg:1: error: Invalid include directive (use $cfile, $hfile, $pfile, $lfile or $include)\n" },
        { "$pfile \"main.pkg\"\n", "main.pkg:1: error: 'main.pkg' includes itself (directly or through other files)\n" },
        { "$pfile \"c1.pkg\"\n", "In file included from c1.pkg:1:\nIn file included from main.pkg:1:\n" ..
          "c2.pkg:1: error: 'c1.pkg' includes itself (directly or through other files)\n" },
      }
      for _, c in ipairs(cases) do
        local dir = files { ["main.pkg"] = c[1], ["b.pkg"] = "\n",
                            ["c1.pkg"] = "$pfile \"c2.pkg\"\n", ["c2.pkg"] = "$pfile \"c1.pkg\"\n" }
        local out, err, status = T.run({ "main.pkg" }, nil, dir)
        assert(status == 1, c[1])
        T.eq(err, c[2], c[1])
      end
    end },
  { "same_file_included_twice_is_no_cycle", function ()
      local dir = files { ["main.pkg"] = "$pfile \"a.pkg\"\n$pfile \"a.pkg\"\n", ["a.pkg"] = "$x\n" }
      local body, err, status = preamble_lines(dir, { "main.pkg" })
      assert(status == 0, err)
      T.eq(body, "x\nx\n")
    end },
  { "renaming_in_an_included_file_is_a_rule", function ()
      local dir = files { ["main.pkg"] = "$renaming ^a_ @ \n$pfile \"a.pkg\"\nint a_f ();\n",
                          ["a.pkg"] = "$renaming ^b_ @ \nint b_g ();\n" }
      local out, err, status = T.run({ "main.pkg" }, nil, dir)
      assert(status == 0 and err == "", err)
      local body = preamble_lines(dir, { "main.pkg" })
      T.eq(body, "")
      assert(T.has(out, 'ombix_function(ombix_S,"f",') and T.has(out, 'ombix_function(ombix_S,"g",'), out)
    end },
  { "bad_renaming_is_a_user_error", function ()
      local dir = files { ["main.pkg"] = "$renaming nothing here\n" }
      local _, err, status = T.run({ "main.pkg" }, nil, dir)
      assert(status == 1)
      T.eq(err, "main.pkg:1: error: Invalid renaming syntax; it should be of the form: pattern@pattern\n")
    end },
  { "comments_removed_nested_ones_whole", function ()
      local dir = files { ["main.pkg"] = "/* a /* b */ c */\n// line\n$kept // not a comment here\n" }
      local body, err, status = preamble_lines(dir, { "main.pkg" })
      assert(status == 0, err)
      T.eq(body, "kept // not a comment here\n")
    end },
  { "empty_and_blank_packages_parse", function ()
      for _, text in ipairs { "", "\n\n   \t\n" } do
        local dir = files { ["main.pkg"] = text }
        local _, err, status = T.run({ "-p", "main.pkg" }, nil, dir)
        assert(status == 0 and err == "", err)
      end
    end },
}
