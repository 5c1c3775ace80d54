// libFuzzer target for the generator: package text in, the embedded script set
// (the one the ombix program runs), every file in memory.
//
// The input is the package "fuzz.pkg", optionally followed by more files, each
// introduced by a line "%%file NAME" (so that $pfile, $cfile, $include and $lfile
// find something); an input that begins with such a line names the package file
// itself. The scripts see a file system that holds only these files: io.open,
// io.lines, os.rename, os.remove, the standard streams and the host's file
// questions (filetarget, fileid, absolutepath) work on memory, and what cannot be
// done there (processes, dofile, locale, the environment) is gone. A package that
// names "/etc/passwd" reads nothing, and -o writes nothing.
//
// A run is a finding (abort) when the generator reports an internal error (a call
// of its reporter ombix_error with a message that is no user error), when an
// error escapes its main chunk, or when its result contradicts its report: a
// failed run must exit with 1, say "error:" and leave no output file; a clean run
// must write its binding file and leave no temporary file behind. Lua's own
// coverage comes from a line hook that feeds libFuzzer's extra counters, so the
// fuzzer is guided by the script lines and line-to-line edges an input reaches.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "ombix.h"

OMBIX_API int ombix_ombix_open (lua_State* ombix_S);

namespace {

// ------------------------------------------------------------ coverage

constexpr size_t ncounters = 1 << 16;
__attribute__((used, section("__libfuzzer_extra_counters")))
uint8_t counters[ncounters];

uint32_t previous;

void linehook (lua_State* L, lua_Debug* ar)
{
  if (!lua_getinfo(L, "S", ar))
    return;
  // all modules share one chunk name: the line a function starts at tells them apart
  uint32_t here = static_cast<uint32_t>(ar->linedefined) * 2654435761u ^
                  static_cast<uint32_t>(ar->currentline);
  uint32_t edge = (here ^ (previous >> 1)) * 2246822519u;
  previous = here;
  uint8_t& c = counters[(edge >> 16) % ncounters];
  if (c != 255)
    ++c;
}

// ------------------------------------------------------------ memory files

using Content = std::shared_ptr<std::string>;

struct Run {
  std::map<std::string, Content> files;
  std::string internal;      // the message of an internal error, if one was reported
  Content out = std::make_shared<std::string>();   // standard output
  Content err = std::make_shared<std::string>();   // standard error
  int exitstatus = -1;       // what os.exit was given; -1: not called
  bool escaped = false;      // an error left the main chunk
  std::string escapedmsg;
  int tmpcount = 0;
};

Run* run;

const char* const filemeta = "ombix_fuzz_file";

// A handle shares the content of its file, as an open file shares its inode:
// renaming or removing the name leaves the handle working.
struct Handle {
  Content data;           // null once closed
  size_t pos = 0;
  bool writable = false;
  bool standard = false;
};

Handle* tohandle (lua_State* L, int i)
{
  Handle* h = static_cast<Handle*>(luaL_checkudata(L, i, filemeta));
  if (!h->data)
    luaL_error(L, "attempt to use a closed file");
  return h;
}

Handle* newhandle (lua_State* L, Content data, bool writable)
{
  Handle* h = new (lua_newuserdata(L, sizeof(Handle))) Handle;
  h->data = std::move(data);
  h->writable = writable;
  luaL_getmetatable(L, filemeta);
  lua_setmetatable(L, -2);
  return h;
}

int failure (lua_State* L, const std::string& path, const char* what)
{
  lua_pushnil(L);
  lua_pushstring(L, (path + ": " + what).c_str());
  lua_pushnumber(L, 2);
  return 3;
}

int io_open (lua_State* L)
{
  std::string path = luaL_checkstring(L, 1);
  std::string mode = luaL_optstring(L, 2, "r");
  if (mode.empty() || std::strchr("rwa", mode[0]) == nullptr)
    return luaL_error(L, "invalid mode '%s'", mode.c_str());
  auto f = run->files.find(path);
  if (mode[0] == 'r' && f == run->files.end())
    return failure(L, path, "No such file or directory");
  bool writable = mode[0] != 'r' || mode.find('+') != std::string::npos;
  Content& entry = run->files[path];
  if (!entry || mode[0] == 'w')
    entry = std::make_shared<std::string>();
  Handle* h = newhandle(L, entry, writable);
  h->pos = mode[0] == 'a' ? entry->size() : 0;
  return 1;
}

// read with the formats of Lua's io library: "*a", "*l", "*n" and a count;
// pushes one value, nil at the end of the file (and then returns 0)
int readone (lua_State* L, Handle* h, int arg)
{
  const std::string& d = *h->data;
  size_t pos = std::min(h->pos, d.size());
  if (lua_type(L, arg) == LUA_TNUMBER) {
    size_t n = static_cast<size_t>(lua_tonumber(L, arg));
    if (pos >= d.size() && n > 0) {
      lua_pushnil(L);
      return 0;
    }
    size_t take = std::min(n, d.size() - pos);
    lua_pushlstring(L, d.data() + pos, take);
    h->pos = pos + take;
    return 1;
  }
  const char* fmt = luaL_optstring(L, arg, "*l");
  if (fmt[0] == '*')
    ++fmt;
  switch (fmt[0]) {
    case 'a':
      lua_pushlstring(L, d.data() + pos, d.size() - pos);
      h->pos = d.size();
      return 1;
    case 'l': {
      if (pos >= d.size()) {
        lua_pushnil(L);
        return 0;
      }
      size_t e = d.find('\n', pos);
      size_t stop = e == std::string::npos ? d.size() : e;
      lua_pushlstring(L, d.data() + pos, stop - pos);
      h->pos = e == std::string::npos ? d.size() : e + 1;
      return 1;
    }
    case 'n': {
      std::string rest = d.substr(pos);
      char* end = nullptr;
      double v = std::strtod(rest.c_str(), &end);
      if (end == rest.c_str()) {
        lua_pushnil(L);
        return 0;
      }
      h->pos = pos + static_cast<size_t>(end - rest.c_str());
      lua_pushnumber(L, v);
      return 1;
    }
    default:
      return luaL_argerror(L, arg, "invalid format");
  }
}

int readfrom (lua_State* L, Handle* h, int first)
{
  int n = lua_gettop(L) - first + 1;
  if (n <= 0) {
    readone(L, h, first);
    return 1;
  }
  for (int i = 0; i < n; ++i)
    if (!readone(L, h, first + i))
      return i + 1;
  return n;
}

// Appends the arguments from first on; leaves the stack below first as it was.
int writeto (lua_State* L, Handle* h, int first)
{
  if (!h->writable)
    return failure(L, "file", "Bad file descriptor");
  for (int i = first; i <= lua_gettop(L); ++i) {
    size_t len;
    const char* s = luaL_checklstring(L, i, &len);
    std::string& d = *h->data;
    if (h->pos > d.size())
      d.resize(h->pos);
    d.replace(h->pos, std::min(len, d.size() - h->pos), s, len);
    h->pos += len;
  }
  lua_settop(L, first - 1);
  return 0;
}

int f_read (lua_State* L) { return readfrom(L, tohandle(L, 1), 2); }

int f_write (lua_State* L)
{
  int r = writeto(L, tohandle(L, 1), 2);
  return r ? r : 1;
}

int f_close (lua_State* L)
{
  Handle* h = tohandle(L, 1);
  if (h->standard)
    return failure(L, "standard file", "cannot close standard file");
  h->data.reset();
  lua_pushboolean(L, 1);
  return 1;
}

int f_flush (lua_State* L)
{
  tohandle(L, 1);
  lua_pushboolean(L, 1);
  return 1;
}

int f_seek (lua_State* L)
{
  Handle* h = tohandle(L, 1);
  std::string whence = luaL_optstring(L, 2, "cur");
  long offset = static_cast<long>(luaL_optnumber(L, 3, 0));
  long base = whence == "set" ? 0 : whence == "end" ? static_cast<long>(h->data->size())
                                                    : static_cast<long>(h->pos);
  if (base + offset < 0)
    return failure(L, "file", "Invalid argument");
  h->pos = static_cast<size_t>(base + offset);
  lua_pushnumber(L, static_cast<lua_Number>(h->pos));
  return 1;
}

int f_lines_step (lua_State* L)
{
  Handle* h = tohandle(L, lua_upvalueindex(1));
  lua_settop(L, 0);
  readone(L, h, 1);
  return 1;
}

int f_lines (lua_State* L)
{
  tohandle(L, 1);
  lua_settop(L, 1);
  lua_pushcclosure(L, f_lines_step, 1);
  return 1;
}

int f_gc (lua_State* L)
{
  static_cast<Handle*>(luaL_checkudata(L, 1, filemeta))->~Handle();
  return 0;
}

int f_tostring (lua_State* L)
{
  Handle* h = static_cast<Handle*>(luaL_checkudata(L, 1, filemeta));
  lua_pushstring(L, h->data ? "file (memory)" : "file (closed)");
  return 1;
}

// the current input and output of io.read, io.write, io.close
const char* const currentinput = "ombix_fuzz_input";
const char* const currentoutput = "ombix_fuzz_output";

Handle* current (lua_State* L, const char* which)
{
  lua_getfield(L, LUA_REGISTRYINDEX, which);
  Handle* h = tohandle(L, -1);
  lua_pop(L, 1);
  return h;
}

int io_read (lua_State* L) { return readfrom(L, current(L, currentinput), 1); }

int io_write (lua_State* L)
{
  if (int r = writeto(L, current(L, currentoutput), 1))
    return r;
  lua_getfield(L, LUA_REGISTRYINDEX, currentoutput);
  return 1;
}

int io_close (lua_State* L)
{
  if (lua_isnone(L, 1))
    lua_getfield(L, LUA_REGISTRYINDEX, currentoutput);
  return f_close(L);
}

int setcurrent (lua_State* L, const char* which, const char* mode)
{
  if (!lua_isnoneornil(L, 1)) {
    if (lua_type(L, 1) == LUA_TSTRING) {
      lua_pushcfunction(L, io_open);
      lua_pushvalue(L, 1);
      lua_pushstring(L, mode);
      lua_call(L, 2, 1);
      if (lua_isnil(L, -1))
        return luaL_error(L, "%s: cannot open", lua_tostring(L, 1));
    }
    else {
      tohandle(L, 1);
      lua_pushvalue(L, 1);
    }
    lua_setfield(L, LUA_REGISTRYINDEX, which);
  }
  lua_getfield(L, LUA_REGISTRYINDEX, which);
  return 1;
}

int io_input (lua_State* L) { return setcurrent(L, currentinput, "r"); }
int io_output (lua_State* L) { return setcurrent(L, currentoutput, "w"); }

int io_lines (lua_State* L)
{
  if (lua_isnoneornil(L, 1)) {
    lua_getfield(L, LUA_REGISTRYINDEX, currentinput);
    return f_lines(L);
  }
  lua_pushcfunction(L, io_open);
  lua_pushvalue(L, 1);
  lua_call(L, 1, 2);
  if (lua_isnil(L, -2))
    return luaL_error(L, "%s", lua_tostring(L, -1));
  lua_pop(L, 1);
  lua_replace(L, 1);
  lua_settop(L, 1);
  return f_lines(L);
}

int io_type (lua_State* L)
{
  luaL_checkany(L, 1);
  void* p = lua_touserdata(L, 1);
  lua_getfield(L, LUA_REGISTRYINDEX, filemeta);
  if (!p || !lua_getmetatable(L, 1) || !lua_rawequal(L, -1, -2))
    lua_pushnil(L);
  else
    lua_pushstring(L, static_cast<Handle*>(p)->data ? "file" : "closed file");
  return 1;
}

int io_tmpfile (lua_State* L)
{
  std::string name = "<tmpfile " + std::to_string(++run->tmpcount) + ">";
  lua_pushcfunction(L, io_open);
  lua_pushstring(L, name.c_str());
  lua_pushstring(L, "w");
  lua_call(L, 2, 1);
  return 1;
}

int os_rename (lua_State* L)
{
  std::string from = luaL_checkstring(L, 1), to = luaL_checkstring(L, 2);
  auto f = run->files.find(from);
  if (f == run->files.end())
    return failure(L, from, "No such file or directory");
  Content text = f->second;
  run->files.erase(f);
  run->files[to] = text;
  lua_pushboolean(L, 1);
  return 1;
}

int os_remove (lua_State* L)
{
  std::string path = luaL_checkstring(L, 1);
  if (!run->files.erase(path))
    return failure(L, path, "No such file or directory");
  lua_pushboolean(L, 1);
  return 1;
}

int os_tmpname (lua_State* L)
{
  lua_pushstring(L, ("/tmp/ombix-fuzz-" + std::to_string(++run->tmpcount)).c_str());
  return 1;
}

// The main chunk ends the process with the run's status: here it ends the chunk.
const char* const exitmark = "ombix_fuzz_exit";

int os_exit (lua_State* L)
{
  run->exitstatus = static_cast<int>(luaL_optnumber(L, 1, 0));
  lua_pushstring(L, exitmark);
  return lua_error(L);
}

// The host's file-system questions (host/files.cpp), answered by the memory:
// no links and no devices, every name is its own file.
int filetarget (lua_State* L)
{
  const char* name = luaL_checkstring(L, 1);
  lua_pushstring(L, name);
  lua_pushstring(L, run->files.count(name) ? "file" : "none");
  return 2;
}

int fileid (lua_State* L)
{
  lua_pushfstring(L, "memory:%s", luaL_checkstring(L, 1));
  return 1;
}

int absolutepath (lua_State* L)
{
  const char* name = luaL_checkstring(L, 1);
  lua_pushstring(L, name[0] == '/' ? name : (std::string("/fuzz/") + name).c_str());
  return 1;
}

int os_date (lua_State* L)
{
  lua_pushstring(L, "DATE");
  return 1;
}

int os_getenv (lua_State* L)
{
  luaL_checkstring(L, 1);
  lua_pushnil(L);
  return 1;
}

int print (lua_State* L)
{
  int n = lua_gettop(L);
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    const char* s = lua_tostring(L, -1);
    if (!s)
      return luaL_error(L, "'tostring' must return a string to 'print'");
    if (i > 1)
      *run->out += '\t';
    *run->out += s;
    lua_pop(L, 1);
  }
  *run->out += '\n';
  return 0;
}

