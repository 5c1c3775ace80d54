-- Malformed packages end in a user error that names the file and line (never in
-- an internal error of the scripts), and write no binding file.
local T = require "ombixtest"

-- { package text, expected stderr }
local cases = {
  -- a typedef without a type, and declarations without a name
  { "namespace s{typedef Count;Count;t();}",
    "pkg.pkg:1: error: typedef 'Count' names no type\n    typedef Count;\n" },
  { "namespace s {\ntypedef int Count;\nCount;\n}\n", "pkg.pkg:3: error: 'Count' declares no name\n    Count;\n" },
  { "unsigned int;\n", "pkg.pkg:1: error: 'int' declares no name\n    unsigned int;\n" },
  { "typedef primes[4];primes[4];",
    "pkg.pkg:1: error: 'primes[4]' has the type 'primes', an array type, which is not supported\n" ..
    "    primes[4];\n" },
  { "typedef double Grid[4], *;\n", "pkg.pkg:1: error: '*' is not a C name\n    typedef double Grid[4], *;\n" },
  -- a keyword runs into the name; modules and namespaces inside a class
  { "classr{module a{x();}};", "pkg.pkg:1: error: parse error\n    classr{module a{x();}};\n" },
  { "class r {\n module a { x(); }\n};\n",
    "pkg.pkg:2: error: module 'a' cannot be declared inside class 'r'\n    module a { x(); }\n" },
  { "struct r { namespace a { int x (); } };\n",
    "pkg.pkg:1: error: namespace 'a' cannot be declared inside class 'r'\n    namespace a { int x (); } \n" },
  { "e((,)\nvoid [4]);", "pkg.pkg:1: error: function pointer '(,) void [4]' is not supported " ..
    "(callbacks are not bound yet)\n    e((,)\n" },
  { "d(([n],)( ));", "pkg.pkg:1: error: function pointer '([n],)()' is not supported " ..
    "(callbacks are not bound yet)\n    d(([n],)( ));\n" },
  -- renaming patterns that Lua refuses are reported at their directive
  { "int g ();\n$renaming [ @ x\nint f ();\n",
    "pkg.pkg:2: error: invalid $renaming rule '[ @ x': malformed pattern (missing ']')\n" },
  { "$renaming f @ %2\nint f ();\n", "pkg.pkg:1: error: invalid $renaming rule 'f @ %2': invalid capture index\n" },
  { "$renaming ) @ x\nint f ();\n", "pkg.pkg:1: error: invalid $renaming rule ') @ x': invalid pattern capture\n" },
  { "$renaming ^(.*)$ @ %1%\nint f ();\n",
    "pkg.pkg:1: error: invalid $renaming rule '^(.*)$ @ %1%': '%' ends the replacement\n" },
  -- names and types that the generated code would write are C names and types
  { "void f (double a[x], int x%f);\n", "pkg.pkg:1: error: 'x%f' is not a C name\n    void f (double a[x], int x%f);\n" },
  { "int a, b%c;\n", "pkg.pkg:1: error: 'b%c' is not a C name\n    int a, b%c;\n" },
  { "#define a.b\n", "pkg.pkg:1: error: 'a.b' is not a C name\n    #define a.b\n" },
  { "enum { A B, C };\n", "pkg.pkg:1: error: 'A B' is not a C name\n    enum { A B, C };\n" },
  { "typedef int a%b;\n", "pkg.pkg:1: error: 'a%b' is not a C name\n    typedef int a%b;\n" },
  { "void f (a\\b x);\n", "pkg.pkg:1: error: 'a\\b' is not a C type\n    void f (a\\b x);\n" },
  { "class 3d { int f (); };\n", "pkg.pkg:1: error: '3d' is not a C name\n    class 3d { int f (); };\n" },
  { "o(0,);\n", "pkg.pkg:1: error: '0' is not a C type\n    o(0,);\n" },
  -- parameter lists: (void) stands alone, and no parameter is missing
  { "int f (int a,);\n", "pkg.pkg:1: error: missing parameter in the parameter list of 'f'\n    int f (int a,);\n" },
  { "int f (int, void);\n",
    "pkg.pkg:1: error: 'void' must be the only parameter of 'f'\n    int f (int, void);\n" },
  { "int f (void v);\n", "pkg.pkg:1: error: parameter 'v' of 'f' cannot be void\n    int f (void v);\n" },
  { "class A { A operator+ (void, A a); };\n", "pkg.pkg:1: error: 'void' must be the only parameter of " ..
    "'operator+'\n    A operator+ (void, A a);\n" },
  -- blocks without their partner, and bytes that preprocessing reserves
  { "int f ();\n$[\nx = 1\n", "pkg.pkg:2: error: '$[' without '$]'\n" },
  { "int f ();\n\n$]\n", "pkg.pkg:3: error: '$]' without '$['\n" },
  { "$<\nint x;\n", "pkg.pkg:1: error: '$<' without '$>'\n" },
  { "int f ();\n#1#\n", "pkg.pkg:2: error: parse error\n    #1#\n" },
  { "int f ();\nint \1g ();\n", "pkg.pkg:2: error: invalid character (byte 1)\n" },
  { "int f ();\n\5" .. "1\6 g ();\n", "pkg.pkg:2: error: invalid character (byte 5)\n" },
  -- the first reserved byte in the text is reported, not the lowest
  { "int f ();\nint \8g ();\nint \3h ();\n", "pkg.pkg:2: error: invalid character (byte 8)\n" },
  { "int f ();\nint \2g ();\nint \7h ();\n", "pkg.pkg:2: error: invalid character (byte 2)\n" },
  -- what nests by recursion is bounded
  { string.rep("module a {\n", 150) .. "int f ();\n" .. string.rep("}\n", 150),
    "pkg.pkg:101: error: bodies nest too deeply (at most 100 levels)\n    module a {\n" },
  { "#if " .. string.rep("(", 300) .. "1" .. string.rep(")", 300) .. "\n#endif\n",
    "pkg.pkg:1: error: the condition '" .. string.rep("(", 300) .. "1" .. string.rep(")", 300) ..
    "' nests too deeply\n" },
  { "#define A A+A+A\n#if A > 1\n#endif\n", "pkg.pkg:2: error: the condition 'A > 1' expands too many macros\n" },
  -- a directive continued at the end of the text ends there
  { "int f ();\n#pragma x \\", "" },
  -- pointer words and renamings split across lines are joined, and the lines after
  -- them keep their numbers
  { "void f (void\n* p);\nint g (char\n* s);\nint h (int x@\nfx);\nint k (int a = );\n",
    "pkg.pkg:7: error: missing default value after 'int a ='\n    int k (int a = );\n" },
}

