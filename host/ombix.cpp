// ombix: turns the command line into the global table `flags` and runs the
// generator scripts through the tool's own package open function.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "allocator.h"
#include "files.h"
#include "ombix.h"

OMBIX_API int ombix_ombix_open (lua_State* ombix_S);

static const char version_string[] = "ombix 5.0a";

static void help ()
{
  std::fputs("\n"
             "usage: ombix [options] input_file\n"
             "\n"
             "Command line options are:\n"
             "  -v       : print version information.\n"
             "  -o  file : set output file; default is stdout.\n"
             "  -H  file : create include file.\n"
             "  -n  name : set package name; default is input file root name.\n"
             "  -p       : parse only.\n"
             "  -P       : parse and print structure information (for debug).\n"
             "  -h       : print this message.\n"
             "Should the input file be omitted, stdin is assumed;\n"
             "in that case, the package name must be explicitly set.\n"
             "\n",
             stderr);
}

static void version ()
{
  std::fprintf(stderr, "%s (written by the ombix developers)\n", version_string);
}

// Stores t[key] = value for the table at index t; a missing value leaves the key unset.
static void setfield (lua_State* L, int t, const char* key, const char* value)
{
  lua_pushstring(L, key);
  if (value)
    lua_pushstring(L, value);
  else
    lua_pushnil(L);
  lua_settable(L, t);
}

static void error (lua_State* L, const char* option)
{
  std::fprintf(stderr, "ombix: unknown option '%s'\n", option);
  help();
  lua_close(L);
  std::exit(1);
}

int main (int argc, char* argv[])
{
  SlabAllocator allocator;
  lua_State* L = ombix_compat_newstate(SlabAllocator::alloc, &allocator);
  // A run's heap is mostly its entity tree, which only grows, and short-lived
  // text. The default collector lets the heap reach twice what survived the last
  // cycle and then follows it slowly, so a large package held more than twice its
  // tree; starting at one and a half times and finishing each cycle quickly holds
  // a third less for a few percent more collector work.
  lua_gc(L, LUA_GCSETPAUSE, 150);
  lua_gc(L, LUA_GCSETSTEPMUL, 1000);
  luaopen_base(L);
  luaopen_io(L);
  luaopen_string(L);
  luaopen_table(L);
  luaopen_math(L);
  luaopen_debug(L);
  ombix_openfiles(L);

  lua_pushstring(L, version_string);
  lua_setglobal(L, "OMBIX_VERSION");

  if (argc == 1) {
    help();
    lua_close(L);
    return 0;
  }

  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setglobal(L, "flags");
  int t = lua_gettop(L);
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (a[0] != '-') {
      setfield(L, t, "f", a);
      break;
    }
    // the long spellings users try first; every other "--" word stays unknown
    if (std::strcmp(a, "--version") == 0)
      a = "-v";
    else if (std::strcmp(a, "--help") == 0)
      a = "-h";
    switch (a[1]) {
      case 'v': version(); lua_close(L); return 0;
      case 'h': help(); lua_close(L); return 0;
      case 'o': setfield(L, t, "o", argv[++i]); break;
      case 'H': setfield(L, t, "H", argv[++i]); break;
      case 'n': setfield(L, t, "n", argv[++i]); break;
      case 'p': setfield(L, t, "p", ""); break;
      case 'P': setfield(L, t, "P", ""); break;
      default: error(L, a);
    }
  }
  lua_settop(L, 0);

  ombix_ombix_open(L);
  lua_close(L);
  return 0;
}