// The reporter of the scripts, called for every error: a message without the
// "#" of a user error is an internal error.
int recordinternal (lua_State* L)
{
  const char* msg = luaL_checkstring(L, 1);
  if (msg[0] != '#')
    run->internal = msg;
  return 0;
}

// Wraps ombix_error when the scripts define it: only that call tells an
// internal error from a user error that quotes the words "internal error".
const char* const watchreporter =
  "local record = ...\n"
  "setmetatable(_G, { __newindex = function (t, k, v)\n"
  "  if k == 'ombix_error' then\n"
  "    local report = v\n"
  "    v = function (s, ...) record(s) return report(s, ...) end\n"
  "  end\n"
  "  rawset(t, k, v)\n"
  "end })\n";

// What a failed chunk reports; the exit mark is no failure.
int alert (lua_State* L)
{
  const char* msg = lua_tostring(L, 1);
  if (msg && std::strstr(msg, exitmark))
    return 0;
  run->escaped = true;
  run->escapedmsg = msg ? msg : "(error object is not a string)";
  return 0;
}

void standardstream (lua_State* L, Content data, bool writable, const char* name)
{
  newhandle(L, std::move(data), writable)->standard = true;
  lua_setfield(L, -2, name);
}

void setfunctions (lua_State* L, const char* table, const luaL_Reg* fns)
{
  lua_getglobal(L, table);
  for (; fns->name; ++fns) {
    if (fns->func)
      lua_pushcfunction(L, fns->func);
    else
      lua_pushnil(L);
    lua_setfield(L, -2, fns->name);
  }
  lua_pop(L, 1);
}

