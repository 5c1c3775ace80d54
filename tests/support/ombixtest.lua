-- Helpers for tests that run the generator as a program.
-- Usage: local T = require "ombixtest"; T.generator = arg[1]

local T = {}

T.generator = arg and arg[1]


local function readall (path)
  local f = io.open(path, "rb")
  if not f then return nil end
  local s = f:read("*a")
  f:close()
  return s
end
T.readall = readall

local function writeall (path, text)
  local f = assert(io.open(path, "wb"))
  f:write(text)
  f:close()
end
T.writeall = writeall

-- A fresh scratch directory for one test file.
function T.scratch ()
  -- tmpname gives a name no other process holds; the directory takes its place
  local dir = os.tmpname()
  os.remove(dir)
  assert(os.execute("mkdir '" .. dir .. "'") == 0)
  return dir
end

-- A scratch directory holding the files of a table { name = text }.
function T.files (t)
  local dir = T.scratch()
  for name, text in pairs(t) do writeall(dir .. "/" .. name, text) end
  return dir
end

local function quote (s)
  return "'" .. string.gsub(s, "'", "'\\''") .. "'"
end
T.quote = quote

-- Runs the generator with a list of arguments (and optional standard input text),
-- in directory dir (default: a scratch directory), with the environment variables of
-- the table env added. Returns stdout, stderr, status.
function T.run (args, stdin, dir, env)
  dir = dir or T.scratch()
  local parts = {}
  for i = 1, table.getn(args) do parts[i] = quote(args[i]) end
  local settings = {}
  for name, value in pairs(env or {}) do table.insert(settings, name .. "=" .. quote(value)) end
  local out, err, inp = dir .. "/.stdout", dir .. "/.stderr", dir .. "/.stdin"
  writeall(inp, stdin or "")
  local cmd = string.format("cd %s && %s %s %s <%s >%s 2>%s", quote(dir), table.concat(settings, " "),
                            quote(T.generator), table.concat(parts, " "), quote(inp), quote(out),
                            quote(err))
  local status = os.execute(cmd)
  if status > 255 then status = math.floor(status / 256) end
  return readall(out), readall(err), status
end

-- Writes a package text to <dir>/<name> and runs the generator on it with -o.
-- Returns the binding text (nil on failure), stderr, status and the directory.
function T.generate (pkgtext, name, extra)
  local dir = T.scratch()
  name = name or "pkg.pkg"
  writeall(dir .. "/" .. name, pkgtext)
  local args = { "-o", "out.c" }
  for _, a in ipairs(extra or {}) do table.insert(args, a) end
  table.insert(args, name)
  local out, err, status = T.run(args, nil, dir)
  return readall(dir .. "/out.c"), err, status, dir, out
end

-- Lines from the first line equal to first up to the first later line equal to last.
function T.section (text, first, last)
  local lines, inside = {}, false
  for line in string.gfind(text .. "\n", "(.-)\n") do
    if not inside and line == first then inside = true end
    if inside then
      table.insert(lines, line)
      if line == last and table.getn(lines) > 1 then break end
    end
  end
  return table.concat(lines, "\n")
end

-- Equality with a readable report of the first differing line.
function T.eq (got, want, what)
  if got == want then return end
  local g, w = {}, {}
  for l in string.gfind((got or "<nil>") .. "\n", "(.-)\n") do table.insert(g, l) end
  for l in string.gfind((want or "<nil>") .. "\n", "(.-)\n") do table.insert(w, l) end
  local i = 1
  while g[i] == w[i] and i <= math.max(table.getn(g), table.getn(w)) do i = i + 1 end
  error(string.format("%s: line %d differs\n  got:  [%s]\n  want: [%s]\n--- got ---\n%s\n---",
                      what or "text", i, tostring(g[i]), tostring(w[i]), tostring(got)), 2)
end

-- True when text contains plain substring s.
function T.has (text, s)
  return text ~= nil and string.find(text, s, 1, true) ~= nil
end

-- Runs each function of a list of {name, fn} cases and reports failures; exits 1 on any.
function T.cases (list)
  local failed = 0
  for _, c in ipairs(list) do
    local ok, msg = pcall(c[2])
    if ok then
      print("ok   " .. c[1])
    else
      failed = failed + 1
      print("FAIL " .. c[1] .. "\n" .. tostring(msg))
    end
  end
  print(string.format("%d passed, %d failed", table.getn(list) - failed, failed))
  if failed > 0 then os.exit(1) end
end

return T
