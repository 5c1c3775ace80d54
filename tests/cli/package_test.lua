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
  -- C preprocessor lines: conditionals evaluated with the text's macros and
  -- __cplusplus, other directives dropped or refused; every line keeps its number
  { "preprocessor_lines", function ()
      local cases = {
        -- package text, a text the binding holds (or nil), stderr, status
        { "#if 0\nint hidden ();\n#elif defined(X) || 2 > 1\nint second ();\n#else\nint third ();\n#endif\n",
          "second(", "", 0 },
        { "#define LEVEL 3\n#if LEVEL >= 3 && !defined(OLD)\nint newer ();\n#endif\n#ifndef __cplusplus\nint c_only ();\n#endif\n",
          "newer(", "", 0 },
        { "#ifdef LEVEL\nint none ();\n#endif\n#undef LEVEL\n#pragma once\nint after ();\n", "after(", "", 0 },
        { "#include \"lib.h\"\nint f ();\n", "f(",
          "main.pkg:1: warning: '#include' is not read by ombix; '$#include' writes it into the binding\n", 0 },
        { "\n#if 1\nint f ();\n", nil, "main.pkg:2: error: unterminated conditional (#if without #endif)\n", 1 },
        { "int f ();\n#endif\n", nil, "main.pkg:2: error: #endif without #if\n", 1 },
        { "#frobnicate\n", nil, "main.pkg:1: error: unknown preprocessor directive '#frobnicate'\n", 1 },
        { "#if (1\n#endif\n", nil, "main.pkg:1: error: cannot evaluate the condition '(1'\n", 1 },
        -- a literal the tokenizer cannot read is shown as the package writes it
        { "#if X == 'a' + $\n#endif\n", nil, "main.pkg:1: error: cannot evaluate the condition 'X == 'a' + $'\n", 1 },
        { "int f ();\n/* open\n", nil, "main.pkg:2: error: unterminated comment\n", 1 },
        { "$ignore 3x\n", nil, "main.pkg:1: error: invalid $ignore word '3x': write a name, a name followed by () " ..
          "to ignore it with its argument list, or a qualified name (Class::member, ::function)\n", 1 },
        { "$include <no/such/header.h>\n", nil,
          "main.pkg:1: error: no/such/header.h: not found in /usr/local/include/ /usr/include/\n", 1 },
        { "/* a comment\n   of three\n   lines */ int f (int a,\n  int b,\n  int c\n  );\nint g () cnst;\n", nil,
          "main.pkg:7: error: invalid 'const' specification\n    int g () cnst;\n", 1 },
      }
      for _, c in ipairs(cases) do
        local dir = files { ["main.pkg"] = c[1] }
        local out, err, status = T.run({ "main.pkg" }, nil, dir)
        T.eq(err, c[3], c[1])
        assert(status == c[4], c[1])
        if c[2] then
          assert(T.has(out, c[2]), c[1] .. "\n" .. out)
        end
      end
      local dir = files { ["main.pkg"] = "#if 0\nint hidden ();\n#elif 1\nint second ();\n#endif\n" }
      local out = T.run({ "main.pkg" }, nil, dir)
      assert(not T.has(out, "hidden") and not T.has(out, "third"), out)
    end },
  -- namespaces as C++17 nests them, anonymous ones, using and aliases of several names
  { "namespace_forms_and_aliases", function ()
      local dir = files { ["main.pkg"] = "namespace a::b { int f (); }\nnamespace { int hidden (); }\n" ..
        "namespace c = a::b;\nstruct Base { int g (); };\nstruct D : Base { using Base::g; int h (); };\n" ..
        "typedef int A, *B;\nvoid take (A x, B y);\nenum struct E { X, Y };\ntypedef float Grid[3];\n" }
      local out, err, status = T.run({ "main.pkg" }, nil, dir)
      assert(status == 0 and err == "", err)
      for _, l in ipairs { ' ombix_beginmodule(ombix_S,"a");', ' ombix_beginmodule(ombix_S,"b");', "a::b::f(",
                           'ombix_function(ombix_S,"h",', "take(x,&y);", "(lua_Number)E::Y);" } do
        assert(T.has(out, l), l .. "\n" .. out)
      end
      assert(not T.has(out, "hidden"), out)
      dir = files { ["main.pkg"] = "typedef float Grid[3];\nvoid put (Grid g);\n" }
      local _, err2, status2 = T.run({ "main.pkg" }, nil, dir)
      assert(status2 == 1)
      T.eq(err2, "main.pkg:2: error: 'Grid g' has the type 'Grid', an array type, which is not supported\n" ..
                 "    void put (Grid g);\n")
    end },
}