// Replaces every way the libraries reach the file system or the process.
void sandbox (lua_State* L)
{
  luaL_newmetatable(L, filemeta);
  lua_pushvalue(L, -1);
  lua_setfield(L, -2, "__index");
  static const luaL_Reg methods[] = {
    { "read", f_read }, { "write", f_write }, { "close", f_close }, { "flush", f_flush },
    { "seek", f_seek }, { "lines", f_lines }, { "setvbuf", f_flush }, { "__gc", f_gc },
    { "__tostring", f_tostring }, { nullptr, nullptr } };
  for (const luaL_Reg* m = methods; m->name; ++m) {
    lua_pushcfunction(L, m->func);
    lua_setfield(L, -2, m->name);
  }
  lua_pop(L, 1);

  static const luaL_Reg io[] = {
    { "open", io_open }, { "close", io_close }, { "read", io_read }, { "write", io_write },
    { "lines", io_lines }, { "input", io_input }, { "output", io_output }, { "type", io_type },
    { "tmpfile", io_tmpfile }, { "popen", nullptr }, { nullptr, nullptr } };
  setfunctions(L, "io", io);
  static const luaL_Reg os[] = {
    { "rename", os_rename }, { "remove", os_remove }, { "tmpname", os_tmpname },
    { "exit", os_exit }, { "date", os_date }, { "getenv", os_getenv },
    { "execute", nullptr }, { "setlocale", nullptr }, { nullptr, nullptr } };
  setfunctions(L, "os", os);

  lua_getglobal(L, "io");
  standardstream(L, std::make_shared<std::string>(), false, "stdin");
  standardstream(L, run->out, true, "stdout");
  standardstream(L, run->err, true, "stderr");
  lua_getfield(L, -1, "stdin");
  lua_setfield(L, LUA_REGISTRYINDEX, currentinput);
  lua_getfield(L, -1, "stdout");
  lua_setfield(L, LUA_REGISTRYINDEX, currentoutput);
  lua_pop(L, 1);

  static const luaL_Reg base[] = {
    { "print", print }, { "_ALERT", alert }, { "dofile", nullptr }, { "loadfile", nullptr },
    { "filetarget", filetarget }, { "fileid", fileid }, { "absolutepath", absolutepath },
    { nullptr, nullptr } };
  for (const luaL_Reg* b = base; b->name; ++b) {
    if (b->func)
      lua_pushcfunction(L, b->func);
    else
      lua_pushnil(L);
    lua_setglobal(L, b->name);
  }

  if (luaL_loadbuffer(L, watchreporter, std::strlen(watchreporter), "watchreporter") != 0)
    std::abort();
  lua_pushcfunction(L, recordinternal);
  lua_call(L, 1, 0);
}

