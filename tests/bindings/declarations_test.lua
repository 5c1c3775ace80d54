-- Declarations as real headers write them: each case generates, compiles as C++
-- (and, where the code is C, as C) with -Wall -Wextra -Werror, and its Lua script
-- checks that the binding does what the declaration says; or the run fails (or
-- warns) with the diagnostic that names the construct.
-- arg: generator, C compiler, C++ compiler, runtime source directory, Lua runner.
local T = require "ombixtest"
local cc, cxx, runtime, runner = arg[2], arg[3], arg[4], arg[5]

local logfile = os.tmpname()

local function sh (cmd)
  local status = os.execute("(" .. cmd .. ") >" .. logfile .. " 2>&1")
  return status == 0, T.readall(logfile) or ""
end

local function pkgconfig (what)
  local p = io.popen("pkg-config " .. what .. " lua5.1")
  local s = p:read("*a")
  p:close()
  return (string.gsub(s, "\n", " "))
end
local luacflags, lualibs = pkgconfig("--cflags"), pkgconfig("--libs")
local warnings = "-Wall -Wextra -Werror"

-- The runtime and the runner, compiled once for all cases.
local build = T.scratch()
local objects = {}
local sources = io.popen("cd '" .. runtime .. "' && ls *.c")
for f in sources:lines() do
  local o = build .. "/" .. f .. ".o"
  local ok, log = sh(string.format("%s -c -x c++ -I%s %s %s/%s -o %s", cxx, runtime, luacflags, runtime, f, o))
  assert(ok, log)
  table.insert(objects, o)
end
sources:close()
objects = table.concat(objects, " ")

-- Generates the case's package in a fresh directory with its files, compiles
-- and runs the script. Returns the binding text and the generator's stderr.
local function bind (c)
  local dir = T.scratch()
  for name, text in pairs(c.files or {}) do
    local _, _, sub = string.find(name, "^(.*)/")
    if sub then os.execute("mkdir -p '" .. dir .. "/" .. sub .. "'") end
    T.writeall(dir .. "/" .. name, text)
  end
  T.writeall(dir .. "/pkg.pkg", c.pkg)
  local out, err, status = T.run({ "-o", "bind.cpp", "pkg.pkg" }, nil, dir)
  if c.fails then
    assert(status == 1, "status " .. status .. ", expected the failure:\n" .. c.fails)
    T.eq(err, c.fails, "diagnostic")
    assert(not T.readall(dir .. "/bind.cpp"), "no binding file after a failure")
    return
  end
  assert(status == 0, err)
  T.eq(err, c.warns or "", "diagnostics")
  local text = T.readall(dir .. "/bind.cpp")
  local flags = string.format("%s -I%s -I%s %s", warnings, runtime, dir, luacflags)
  local ok, log = sh(string.format("cd %s && %s -std=c++17 %s -c bind.cpp -o bind.o", dir, cxx, flags))
  assert(ok, "C++ compile failed:\n" .. log .. "\n" .. text)
  if c.c or c.cfails then
    T.writeall(dir .. "/bind.c", text)
    ok, log = sh(string.format("cd %s && %s -std=c99 -pedantic %s -c bind.c -o bindc.o", dir, cc, flags))
    if c.cfails then
      assert(not ok and T.has(log, c.cfails), "C compile did not stop with '" .. c.cfails .. "':\n" .. log)
    else
      assert(ok, "C compile failed:\n" .. log .. "\n" .. text)
    end
  end
  ok, log = sh(string.format("cd %s && %s -DOMBIX_OPEN_FUNCTION=ombix_pkg_open -x c++ %s -I%s %s -x none bind.o %s %s -o run",
                             dir, cxx, runner, runtime, luacflags, objects, lualibs))
  assert(ok, "link failed:\n" .. log)
  T.writeall(dir .. "/script.lua", c.lua or "")
  ok, log = sh(string.format("cd %s && ./run script.lua", dir))
  assert(ok, "script failed:\n" .. log)
  return text, err
end

local function case (name, c)
  return { name, function () bind(c) end }
end

