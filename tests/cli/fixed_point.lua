-- ombix run on its own package writes the binding file that the build used.
local generator, built = arg[1], arg[2]
local out = os.tmpname()
local status = os.execute(string.format("'%s' -n ombix -o '%s' host/ombix.pkg", generator, out))
assert(status == 0, "generator failed")
local function undated (path)
  local f = assert(io.open(path, "rb"))
  local s = f:read("*a")
  f:close()
  return (string.gsub(s, "\n%*%* Generated automatically by [^\n]*\n", "\n", 1))
end
local a, b = undated(out), undated(built)
os.remove(out)
assert(string.len(a) > 10000, "suspiciously small script set")
assert(a == b, "the generator does not reproduce its own script set")
print("1 passed, 0 failed")