// ------------------------------------------------------------ one run

using Files = std::map<std::string, std::string>;

const char* const package = "fuzz.pkg";

void fail (const char* what, const std::string& input)
{
  std::fprintf(stderr, "\n=== generator finding: %s\n--- input\n%s\n--- stdout\n%s\n--- stderr\n%s\n",
               what, input.c_str(), run->out->c_str(), run->err->c_str());
  if (run->escaped)
    std::fprintf(stderr, "--- escaped error\n%s\n", run->escapedmsg.c_str());
  std::abort();
}

// True when a line of the diagnostics is an error: "ombix: error: ..." or
// "FILE:LINE: error: ..." for a file of the run (a file name may say anything).
bool reportserror (const std::string& err, const Files& files)
{
  size_t pos = 0;
  while (pos < err.size()) {
    size_t eol = err.find('\n', pos);
    std::string line = err.substr(pos, eol == std::string::npos ? eol : eol - pos);
    pos = eol == std::string::npos ? err.size() : eol + 1;
    if (line.rfind("ombix: error: ", 0) == 0)
      return true;
    for (const auto& f : files) {
      if (line.rfind(f.first + ":", 0) != 0)
        continue;
      size_t d = f.first.size() + 1, e = d;
      while (e < line.size() && line[e] >= '0' && line[e] <= '9')
        ++e;
      if (e > d && line.compare(e, 9, ": error: ") == 0)
        return true;
    }
  }
  return false;
}

