-- Unit tests of the script base: compatibility names, split, the output rule,
-- renaming, type lookups, the scope stack, naming and overload numbers.
local T = require "ombixtest"

-- Captures what output/write produce while f runs.
local function captured (f)
  local path = os.tmpname()
  local saved = _OUTPUT
  _OUTPUT = assert(io.open(path, "w"))
  _cont = nil
  f()
  flushoutput()
  _OUTPUT:close()
  _OUTPUT = saved
  local text = T.readall(path)
  os.remove(path)
  return text
end

local function fresh (name)
  classContainer.curr = nil
  local p = _Package(_Container { name = name or "pkg", code = "" })
  push(p)
  return p
end

local function pieces (l)
  local t = {}
  for i = 1, l.n do t[i] = l[i] end
  return table.concat(t, "|") .. "#" .. l.n
end

-- Captures what the reporters write on standard error while f runs.
local function stderr_of (f)
  local path = os.tmpname()
  local saved = _STDERR
  _STDERR = assert(io.open(path, "w"))
  f()
  _STDERR:close()
  _STDERR = saved
  local text = T.readall(path)
  os.remove(path)
  return text
end

T.cases {
  { "open_frame_leaves_the_runtime_module_beside_the_scripts", function ()
      for _, f in ipairs { "type", "takeownership", "releaseownership", "cast" } do
        assert(type(ombix[f]) == "function", f)
      end
      assert(type(doit) == "function" and type(classContainer) == "table")
    end },
  -- The package text of lines 1 to 3 comes from x.pkg (lines 0 to 2: the text
  -- begins with a line break), lines 4 and on from y.pkg, which x.pkg line 2 includes.
  { "user_error_names_file_and_line_and_shows_the_statement", function ()
      local x = { file = "x.pkg" }
      local y = { file = "y.pkg", parent = x, at = 2 }
      _segments = { n = 2, { first = 1, src = x, line = 0 }, { first = 4, src = y, line = 1 } }
      _curr_text = "\nint a;\n\n  \n_cstring f (_userdata p, _lstate L);\nint g;\n"
      local code = "  \n_cstring f (_userdata p, _lstate L);\nint g;\nint h;\n"
      setcurrentcode(code, string.find(code, "%S"), string.len(code))
      _curr_pos = string.find(_curr_text, "_cstring", 1, true)
      local before = _OUTPUT
      T.eq(stderr_of(function () ombix_error("#invalid thing", "x:1: ") end),
           "In file included from x.pkg:2:\ny.pkg:2: error: invalid thing\n    char* f (void* p, lua_State* L);\n")
      assert(_OUTPUT == before)
      _curr_pos = 2
      setcurrentcode("no line break", 1, 13)
      T.eq(stderr_of(function () ombix_error("#e") end), "x.pkg:1: error: e\n    no line break\n")
      setcurrentcode(nil)
      T.eq(stderr_of(function () ombix_error("#e") end), "x.pkg:1: error: e\n")
      _curr_pos = nil
      T.eq(stderr_of(function () ombix_error("#e") end), "ombix: error: e\n")
      _segments = { n = 0 }
    end },
  { "warning_names_file_and_line", function ()
      T.eq(stderr_of(function () warning("careful") end), "ombix: warning: careful\n")
      _segments = { n = 1, { first = 1, src = { file = "w.pkg" }, line = 0 } }
      _curr_text = "\nint a;\nint b;\n"
      T.eq(stderr_of(function () warning("careful", 9) end), "w.pkg:2: warning: careful\n")
      _segments = { n = 0 }
    end },
  { "internal_error_goes_to_standard_error_with_its_traceback", function ()
      T.eq(stderr_of(function () ombix_error("attempt to index nil", "x.lua:3: ", "stack traceback:\n\tx") end),
           "ombix: internal error: x.lua:3: attempt to index nil\nstack traceback:\n\tx\n")
    end },
  { "compat_trigonometry_in_degrees", function ()
      assert(math.abs(sin(90) - 1) < 1e-12)
      assert(math.abs(deg(PI) - 180) < 1e-12)
      assert(math.abs(atan2(1, 1) - 45) < 1e-12)
    end },
  { "compat_gsub_function_returning_nil_removes_match", function ()
      T.eq(gsub("a1b2", "%d", function () end), "ab")
      T.eq(gsub("a1b2", "%d", function (d) return "<" .. d .. ">" end), "a<1>b<2>")
    end },
  { "compat_dostring_results", function ()
      assert(dostring("local x = 1") == true)
      assert(dostring("return 5") == 5)
      assert(dostring("this is not lua") == nil)
    end },
  { "compat_writeto_failure_keeps_current_output", function ()
      local before = _OUTPUT
      local h, msg = writeto("/nonexistent-dir/x.c")
      assert(h == nil and T.has(msg, "/nonexistent-dir/x.c"))
      assert(_OUTPUT == before)
    end },
  { "compat_write_to_handle_leaves_current_output", function ()
      local path = os.tmpname()
      local h = io.open(path, "w")
      local before = _OUTPUT
      write(h, "abc", 1)
      h:close()
      assert(_OUTPUT == before)
      T.eq(T.readall(path), "abc1")
      os.remove(path)
    end },
  -- output keeps text back for a while; whatever else writes or switches files
  -- must still find it in place.
  { "writers_and_output_switches_keep_the_order_of_the_text", function ()
      -- open switches the output to the second file, and the first is closed
      local function switchto (open)
        return function (first, second)
          output("int a;")
          local h = _OUTPUT
          open(second)
          closefile(h)
          output("int b;")
        end
      end
      local cases = {
        { "write", function ()
            output("int a;")
            write("/* w */")
            output("int b;")
          end, "int a;\n/* w */int b;\n" },
        { "messages on the same file", function ()
            local saved = _STDERR
            _STDERR = _OUTPUT
            output("int a;")
            warning("careful")
            output("int b;")
            _STDERR = saved
          end, "int a;\nombix: warning: careful\nint b;\n" },
        { "flush", function (first)
            output("int a;")
            flush()
            T.eq(T.readall(first), "int a;\n", "flushed")
          end, "int a;\n" },
        { "appendto, then the first file closed", switchto(appendto), "int a;\n", "int b;\n" },
        { "writeto, then the first file closed", switchto(writeto), "int a;\n", "int b;\n" },
      }
      for _, c in ipairs(cases) do
        local first, second = os.tmpname(), os.tmpname()
        local saved = _OUTPUT
        _cont = nil
        assert(writeto(first))
        c[2](first, second)
        writeto()
        _OUTPUT = saved
        T.eq(T.readall(first), c[3], c[1])
        T.eq(T.readall(second), c[4] or "", c[1] .. ", second file")
        os.remove(first)
        os.remove(second)
      end
    end },
  { "compat_read_from_handle_or_current_input", function ()
      local path = os.tmpname()
      T.writeall(path, "first line\nrest\n")
      assert(readfrom(path))
      T.eq(read(), "first line")
      T.eq(read("*a"), "rest\n")
      readfrom()
      assert(_INPUT == _STDIN)
      local h = io.open(path)
      T.eq(read(h, "*l"), "first line")
      h:close()
      os.remove(path)
    end },
  { "split_trims_pieces_and_keeps_empty_ones", function ()
      local cases = {
        { "a, b ,c", ",", "a|b|c#3" },
        { "a,", ",", "a|#2" },
        { "", ",", "#1" },
        { "  unsigned   int  x ", "%s%s*", "unsigned|int|x#3" },
        { "x@y", "@", "x|y#2" },
        { "int a = 5", "=", "int a|5#2" },
      }
      for _, c in ipairs(cases) do
        T.eq(pieces(split(c[1], c[2])), c[3], "split of '" .. c[1] .. "'")
      end
      T.eq(concat({ "a", "b", "c" }, 1, 3), "a b c")
      T.eq(concat({ "a", "b", "c" }, 3, 2), "")
    end },
  { "output_rule_spacing_and_line_breaks", function ()
      local cases = {
        { { { "static int", "f", "(lua_State* ombix_S)" } }, "static int f(lua_State* ombix_S)\n" },
        { { { "{" } }, "{\n" },
        { { { "f(" }, { "int" } }, "f(int" },
        { { { " ombix_usertype(ombix_S,\"", "T", "\");" } }, " ombix_usertype(ombix_S,\"T\");\n" },
        { { { "a" }, { "b" } }, "a b" },
        { { { "a\n" }, { "b" } }, "a\n b" },
        { { { "x;" }, { "b" } }, "x;\nb" },
        { { { "a", "" }, { "b" } }, "a b" },
        { { { "a", "" } }, "a" },
        { { { "n = ", 1, ";" } }, "n = 1;\n" },
        { { { "~X" }, { "y" } }, "~X y" },
        { { { "(" }, { "_x" }, { "," }, { "~y" } }, "(_x,~y" },
        -- a NUL byte is a last character like any other
        { { { "a\0" }, { "b" } }, "a\0 b" },
        { { { "a" }, { "b\0" }, { "c" } }, "a b\0 c" },
        { { { "a" }, { "b\0", "c" } }, "a b\0 c" },
      }
      for _, c in ipairs(cases) do
        local text = captured(function ()
          for _, call in ipairs(c[1]) do output(unpack(call)) end
        end)
        T.eq(text, c[2])
      end
    end },
  -- output keeps what the rule needs of the fragments it has seen; thousands of
  -- different ones, more than it keeps, still come out as concatparam joins them.
  { "output_rule_holds_over_many_different_fragments", function ()
      local kinds = { "w%d", "(%d", "%d;", "x%d\n", "~%d,", "\"%d", "", "%d)" }
      local calls = {}
      for i = 1, 6000 do
        local call = {}
        for j = 1, 1 + math.mod(i, 4) do
          call[j] = string.format(kinds[1 + math.mod(i * j, table.getn(kinds))], i)
        end
        if math.mod(i, 7) == 0 then
          call[table.getn(call) + 1] = i
        end
        calls[i] = call
      end
      _cont = nil
      local joined = {}
      for i, call in ipairs(calls) do
        joined[i] = concatparam("", unpack(call))
      end
      local expected = table.concat(joined)
      T.eq(captured(function ()
        for _, call in ipairs(calls) do output(unpack(call)) end
      end), expected, "output")
      T.eq(captured(function ()
        for _, call in ipairs(calls) do outputlist(call, table.getn(call)) end
      end), expected, "outputlist")
    end },
  { "concatparam_shares_the_output_state", function ()
      _cont = nil
      T.eq(concatparam("", " ", "", "int", ""), "  int")
      T.eq(_cont, "t")
      T.eq(concatparam("x", ";"), "x;\n")
      assert(_cont == nil)
      local text = captured(function ()
        output("a")
        local s = concatparam("", "b")
        output(s)
      end)
      T.eq(text, "a b")
    end },
  { "renaming_first_matching_rule_wins", function ()
      _renaming = {}
      appendrenaming("^old_(.*) @ %1")
      appendrenaming("^old@new")
      T.eq(applyrenaming("old_x"), "x")
      T.eq(applyrenaming("old"), "new")
      assert(applyrenaming("other") == nil)
      local ok, msg = pcall(appendrenaming, "no separator")
      assert(not ok and T.has(msg, "#Invalid renaming syntax; it should be of the form: pattern@pattern"))
      _renaming = {}
    end },
  -- what goes between the quotes of a C string literal reads back as the text
  { "cstring_escapes_what_a_c_literal_does_not_take_as_is", function ()
      local cases = {
        { "plain_name", "plain_name" },
        { 'a"b', 'a\\"b' },
        { "c\\d", "c\\\\d" },
        { "line\nbreak\ttab", "line\\nbreak\\ttab" },
        { "\1\127", "\\001\\177" },
        { "caf\195\169", "caf\\303\\251" },
        { "??=x", "\\?\\?=x" },
        { "what?", "what?" },
        { "*/", "*/" },
      }
      for _, c in ipairs(cases) do
        T.eq(cstring(c[1]), c[2], c[1])
      end
    end },
  { "c_names_and_types_as_the_generated_code_writes_them", function ()
      for _, n in ipairs { "x", "_x1", "ns::x", "a::b::c" } do
        assert(iscname(n), n)
      end
      for _, n in ipairs { "", "1x", "a b", "a:b", "a::", "::", "x%f", "a.b", "a::1" } do
        assert(not iscname(n), n)
      end
      for _, t in ipairs { "int", "char*", "std::vector<int>", "Foo<int, 3>", "lua_State*" } do
        assert(isctype(t), t)
      end
      for _, t in ipairs { 'a"b', "a\\b", "a/b", "x\5" .. "1\6", "0", "3d" } do
        assert(not isctype(t), t)
      end
    end },
  { "isbasic_kinds_and_cast_types", function ()
      fresh()
      local k, c = isbasic("const char")
      assert(k == "integer" and c == "long long")
      k, c = isbasic("double")
      assert(k == "number" and c == "lua_Number")
      k, c = isbasic("size_t")
      assert(k == "unsigned" and c == "unsigned long long")
      k, c = isbasic("void")
      assert(k == "" and c == nil)
      assert(isbasic("SomeClass") == nil)
      k, c = isbasic("_cstring")
      assert(k == "string" and c == "const char*")
      pop()
    end },
  { "typedef_chains_resolve_to_the_basic_type", function ()
      local p = fresh()
      appendtypedef(setmetatable({ utype = "UINT", type = "int", mod = "unsigned" }, classTypedef))
      appendtypedef(setmetatable({ utype = "Count", type = "UINT", mod = "" }, classTypedef))
      local m, t = applytypedef("UINT")
      T.eq(m, " unsigned")
      T.eq(t, "int")
      -- the typedef's unsigned makes an integer unsigned
      assert(isbasic("Count") == "unsigned")
      T.eq(findtype("Count"), "Count")
      T.eq(findtype("int"), "int")
      assert(findtype("Unknown") == nil)
      -- a typedef that names itself ends the chain instead of recursing
      appendtypedef(setmetatable({ utype = "Self", type = "Self", mod = "struct" }, classTypedef))
      local _, st = applytypedef("Self")
      T.eq(st, "Self")
      -- a longer cycle is the package's error, not a stack overflow
      appendtypedef(setmetatable({ utype = "A", type = "B", mod = "" }, classTypedef))
      appendtypedef(setmetatable({ utype = "B", type = "A", mod = "" }, classTypedef))
      local ok, msg = pcall(applytypedef, "A")
      assert(not ok and T.has(msg, "#typedef '") and T.has(msg, "' refers back to itself"), msg)
      T.eq(select(2, applytypedef("Count")), "int")
      pop()
    end },
  -- The answers are kept for a scope: an enumeration declared after a question
  -- about its name, or in another scope, changes them.
  { "enumerations_are_known_in_their_scope_once_declared", function ()
      local p = fresh()
      assert(not isenum("Shade1") and not isenum("Tone1"))
      p:parse("enum Shade1 { Dark1, Light1 }; namespace Ns1 { int level1 (); enum Tone1 { Low1 }; }")
      assert(isenum("Shade1") and isenum("Ns1::Tone1"))
      assert(not isenum("Tone1"))
      local ns = p[2]
      push(ns)
      assert(isenum("Tone1") and isenum("Shade1") and not isenum("Hue1"))
      ns:parse("enum Hue1 { Red1 };")
      assert(isenum("Hue1"))
      pop()
      assert(not isenum("Hue1"))
      -- an integer of an enumeration's type is of the enumeration's kind
      assert(_kinds.enum and kindof({ type = "Shade1", mod = "" }) == _kinds.enum)
      assert(_kinds.integer and kindof({ type = "int", mod = "" }) == _kinds.integer)
      pop()
    end },
  { "regtype_registers_a_class_once", function ()
      local p = fresh()
      _usertype = {}
      local a = regtype("Vec")
      local b = regtype("Vec")
      T.eq(a, "Vec")
      T.eq(b, "Vec")
      T.eq(_usertype.Vec, "Vec")
      T.eq(typevar("Handle"), "Handle")
      T.eq(_usertype.Handle, "Handle")
      T.eq(typevar("void"), "void")
      pop()
      _usertype = {}
    end },
  { "scope_stack_and_namespace_prefixes", function ()
      local p = fresh()
      local ns = _Container { name = "A" }
      setmetatable(ns, { __index = classContainer })
      ns.classtype = "namespace"
      append(ns)
      push(ns)
      local cl = _Container { name = "B" }
      setmetatable(cl, { __index = classContainer })
      cl.classtype = "class"
      append(cl)
      push(cl)
      T.eq(getnamespace(classContainer.curr), "A::B::")
      T.eq(getonlynamespace(), "")
      pop()
      T.eq(getonlynamespace(), "A::")
      local f = setmetatable({ name = "f" }, classFeature)
      f:buildnames()
      T.eq(f.name, "A::f")
      T.eq(f.lname, "f")
      pop()
      assert(classContainer.curr == p)
      pop()
      assert(classContainer.curr == nil)
    end },
  { "buildnames_lua_name_sources", function ()
      fresh()
      _renaming = {}
      appendrenaming("^gl(.*)@%1")
      local cases = {
        { "x@y", "x", "y" },
        { "glVertex", "glVertex", "Vertex" },
        { "a[10]", "a[10]", "a" },
      }
      for _, c in ipairs(cases) do
        local f = setmetatable({ name = c[1] }, classFeature)
        f:buildnames()
        T.eq(f.name, c[2])
        T.eq(f.lname, c[3])
      end
      _renaming = {}
      pop()
    end },
  { "cfuncname_joins_the_container_chain", function ()
      local p = fresh("pkg")
      local f = setmetatable({ name = "f", lname = "f" }, classFeature)
      append(f)
      T.eq(f:cfuncname("ombix"), "ombix_pkg_f")
      local op = setmetatable({ name = "operator_add", lname = ".add" }, classFeature)
      append(op)
      T.eq(op:cfuncname("ombix"), "ombix_pkg_operator_add")
      pop()
    end },
  { "overload_numbers_per_container_and_name", function ()
      local p = fresh()
      T.eq(p:overload("f"), "00")
      T.eq(p:overload("f"), "01")
      T.eq(p:overload("g"), "00")
      local inner = _Container { name = "C" }
      T.eq(inner:overload("f"), "00")
      for i = 2, 99 do p:overload("f") end
      local ok, msg = pcall(p.overload, p, "f")
      assert(not ok and T.has(msg, "#too many overloads of 'f'"), msg)
      pop()
    end },
  -- every line keeps its number: block ends and comments leave their line breaks
  { "preprocessing_protects_blocks_and_rewrites_declarations", function ()
      local p = _Package(_Container { name = "p", code = table.concat({
        "",
        "$[",
        "-- Lua: void *x stays",
        "$]",
        "$<",
        " /* C block */ char *s;",
        "$>",
        "  $#include <x.h> // kept",
        "class A { public: virtual int f (void *p, char * s, lua_State *L) const; // gone",
        "/* a /* nested */ comment */ inline extern int g (int a @ b, unsigned char* c);",
        "};",
      }, "\n") })
      p:preprocess()
      T.eq(p.code, table.concat({
        "",
        "\1\n-- Lua: void *x stays\2",
        "",
        "\3\n /* C block */ char *s;\4",
        "",
        "  $#include <x.h> // kept",
        "class A { public:  int f (_userdata p, _cstring  s, _lstate L) const; ",
        "    int g (int a@b, unsigned _cstring  c);",
        "};",
      }, "\n"))
    end },
  { "preprocessing_makes_pseudo_types_of_pointer_words", function ()
      -- text, as the reader leaves it: a word glued to the one before it is a
      -- word of its own, and line breaks go in front of the pseudo-type
      local cases = {
        { "f (void *void *x);", "f (_userdata _userdata x);" },
        { "f (char*char*x);", "f (_cstring char*x);" },
        { "f (avoid *a, void_t *b, voidp *c);", "f (avoid *a, void_t *b, voidp *c);" },
        { "f (char\n  * s, void \t\n*\nq);", "f (\n_cstring  s, \n_userdata \nq);" },
        { "f (lua_State**L, const char *\n*v);", "f (_lstate *L, const _cstring \n*v);" },
        { "f (void\t*\t*p);", "f (_userdata \t*p);" },
      }
      for _, c in ipairs(cases) do
        local p = _Package(_Container { name = "p", code = "\n" .. c[1] })
        p:preprocess()
        T.eq(p.code, "\n" .. c[2], c[1])
      end
    end },
  { "hasvar_reports_variables", function ()
      local p = fresh()
      append(setmetatable({}, classFeature))
      T.eq(p:hasvar(), 0)
      append(setmetatable({ isvariable = function () return true end }, classFeature))
      T.eq(p:hasvar(), 1)
      pop()
    end },
}
