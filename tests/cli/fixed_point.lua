-- The installed ombix, run on its own package, writes the binding file that the
-- build used (apart from the date line), and the install holds what users need: the
-- headers, one runtime library per Lua flavour built (their file tags follow the
-- build directory), the pkg-config and CMake files, the manual and the man page.
local cmake, build = arg[1], arg[2]
local prefix = os.tmpname()
os.remove(prefix)
local function run (cmd)
  assert(os.execute(cmd) == 0, cmd)
end
run(string.format("'%s' --install '%s' --prefix '%s' >/dev/null", cmake, build, prefix))
local installed = { "/include/ombix.h", "/include/ombix_compat.h", "/lib/pkgconfig/ombix.pc",
                    "/lib/cmake/ombix/ombixConfig.cmake", "/share/man/man1/ombix.1",
                    "/share/doc/ombix/manual.md" }
for i = 3, table.getn(arg) do
  table.insert(installed, "/lib/libombix" .. arg[i] .. ".a")
end
for _, f in ipairs(installed) do
  assert(io.open(prefix .. f), "not installed: " .. f)
end
local out = prefix .. "/ombixbind.c"
run(string.format("'%s/bin/ombix' -n ombix -o '%s' host/ombix.pkg", prefix, out))
local function undated (path)
  local f = assert(io.open(path, "rb"))
  local s = f:read("*a")
  f:close()
  return (string.gsub(s, "\n%*%* Generated automatically by [^\n]*\n", "\n", 1))
end
local a, b = undated(out), undated(build .. "/host/ombixbind.c")
os.execute("rm -rf '" .. prefix .. "'")
assert(string.len(a) > 10000, "suspiciously small script set")
assert(a == b, "the installed generator does not reproduce its own script set")
print("1 passed, 0 failed")