// Runs the generator on the files with the options, given as name and value
// pairs; returns true when the run succeeded.
bool generate (const Files& files, const std::string& input, std::initializer_list<const char*> options)
{
  Run r;
  for (const auto& f : files)
    r.files[f.first] = std::make_shared<std::string>(f.second);
  run = &r;
  previous = 0;

  lua_State* L = luaL_newstate();
  luaopen_base(L);
  luaopen_io(L);
  luaopen_string(L);
  luaopen_table(L);
  luaopen_math(L);
  luaopen_debug(L);
  lua_settop(L, 0);
  sandbox(L);
  lua_pushstring(L, "ombix 5.0a");
  lua_setglobal(L, "OMBIX_VERSION");
  lua_newtable(L);
  for (auto o = options.begin(); o != options.end(); o += 2) {
    lua_pushstring(L, o[1]);
    lua_setfield(L, -2, o[0]);
  }
  lua_setglobal(L, "flags");

  lua_sethook(L, linehook, LUA_MASKLINE, 0);
  ombix_ombix_open(L);
  lua_close(L);

  // OMBIX_FUZZ_SHOW=1 shows what each run reports, to check a seed or a finding
  if (std::getenv("OMBIX_FUZZ_SHOW"))
    std::fprintf(stderr, "--- %s\n%s", r.exitstatus == -1 ? "clean run" : "failed run", r.err->c_str());
  if (!r.internal.empty())
    fail("internal error", input);
  if (r.escaped)
    fail("an error escaped the main chunk", input);
  for (const auto& f : r.files)
    if (f.first.find(".ombix-tmp") != std::string::npos)
      fail("a temporary file was left behind", input);
  bool failed = r.exitstatus != -1;
  if (failed && r.exitstatus != 1)
    fail("exit status other than 1", input);
  bool reported = reportserror(*r.err, files);
  if (failed != reported)
    fail(failed ? "a failed run reports no error" : "a run that reports an error succeeds", input);
  if (failed && r.files.count("out.c"))
    fail("a failed run left an output file", input);
  if (!failed && !r.files.count("out.c"))
    fail("a clean run wrote no output file", input);
  run = nullptr;
  return !failed;
}

