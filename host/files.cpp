// File-system questions the generator scripts cannot answer with the io library:
// where writing a name really lands, whether two names are one file, and absolute
// names for the dependency file. Registered as globals of the scripts' state.
#include "files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

// The most symbolic links followed for one name, as the kernel allows.
static const int max_links = 40;

static int fail (lua_State* L, const std::string& message)
{
  lua_pushnil(L);
  lua_pushstring(L, message.c_str());
  return 2;
}

// filetarget(name) -> path, kind: the file that writing name should replace and what
// it is. kind "other": it exists and is not a regular file (a device, a FIFO, a
// directory), path is name itself, to be written in place. kind "file": a regular
// file; a symbolic link is resolved to the file it names. kind "none": nothing is
// there; a dangling symbolic link is resolved to the name it points at, which
// writing creates. On failure: nil and a message.
static int filetarget (lua_State* L)
{
  const char* name = luaL_checkstring(L, 1);
  struct stat st;
  if (stat(name, &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      lua_pushstring(L, name);
      lua_pushliteral(L, "other");
      return 2;
    }
    std::error_code ec;
    fs::path path = name;
    if (fs::is_symlink(fs::symlink_status(path, ec)))
      path = fs::canonical(path, ec);
    if (ec)
      return fail(L, ec.message());
    lua_pushstring(L, path.string().c_str());
    lua_pushliteral(L, "file");
    return 2;
  }
  if (errno != ENOENT)
    return fail(L, std::strerror(errno));
  // A link to nothing: follow the chain by hand, each target relative to its link.
  fs::path path = name;
  for (int hops = 0;; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec)))
      break;
    if (hops == max_links)
      return fail(L, std::strerror(ELOOP));
    fs::path next = fs::read_symlink(path, ec);
    if (ec)
      return fail(L, ec.message());
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  lua_pushstring(L, path.string().c_str());
  lua_pushliteral(L, "none");
  return 2;
}

// fileid(name) -> a string that two names share exactly when they are one file:
// device and inode of an existing file (links followed), otherwise the absolute
// name with its existing part resolved.
static int fileid (lua_State* L)
{
  const char* name = luaL_checkstring(L, 1);
  struct stat st;
  if (stat(name, &st) == 0) {
    lua_pushfstring(L, "%s:%s", std::to_string(st.st_dev).c_str(),
                    std::to_string(st.st_ino).c_str());
    return 1;
  }
  std::error_code ec;
  fs::path path = fs::weakly_canonical(fs::absolute(name, ec), ec);
  if (ec)
    return fail(L, ec.message());
  lua_pushstring(L, ("path:" + path.string()).c_str());
  return 1;
}

// absolutepath(name) -> name made absolute against the working directory.
static int absolutepath (lua_State* L)
{
  const char* name = luaL_checkstring(L, 1);
  std::error_code ec;
  fs::path path = fs::absolute(name, ec);
  if (ec)
    return fail(L, ec.message());
  lua_pushstring(L, path.lexically_normal().string().c_str());
  return 1;
}

void ombix_openfiles (lua_State* L)
{
  lua_register(L, "filetarget", filetarget);
  lua_register(L, "fileid", fileid);
  lua_register(L, "absolutepath", absolutepath);
}