local list = {}
for i, c in ipairs(cases) do
  table.insert(list, { "malformed_" .. i, function ()
    local text, err, status, _, out = T.generate(c[1])
    T.eq(err, c[2], c[1])
    assert(not string.find(out or "", "internal error", 1, true), out)
    if c[2] == "" then
      assert(status == 0 and text, c[1])
    else
      assert(status == 1 and text == nil, c[1])
    end
  end })
end

-- What a header bound whole holds and ombix cannot take is skipped with a warning.
table.insert(list, { "malformed_declarations_of_a_whole_header_are_skipped", function ()
  local dir = T.scratch()
  T.writeall(dir .. "/lib.h", "int ok ();\nint a, b%c;\nstruct S { namespace n { int g (); } };\nint last ();\n")
  T.writeall(dir .. "/pkg.pkg", "$include \"lib.h\"\n")
  local out, err, status = T.run({ "pkg.pkg" }, nil, dir)
  assert(status == 0, err)
  T.eq(err, "In file included from pkg.pkg:1:\nlib.h:2: warning: 'b%c' is not a C name\n" ..
            "In file included from pkg.pkg:1:\nlib.h:3: warning: namespace 'n' cannot be declared inside class 'S'\n")
  assert(T.has(out, "ombix_function(ombix_S,\"ok\",") and T.has(out, "ombix_function(ombix_S,\"last\","), out)
end })

-- Macros of a header that double at each step stop the run, in bounded time and
-- memory, at the define that reaches the limit; and so do ones that expand into
-- each other without end.
table.insert(list, { "header_macros_that_expand_without_end_are_refused", function ()
  local dir = T.scratch()
  local lines = { "#define A0 x\n" }
  for i = 1, 30 do
    lines[#lines + 1] = string.format("#define A%d A%d A%d\n", i, i - 1, i - 1)
  end
  T.writeall(dir .. "/bomb.h", table.concat(lines) .. "int f (int A30);\n")
  T.writeall(dir .. "/loop.h", "#define P(x) Q(x)\n#define Q(x) P(x) P(x)\nint g (int P(1));\n")
  T.writeall(dir .. "/pkg.pkg", "$include \"bomb.h\"\n")
  T.writeall(dir .. "/loop.pkg", "$include \"loop.h\"\n")
  local out, err, status = T.run({ "pkg.pkg" }, nil, dir)
  assert(status == 1 and not T.has(out or "", "internal error"), err)
  assert(T.has(err, "error: the macros of the headers expand more than 200000 times"), err)
  out, err, status = T.run({ "loop.pkg" }, nil, dir)
  assert(status ~= 0 or T.has(err, "warning"), err)
  assert(not T.has(out or "", "internal error") and not T.has(err, "internal error"), err)
end })

T.cases(list)