// The package and the files that follow it, each after a line "%%file NAME".
// An input that begins with such a line names its package file too (a header
// is read by its marks); otherwise the package is fuzz.pkg.
Files split (const std::string& input, std::string& main)
{
  Files files;
  const std::string mark = "\n%%file ";
  std::string text = "\n" + input;
  size_t pos = text.find(mark);
  main = package;
  if (pos != 0)
    files[main] = text.substr(1, pos == std::string::npos ? pos : pos - 1);
  while (pos != std::string::npos) {
    size_t name = pos + mark.size();
    size_t eol = text.find('\n', name);
    if (eol == std::string::npos)
      break;
    size_t next = text.find(mark, eol);
    std::string fname = text.substr(name, eol - name);
    // the run's own outputs are not input files
    if (fname == "out.c" || fname == "out.h" || fname.find(".ombix-tmp") != std::string::npos)
      fname = "";
    if (pos == 0 && !fname.empty())
      main = fname;
    if (!fname.empty() && !files.count(fname))
      files[fname] = text.substr(eol + 1, next == std::string::npos ? next : next - eol - 1);
    pos = next;
  }
  if (!files.count(main))
    files[main] = "";
  return files;
}

// Files that include each other many times over make a text that grows
// exponentially with the input; the generator stops it only at 1 GiB, after
// longer than a hang takes, so such inputs are left out.
bool includebomb (const std::string& input)
{
  int directives = 0;
  for (const char* word : { "$pfile", "$cfile", "$hfile", "$lfile", "$include" })
    for (size_t p = input.find(word); p != std::string::npos; p = input.find(word, p + 1))
      ++directives;
  return directives > 32 && input.find("\n%%file ") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
  std::string input(reinterpret_cast<const char*>(data), size);
  if (includebomb(input))
    return 0;
  std::string main;
  Files files = split(input, main);
  // the structure dump has code of its own: run it for what generates cleanly
  if (generate(files, input, { "f", main.c_str(), "o", "out.c", "H", "out.h" }))
    generate(files, input, { "f", main.c_str(), "o", "out.c", "P", "" });
  return 0;
}