local cases = {
  -- 1. dropped keywords go only as whole words
  case("keywords_are_removed_as_whole_words", {
    files = { ["lib.hpp"] = "inline int isvirtual (int x) { return x + 1; }\n" ..
                            "inline int inlined (int x) { return 2 * x; }\n" },
    pkg = '$#include "lib.hpp"\nvirtual int isvirtual (int x);\nmodule fvirtual { inline int inlined (int x); }\n',
    lua = "assert(isvirtual(1) == 2 and fvirtual.inlined(3) == 6 and is == nil and f == nil)",
  }),
  -- 2. access labels in any spacing; class members are private until a label
  case("access_labels_bind_only_public_members", {
    files = { ["lib.hpp"] = "class A {\n int hidden = 1;\npublic :\n int shown = 2;\n A () {}\n" ..
                            "protected:\n int prot = 3;\nprivate :\n int priv = 4;\n int secret () { return 0; }\n" ..
                            "public:int f () { return 5; }\n};\n" ..
                            "struct S { S () {} int open = 6; private: int closed = 7; };\n" },
    pkg = '$include "lib.hpp"\n',
    lua = [[local a = A:new()
assert(a.shown == 2 and a:f() == 5)
assert(a.hidden == nil and a.prot == nil and a.priv == nil and A.secret == nil)
local s = S:new(); assert(s.open == 6 and s.closed == nil)]],
  }),
  -- a package's class without labels lists what to bind, as a cleaned header does;
  -- with a label of its own, the members before it are private
  case("package_class_without_labels_binds_its_members", {
    files = { ["lib.hpp"] = "class P {\npublic:\n P () {}\n int a = 1;\n int b () { return 2; }\n};\n" ..
                            "class Q { int hidden = 0;\npublic:\n Q () { (void)hidden; }\n" ..
                            " class R { public: int r = 0; };\n};\n" },
    pkg = '$#include "lib.hpp"\nclass P { P (); int a; int b (); };\n' ..
          'class Q { int hidden; public: Q (); class R { public: int r; }; };\n',
    lua = "local p = P:new(); assert(p.a == 1 and p:b() == 2)\n" ..
          "assert(Q.new and rawget(Q, '.get') == nil and Q.R)",
  }),
  -- 3. defaults with blanks, operators, casts and objects; east const;
  -- unsized char arrays; class-scope names qualified in the generated code
  case("defaults_and_declarators_come_out_whole", {
    files = { ["lib.hpp"] = [[
#include <cstring>
struct Vec { double x = 3, y = 4; Vec () {} Vec (double a, double b) : x(a), y(b) {} };
inline int mode (int m = 0640 | 0004) { return m; }
inline const char* name (const char* s = (const char *) NULL) { return s ? s : "null"; }
inline double len (const Vec& v = Vec()) { return v.x + v.y; }
inline double byvalue (Vec v = Vec(1, 2)) { return v.x * v.y; }
inline bool truth (bool const& b = true) { return b; }
inline int count (char const* s) { return (int) strlen(s); }
inline int size (char text[]) { return (int) strlen(text); }
class W {
public:
  W () {}
  enum Speed { SLOW = 1, FAST = 2 };
  static const int Size = 3;
  int go (Speed s = FAST) { return s; }
  int scaled (int k = Size * 2) { return k; }
  float data[Size];
};
]] },
    pkg = '$include "lib.hpp"\n',
    lua = [[assert(mode() == 420 and mode(1) == 1)
assert(name() == "null" and name("x") == "x")
assert(len() == 7 and len(Vec:new(1, 1)) == 2 and byvalue() == 2)
assert(truth() == true and truth(false) == false)
assert(count("abc") == 3 and size("ab") == 2)
local w = W:new(); assert(w:go() == 2 and w:go(W.SLOW) == 1 and w:scaled() == 6)
w.data[3] = 1.5; assert(w.data[3] == 1.5)]],
  }),
  -- 4. a namespace typedef shadows the outer one of its name
  case("namespace_typedef_shadows_the_outer_one", {
    files = { ["lib.hpp"] = "#include <cstring>\ntypedef int Bad;\n" ..
                            "namespace ex { typedef const char* Bad; inline int f (Bad b) { return (int) strlen(b); } }\n" },
    pkg = '$include "lib.hpp"\n',
    lua = 'assert(ex.f("abcd") == 4)',
  }),
  -- 5. directives inside comments are comments
  case("renaming_inside_a_comment_is_a_comment", {
    files = { ["lib.hpp"] = "inline int x_f () { return 1; }\n" },
    pkg = '$#include "lib.hpp"\n// $renaming nothing here\n/*\n$renaming ^x_ @\n*/\nint x_f ();\n',
    lua = "assert(x_f() == 1)",
  }),
  -- 6. a missing ";" and a missing default are the package's errors
  case("missing_semicolon_is_reported", {
    pkg = "int f (int a)\nint g ();\n",
    fails = "pkg.pkg:1: error: unexpected 'int' after the parameter list of 'f' (a missing ';', or a macro to $ignore?)\n" ..
            "    int f (int a)\n",
  }),
  case("missing_semicolon_between_variables_is_reported", {
    pkg = "struct P {\n int x\n int y;\n};\n",
    fails = "pkg.pkg:2: error: unknown word 'int' in the declaration 'int x int y' (a missing ';', or a macro to $ignore?)\n" ..
            "    int x\n",
  }),
  case("missing_default_value_is_reported", {
    pkg = "int f (int a = );\n",
    fails = "pkg.pkg:1: error: missing default value after 'int a ='\n    int f (int a = );\n",
  }),
  -- 7. pointer typedefs are bound; an error always ends the run with status 1
  case("pointer_typedef_is_bound", {
    files = { ["lib.hpp"] = "struct Foo { int v = 7; };\ntypedef Foo* FooPtr;\n" ..
                            "inline FooPtr make () { static Foo f; return &f; }\ninline int get (FooPtr p) { return p->v; }\n" },
    pkg = '$include "lib.hpp"\n',
    lua = "assert(get(make()) == 7)",
  }),
  -- 8. the usual C form of an opaque handle declares the type
  case("typedef_struct_declares_an_opaque_type", {
    files = { ["lib.h"] = "typedef struct sqlite3 sqlite3;\nsqlite3* db_open (void);\nint db_id (sqlite3* db);\n" },
    pkg = '$#include "lib.h"\n$struct sqlite3 { int id; };\n$static struct sqlite3 the_db = { 9 };\n' ..
          '$sqlite3* db_open (void) { return &the_db; }\n$int db_id (sqlite3* db) { return db->id; }\n' ..
          'typedef struct sqlite3 sqlite3;\nsqlite3* db_open ();\nint db_id (sqlite3* db);\n',
    c = true,
    lua = "assert(db_id(db_open()) == 9)",
  }),
  -- 9. function pointers are the package's errors (callbacks come later)
  case("function_pointer_parameter_is_reported", {
    pkg = "int with_cb (int (*cb)(void*, int));\n",
    fails = "pkg.pkg:1: error: function pointer 'int (*cb)(void*, int)' is not supported " ..
            "(callbacks are not bound yet)\n    int with_cb (int (*cb)(void* , int));\n",
  }),
  case("function_pointer_typedef_with_a_default_is_reported", {
    pkg = "typedef void (*destructor_type)(void*);\nint bind_text (const char* s, destructor_type d = 0);\n",
    fails = "pkg.pkg:2: error: 'destructor_type d' has the type 'destructor_type', a function pointer type " ..
            "(callbacks are not bound yet), which is not supported\n" ..
            "    int bind_text (const char*  s, destructor_type d = 0);\n",
  }),
  -- 10. several names in one declaration
  case("several_names_in_one_declaration", {
    files = { ["lib.hpp"] = "struct Body { Body () {} float x, y; float m_mass = 2, m_invMass = 0.5f; };\n" },
    pkg = '$include "lib.hpp"\n',
    lua = "local b = Body:new(); b.x = 1; b.y = 2\nassert(b.x + b.y == 3 and b.m_mass == 2 and b.m_invMass == 0.5)",
  }),
  -- 12. nothing to register still compiles cleanly, as C and as C++
  case("empty_package_compiles_without_warnings", { pkg = "\n", c = true }),
  case("c_package_compiles_without_warnings", {
    files = { ["lib.h"] = "static int twice (int x) { return 2 * x; }\n#define TEN 10\n" },
    pkg = '$#include "lib.h"\nint twice (int x);\n#define TEN\n',
    c = true,
    lua = "assert(twice(TEN) == 20)",
  }),

  -- Modern C++ as real headers hold it, bound whole.
  case("modern_cxx_header_binds_what_it_can", {
    files = { ["modern.hpp"] = [=[
#pragma once
#include <cstdint>
#include <cstddef>
#if defined(_WIN32) || defined(__CYGWIN__)
#  define MODERN_API __declspec(dllexport)
#else
#  define MODERN_API
#endif
#define MODERN_HOT(level) __attribute__((hot))
namespace modern {
using Real = double;
enum class Color : std::uint8_t { Red = 1, Green, Blue };
enum Level : int { LOW = 1, HIGH = 9 };
class Fwd;
enum class Later : int;
static_assert(sizeof(int) >= 4, "int has 32 bits");
template <typename T> inline T twice (T x) { return x + x; }
class MODERN_API Shape {
public:
  virtual ~Shape () = default;
  virtual Real area () const noexcept = 0;
  [[nodiscard]] virtual const char* name () const { return "shape"; }
};
class MODERN_API Square final : public Shape {
  Real side_ = 1.0;
public:
  Square () = default;
  explicit Square (Real side) noexcept(true) : side_{side} { if (side_ < 0) { side_ = -side_; } }
  Square (const Square&) = delete;
  Real area () const noexcept override { return side_ * side_; }
  const char* name () const override final { return "square"; }
  constexpr static int corners () { return 4; }
  std::int64_t big (std::uint32_t a, std::size_t b) const { return (std::int64_t) a * (std::int64_t) b; }
  MODERN_HOT(3) Real hot () const { return 1; }
  Color color = Color::Green;
  Level level{HIGH};
  friend class Fwd;
  friend bool operator== (const Square& a, const Square& b) { return a.side_ == b.side_; }
protected:
  int hidden = 0;
};
inline Color next (Color c) { return c == Color::Red ? Color::Green : Color::Blue; }
}
extern "C" {
inline int c_add (int a, int b) { return a + b; }
}
]=] },
    pkg = '$ignore MODERN_HOT()\n$include "modern.hpp"\n',
    warns = "In file included from pkg.pkg:2:\n" ..
            "modern.hpp:9: warning: function-like macro 'MODERN_HOT' is not bound\n" ..
            "In file included from pkg.pkg:2:\n" ..
            "modern.hpp:17: warning: template 'twice' is not bound (templates are skipped)\n",
    lua = [[local s = modern.Square:new(3)
assert(s:area() == 9 and s:name() == "square" and modern.Square:corners() == 4 and s:hot() == 1)
assert(s:big(4000000000, 4) == 16000000000)
assert(modern.Shape.new == nil, "abstract: no constructor")
assert(modern.Color.Red == 1 and modern.Color.Blue == 3 and modern.HIGH == 9)
assert(s.color == modern.Color.Green and s.level == modern.HIGH)
s.color = modern.Color.Blue; assert(s.color == 3)
assert(modern.next(modern.Color.Red) == modern.Color.Green)
assert(s.hidden == nil and s.side_ == nil and c_add(2, 3) == 5 and modern.twice == nil)]],
  }),
  case("exported_functions_of_a_c_header_with_its_macros", {
    files = { ["api.h"] = [[
#ifndef API_H
#define API_H
#ifdef __cplusplus
extern "C" {
#endif
#define API_EXPORT __attribute__((unused))
#define API_VERSION 3
#if API_VERSION >= 3 && !defined(API_OLD)
API_EXPORT static inline int api_new (int x) { return x + 100; }
#else
API_EXPORT static inline int api_old (int x) { return x; }
#endif
#ifdef __cplusplus
}
#endif
#endif
]] },
    pkg = '$include "api.h"\n',
    c = true,
    -- API_EXPORT stands for attributes only: an export macro, ignored where it is used
    lua = "assert(api_new(1) == 101 and api_old == nil and API_VERSION == 3)",
  }),
  -- in a header bound whole, what is not supported is skipped with a warning
  -- naming it; in the package it is an error
  case("unsupported_declarations_of_a_header_are_skipped", {
    files = { ["h.hpp"] = "struct K {\n  K () {}\n  K (K&&) {}\n  operator bool () const { return true; }\n" ..
                          "  void each (void (*f)(int)) { f(1); }\n  int keep () { return 1; }\n};\n" ..
                          "inline int sum (int n, ...) { return n; }\n" },
    pkg = '$include "h.hpp"\n',
    warns = "In file included from pkg.pkg:1:\nh.hpp:3: warning: rvalue reference 'K&&' is not supported\n" ..
            "In file included from pkg.pkg:1:\nh.hpp:4: warning: conversion operator 'operator bool' is not supported\n" ..
            "In file included from pkg.pkg:1:\nh.hpp:5: warning: function pointer 'void (*f)(int)' is not supported " ..
            "(callbacks are not bound yet)\n" ..
            "In file included from pkg.pkg:1:\nh.hpp:8: warning: variadic parameter list (...) is not supported\n",
    lua = "assert(K:new():keep() == 1 and sum == nil)",
  }),
  -- A C library's header as installed: its configuration header (found beside
  -- it, read once), declaration macros expanded as the compiler expands them,
  -- struct and enum tags, and what has no binding skipped with a warning.
  case("c_library_header_with_its_macros_and_configuration_header", {
    files = {
      ["libconf.h"] = [[
#pragma once
#define LIB_EXTERN static inline
#define LIB_API(type) LIB_EXTERN type
#define OF(args) args
#  define LIB_LIMIT 8
typedef unsigned char byte;
typedef char text_t;
]],
      ["lib.h"] = [[
#ifndef LIB_H
#define LIB_H
#include "libconf.h"
#include "libconf.h"
#ifdef LIB_WINDOWS
#include "windows_only.h"
#endif
#include <stdarg.h>
#include <string.h>
struct point { int x, y; };
enum mode { MODE_A = 1,
#define MODE_A MODE_A
  MODE_B = 2 };
typedef struct { int w; } size, *sizeptr;
struct handle;
typedef struct handle* handle_t;
struct handle { int id; };
static struct handle the_handle = { 7 };
static const char lib_name[] = "lib";
#define LIB_VERSION "1.0"
#define LIB_DEFAULT_NAME lib_default()
#define LIB_NO_CALLBACK ((void (*)(void*)) 0)
LIB_API(int) lib_add OF((int a, int b)) { return a + b; }
static inline int (lib_sum) (struct point p) { return p.x + p.y; }
static inline int lib_mode (enum mode m) { return m == MODE_B ? LIB_LIMIT : 0; }
static inline handle_t lib_open (void) { return &the_handle; }
static inline int lib_id (const struct handle* h) { return h->id; }
static inline int lib_area (sizeptr s) { return s->w * s->w; }
static inline int lib_first (const char* s, const char** rest) { *rest = s + 1; return s[0]; }
static inline int lib_len (const text_t* s) { return (int) strlen(s); }
static inline int lib_vprint (const char* f, va_list ap) { (void) f; (void) ap; return 0; }
static inline void (*lib_hook (int k)) (void) { (void) k; return 0; }
static inline int lib_table (char*** t) { (void) t; return 0; }
#endif
]] },
    pkg = '$include "lib.h"\n',
    c = true,
    warns = "In file included from lib.h:3:\nIn file included from pkg.pkg:1:\n" ..
            "libconf.h:3: warning: function-like macro 'LIB_API' is not bound\n" ..
            "In file included from lib.h:3:\nIn file included from pkg.pkg:1:\n" ..
            "libconf.h:4: warning: function-like macro 'OF' is not bound\n" ..
            "In file included from pkg.pkg:1:\nlib.h:20: warning: macro 'LIB_VERSION' is not bound: only numeric constants are\n" ..
            "In file included from pkg.pkg:1:\nlib.h:21: warning: macro 'LIB_DEFAULT_NAME' is not bound: only numeric constants are\n" ..
            "In file included from pkg.pkg:1:\nlib.h:22: warning: macro 'LIB_NO_CALLBACK' is not bound: only numeric constants are\n" ..
            "In file included from pkg.pkg:1:\nlib.h:31: warning: variadic argument list 'va_list' is not supported\n" ..
            "In file included from pkg.pkg:1:\nlib.h:32: warning: function pointer 'lib_hook' is not supported " ..
            "(callbacks are not bound yet)\n" ..
            "In file included from pkg.pkg:1:\nlib.h:33: warning: parameter 'char* ** t' of 'lib_table' is a pointer to " ..
            "a pointer to a basic value, which is not supported\n" ..
            "In file included from pkg.pkg:1:\nlib.h:18: warning: Mapping variable to global may degrade performance\n",
    lua = [[assert(lib_add(2, 3) == 5 and LIB_LIMIT == 8)
local p = point:new(); p.x, p.y = 1, 2; assert(lib_sum(p) == 3)
assert(lib_mode(MODE_B) == 8 and MODE_A == 1)
assert(lib_id(lib_open()) == 7 and lib_name == "lib")
local s = size:new(); s.w = 3; assert(lib_area(s) == 9)
local c, rest = lib_first("abc", nil); assert(c == 97 and rest == "bc")
assert(lib_len("four") == 4)
assert(lib_vprint == nil and lib_hook == nil and lib_table == nil and LIB_VERSION == nil)]],
  }),
  case("c_header_aliases_tags_and_system_macros", {
    files = { ["libdecls.h"] = "#define LIB_UNKNOWN_DECLS\n", ["lib.h"] = [[
#ifndef LIB2_H
#define LIB2_H
#include <stdlib.h>
#include <libdecls.h>
#define LIB_NIL NULL
#define __LIB_RESERVED
#define LIB_ATTR(x)
#define LIB_PURE LIB_ATTR((pure))
#ifdef LIB_NEVER
#define LIB_HIDDEN_LIMIT 3
#endif
LIB_UNKNOWN_DECLS
typedef void FILEISH;
typedef struct node { int v; struct peer* other; } *node_ptr;
struct peer { int w; };
typedef enum level_tag { LOW = 1, HIGH = 5 } level_t;
static struct node the_node = { 4, 0 };
static struct peer the_peer = { 6 };
static inline FILEISH* lib_handle (void) { return &the_node; }
static inline int lib_value (const node_ptr n) { return n->v + (n->other ? n->other->w : 0); }
static inline node_ptr lib_node (FILEISH* h) { the_node.other = &the_peer; return (node_ptr) h; }
static inline int lib_level (enum level_tag l) { return l; }
__BEGIN_DECLS
static inline int lib_twice (int x) { return 2 * x; }
__END_DECLS
#endif
]] },
    pkg = '$include "lib.h"\n',
    c = true,
    warns = "In file included from pkg.pkg:1:\nlib.h:5: warning: macro 'LIB_NIL' is not bound: only numeric constants are\n" ..
            "In file included from pkg.pkg:1:\nlib.h:7: warning: function-like macro 'LIB_ATTR' is not bound\n" ..
            "In file included from pkg.pkg:1:\nlib.h:12: warning: unknown word 'LIB_UNKNOWN_DECLS' is skipped " ..
            "(a macro to $ignore?)\n" ..
            "In file included from pkg.pkg:1:\nlib.h:17: warning: Mapping variable to global may degrade performance\n",
    lua = [[local h = lib_handle()
assert(type(h) == "userdata" and lib_value(lib_node(h)) == 10)
assert(lib_level(HIGH) == 5 and LIB_PURE == nil and LIB_HIDDEN_LIMIT == nil and __LIB_RESERVED == nil)
assert(lib_twice(4) == 8)
local n = node(); n.v = 2; assert(lib_value(n) == 2)]],
  }),
  case("anonymous_union_members_are_members_of_their_class", {
    files = { ["lib.hpp"] = "struct Node;\ntypedef void node_fn (Node* n);\n" ..
                            "struct Node {\n  int kind = 0;\n  union {\n    int parent;\n    int next;\n  };\n" ..
                            "  struct { float u, v; };\n  int get () const { return kind; }\n  node_fn* hook = 0;\n};\n" },
    pkg = '$include "lib.hpp"\n',
    warns = "In file included from pkg.pkg:1:\nlib.hpp:11: warning: 'node_fn* hook' has the type 'node_fn', " ..
            "a function pointer type (callbacks are not bound yet), which is not supported\n",
    -- a const method is no constant member: the implicit constructor stays
    lua = "local n = Node:new(); n.parent = 4; assert(n.next == 4 and n.kind == 0 and n:get() == 0)\n" ..
          "n.u = 0.5; n.v = 2; assert(n.u + n.v == 2.5)",
  }),
  -- A C++ library of several headers, each opening its namespace again: types,
  -- aliases and nested classes named through the class in scope, bases from
  -- other namespaces, and template types skipped with a warning.
  case("cxx_library_headers_reopening_their_namespace", {
    files = {
      ["config.h"] = [[
#pragma once
#include <string>
#include <vector>
#include <stdexcept>
#include <cstdio>
#define LIB_SNPRINTF std::snprintf
#define LIB_DELETE = delete
namespace lib {
template <typename T> using Alloc = std::allocator<T>;
using String = std::basic_string<char, std::char_traits<char>, Alloc<char>>;
typedef unsigned int UInt;
}
]],
      ["reader.h"] = [[
#pragma once
#include "config.h"
namespace lib {
class Reader {
public:
  class Factory {
  public:
    virtual ~Factory () {}
    virtual int version () const { return 2; }
  };
  Reader () {}
  UInt count (const String& text) const { return (UInt) text.size(); }
  bool parse (const char* text, String* errs) { if (errs) *errs = "bad: " + String(text); return false; }
  std::vector<String> lines () const { return {}; }
  UInt sum (std::vector<int> v) const { return (UInt) v.size(); }
};
class Builder : public Reader::Factory {
public:
  Builder () {}
  int version () const override { return 3; }
  Reader::Factory* self () { return this; }
};
class Error : public std::runtime_error {
public:
  Error (const char* what) : std::runtime_error(what) {}
};
}
]],
      ["lib.h"] = '#pragma once\n#include "config.h"\n#include "reader.h"\n' },
    pkg = '$include "lib.h"\n',
    warns = "In file included from lib.h:2:\nIn file included from pkg.pkg:1:\n" ..
            "config.h:6: warning: macro 'LIB_SNPRINTF' is not bound: only numeric constants are\n" ..
            "In file included from lib.h:2:\nIn file included from pkg.pkg:1:\n" ..
            "config.h:7: warning: macro 'LIB_DELETE' is not bound: only numeric constants are\n" ..
            "In file included from lib.h:2:\nIn file included from pkg.pkg:1:\n" ..
            "config.h:9: warning: template 'Alloc' is not bound (templates are skipped)\n" ..
            "In file included from lib.h:3:\nIn file included from pkg.pkg:1:\n" ..
            "reader.h:14: warning: the template type of 'std::vector<String> lines () const' is not supported " ..
            "(templates are not bound)\n" ..
            "In file included from lib.h:3:\nIn file included from pkg.pkg:1:\n" ..
            "reader.h:15: warning: the template type of 'std::vector<int> v' is not supported " ..
            "(templates are not bound)\n",
    lua = [[local r = lib.Reader()
assert(r:count("abc") == 3)
local ok, errs = r:parse("x", "")
assert(ok == false and errs == "bad: x")
local b = lib.Builder()
assert(b:version() == 3 and b:self():version() == 3 and ombix.type(b:self()) == "lib::Builder")
assert(lib.Error("boom") and r.lines == nil and r.sum == nil)]],
  }),
  -- headers that include each other through "../", guarded: each is read once
  case("guarded_headers_including_each_other_are_read_once", {
    files = {
      ["lib/all.hpp"] = '#pragma once\n#include "./core/a.hpp"\n#include "core/../util/b.hpp"\n',
      ["lib/core/a.hpp"] = "// a\n/* guarded */\n#ifndef A_HPP\n#define A_HPP\n#include \"../util/b.hpp\"\n" ..
                           "struct A { int v = 1; };\n#endif\n",
      ["lib/util/b.hpp"] = "#ifndef B_HPP\n#define B_HPP\n#include \"../core/a.hpp\"\n" ..
                           "template <typename T> struct W { T v; W (T a); };\n" ..
                           "template <typename T> W<T>::W (T a) : v{a} { v = a; }\n" ..
                           "struct B { int v; B () : v{2} {} };\n#endif\n" },
    pkg = '$include "lib/all.hpp"\n',
    warns = "In file included from lib/core/a.hpp:5:\nIn file included from lib/all.hpp:2:\n" ..
            "In file included from pkg.pkg:1:\n" ..
            "lib/util/b.hpp:4: warning: template 'W' is not bound (templates are skipped)\n" ..
            "In file included from lib/core/a.hpp:5:\nIn file included from lib/all.hpp:2:\n" ..
            "In file included from pkg.pkg:1:\n" ..
            "lib/util/b.hpp:5: warning: template 'W::W' is not bound (templates are skipped)\n",
    lua = "assert(A().v == 1 and B().v == 2)",
  }),
  -- namespace a::b { } opens a, whose types the block before declared
  case("nested_namespace_definition_shares_the_outer_namespace", {
    files = { ["lib.hpp"] = "namespace a { typedef int Count; enum Mode { OFF, ON }; }\n" ..
                            "namespace a::b { inline Count twice (Count n, Mode m) { return m == ON ? 2 * n : n; } }\n" ..
                            "namespace a { inline Count one () { return 1; } }\n" },
    pkg = '$include "lib.hpp"\n',
    lua = "assert(a.b.twice(4, a.ON) == 8 and a.b.twice(4, a.OFF) == 4 and a.one() == 1)\n" ..
          "assert(not pcall(a.b.twice, 'x', a.ON))",
  }),
  case("scoped_enumerator_as_a_default_argument", {
    files = { ["lib.hpp"] = "namespace u { enum class Unit { Metre = 1, Foot = 3 };\n" ..
                            "inline int size (int n, Unit v = Unit::Foot) { return n * static_cast<int>(v); } }\n" },
    pkg = '$include "lib.hpp"\n',
    lua = "assert(u.size(2) == 6 and u.size(2, u.Unit.Metre) == 2)",
  }),
  case("friend_operators_defined_in_their_class_are_bound", {
    files = { ["lib.hpp"] = [[
#include <ostream>
namespace m {
class V {
public:
  V (double a = 0) : x(a) {}
  double x;
  friend V operator* (double k, const V& v) { return V(k * v.x); }
  friend bool operator== (const V& a, const V& b) { return a.x == b.x; }
  friend std::ostream& operator<< (std::ostream& os, const V& v) { return os << "V(" << v.x << ")"; }
  friend class W;
};
}
]] },
    pkg = '$include "lib.hpp"\n',
    lua = [[local a = m.V(2)
assert((3 * a).x == 6 and a == m.V(2) and a ~= m.V(3))
assert(tostring(a) == "V(2)")]],
  }),
  -- 10. std::string is C++ only: compiled as C, the binding stops at once
  -- with an error that says so; arrays of it are no parameters
  case("std_string_binding_compiled_as_c_says_it_needs_cplusplus", {
    files = { ["lib.hpp"] = "#include <string>\ninline std::string twice (const std::string& s) { return s + s; }\n" },
    pkg = '$#include "lib.hpp"\nstd::string twice (const std::string& s);\n',
    cfails = "#error \"this binding uses std::string: compile it as C++\"",
    lua = 'assert(twice("a\\0") == "a\\0a\\0")',
  }),
  case("std_string_array_parameter_is_an_error", {
    pkg = "void f (std::string s[2]);\n",
    fails = "pkg.pkg:1: error: invalid parameter: arrays of std::string are not supported\n    void f (std::string s[2]);\n",
  }),
  case("unknown_macro_in_a_package_is_an_error", {
    pkg = "struct LIB_API Thing { };\n",
    fails = "pkg.pkg:1: error: unknown word 'LIB_API' before the class name 'Thing' (a macro to $ignore?)\n" ..
            "    struct LIB_API Thing { };\n",
  }),
  case("error_in_an_included_header_names_the_header", {
    files = { ["h.pkg"] = "struct A {\n  int f () cnst;\n};\n" },
    pkg = "// the package\n$pfile \"h.pkg\"\n",
    fails = "In file included from pkg.pkg:2:\nh.pkg:2: error: invalid 'const' specification\n    int f () cnst;\n",
  }),
}

