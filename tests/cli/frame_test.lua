-- Exact text of the binding-file frame, the header, verbatim text and embedded code,
-- and the frames of error reports.
local T = require "ombixtest"

local function undated (s)
  return (string.gsub(s or "", "(Generated automatically by ombix 5.0a on )[^\n]*%.\n", "%1DATE.\n"))
end

local head = "/*\n" ..
  "** Lua binding: pkg\n" ..
  "** Generated automatically by ombix 5.0a on DATE.\n" ..
  "*/\n\n"

local frame_top = head ..
  "#ifndef __cplusplus\n" ..
  "#include \"stdlib.h\"\n" ..
  "#endif\n" ..
  "#include \"string.h\"\n\n" ..
  "#include \"ombix.h\"\n\n" ..
  "/* Exported function */\n" ..
  "OMBIX_API int ombix_pkg_open (lua_State* ombix_S);\n" ..
  "\n"

local regtypes = "\n" ..
  "/* function to register type */\n" ..
  "static void ombix_reg_types (lua_State* ombix_S)\n" ..
  "{\n" ..
  " (void)ombix_S;\n" ..
  "}\n" ..
  "\n"

local open_top = "/* Open function */\n" ..
  "OMBIX_API int ombix_pkg_open (lua_State* ombix_S)\n" ..
  "{\n" ..
  " ombix_open(ombix_S);\n" ..
  " ombix_reg_types(ombix_S);\n" ..
  " ombix_module(ombix_S,NULL,0);\n" ..
  " ombix_beginmodule(ombix_S,NULL);\n"

local open_end = " ombix_endmodule(ombix_S);\n" ..
  " return 1;\n" ..
  "}\n"

local function bytes (s)
  local t = {}
  for i = 1, string.len(s) do t[i] = string.byte(s, i) end
  return t
end

-- The embedded-code block for a cleaned text, built independently of the generator.
local function block (cleaned)
  local b = bytes(cleaned)
  local lines, line = {}, {}
  for i, v in ipairs(b) do
    table.insert(line, string.format("%3u,", v))
    if math.mod(i, 15) == 0 then
      table.insert(lines, table.concat(line))
      line = {}
    end
  end
  table.insert(line, "32")
  table.insert(lines, table.concat(line))
  return "\n { /* begin embedded lua code */\n" ..
         " static unsigned char B[] = {\n " .. table.concat(lines, "\n ") .. "\n };\n" ..
         " lua_dobuffer(ombix_S,(char*)B,sizeof(B),\"ombix: embedded Lua code\");\n" ..
         " } /* end of embedded lua code */\n\n"
end

T.cases {
  { "empty_package_frame", function ()
      local text, err, status = T.generate("")
      assert(status == 0 and err == "", err)
      T.eq(undated(text), frame_top .. regtypes .. open_top .. open_end)
    end },
  { "header_file_holds_only_the_declaration", function ()
      local text, err, status, dir = T.generate("$int x;\n", "pkg.pkg", { "-H", "pkg.h" })
      assert(status == 0, err)
      T.eq(undated(T.readall(dir .. "/pkg.h")), head ..
        "/* Exported function */\n" ..
        "OMBIX_API int ombix_pkg_open (lua_State* ombix_S);\n" ..
        "\n")
    end },
  { "verbatim_lines_go_to_their_places", function ()
      local text, err, status = T.generate(
        "$#include \"lib.h\"\n" ..
        "$$/* both */\n" ..
        "$<\n lua_pushnumber(ombix_S, 1);\n$>\n")
      assert(status == 0 and err == "", err)
      T.eq(undated(text), frame_top ..
        "#include \"lib.h\"\n" ..
        regtypes ..
        "/* both */\n\n" ..
        open_top ..
        "/* both */\n" ..
        "{\n lua_pushnumber(ombix_S, 1);\n}\n" ..
        open_end)
    end },
  { "embedded_code_of_15_and_16_bytes", function ()
      -- cleaned texts: a line break and 14 (then 15) more bytes
      local fifteen = "\nx=12345678901;"
      local sixteen = "\nx=123456789012;"
      assert(string.len(fifteen) == 15 and string.len(sixteen) == 16)
      for _, code in ipairs { fifteen, sixteen } do
        local text, err, status = T.generate("$[" .. code .. "\n$]\n")
        assert(status == 0 and err == "", err)
        T.eq(undated(text), frame_top .. regtypes .. open_top .. block(code) .. open_end)
      end
      local text = T.generate("$[\nx=12345678901;\n$]\n")
      assert(T.has(text, "\n  10,120, 61, 49, 50, 51, 52, 53, 54, 55, 56, 57, 48, 49, 59,\n 32\n"))
    end },
  { "embedded_code_is_cleaned_before_storing", function ()
      local text = T.generate("$[\nlocal s = 'a  b' -- comment\n\n   x = 1\n$]\n")
      T.eq(undated(text), frame_top .. regtypes .. open_top .. block("\nlocal s = 'a  b'\nx = 1") .. open_end)
    end },
  { "parse_error_shows_the_unparsed_line", function ()
      local text, err, status, _, out = T.generate("$int x;\nfoo bar\nmore\n")
      assert(status == 1 and text == nil and out == "")
      T.eq(err, "pkg.pkg:2: error: parse error\n    foo bar\n")
    end },
  { "embedded_code_that_does_not_compile_names_its_line", function ()
      local text, err, status, _, out = T.generate("int f ();\n$[\nx = 1\nlocal = 1\n$]\n")
      assert(status == 1 and text == nil and out == "")
      T.eq(err, "pkg.pkg:4: error: embedded Lua code does not compile: '<name>' expected near '='\n")
    end },
  { "embedded_code_of_a_lua_file_names_the_file", function ()
      local dir = T.scratch()
      T.writeall(dir .. "/code.lua", "x = 1\n\nlocal = 1\n")
      T.writeall(dir .. "/pkg.pkg", "$lfile \"code.lua\"\n")
      local out, err, status = T.run({ "-o", "out.c", "pkg.pkg" }, nil, dir)
      assert(status == 1 and out == "")
      T.eq(err, "In file included from pkg.pkg:1:\n" ..
                "code.lua:3: error: embedded Lua code does not compile: '<name>' expected near '='\n")
    end },
}