-- 11. a plain header without marks: a warning that nothing was found
table.insert(cases, { "header_without_marks_warns", function ()
  local dir = T.scratch()
  T.writeall(dir .. "/plain.h", "int f (int x);\n")
  local _, err, status = T.run({ "-o", "out.c", "plain.h" }, nil, dir)
  assert(status == 0)
  T.eq(err, "plain.h:1: warning: nothing to bind in 'plain.h': it has no ombix marks " ..
            "(bind it whole with $include from a package)\n")
end })

-- issue 12 item 4: includes are found beside the including file first
table.insert(cases, { "includes_are_found_beside_the_including_file", function ()
  local dir = T.scratch()
  os.execute("mkdir -p " .. dir .. "/src/sub " .. dir .. "/build")
  T.writeall(dir .. "/src/main.pkg", '$pfile "sub/a.pkg"\n')
  T.writeall(dir .. "/src/sub/a.pkg", '$pfile "b.pkg"\n$lfile "code.lua"\n$cfile "lib.h"\n')
  T.writeall(dir .. "/src/sub/b.pkg", "$// from b\n")
  T.writeall(dir .. "/src/sub/code.lua", "x = 1\n")
  T.writeall(dir .. "/src/sub/lib.h", "int g (); // ombix_export\n")
  -- a file of the working directory is found when none is beside the including file
  T.writeall(dir .. "/build/extra.pkg", "$// from the working directory\n")
  T.writeall(dir .. "/src/sub/b.pkg", '$// from b\n$pfile "extra.pkg"\n')
  local out, err, status = T.run({ "../src/main.pkg" }, nil, dir .. "/build")
  assert(status == 0 and err == "", err)
  assert(T.has(out, "// from b\n") and T.has(out, "// from the working directory\n"), out)
  assert(T.has(out, '#include "lib.h"\n') and T.has(out, "ombix_function(ombix_S,\"g\","), out)
  assert(T.has(out, "begin embedded lua code"), out)
end })

T.cases(cases)
