-- Output files: symbolic links, devices and FIFOs, files the run reads, and the
-- dependency file named by OMBIX_DEPFILE.
local T = require "ombixtest"

local files = T.files

local function sh (cmd)
  assert(os.execute(cmd) == 0, cmd)
end

local function test (flag, path)
  return os.execute("test " .. flag .. " " .. T.quote(path)) == 0
end

-- The output of a command on one path.
local function capture (cmd, path)
  local p = io.popen(cmd .. " " .. T.quote(path))
  local s = p:read("*a")
  p:close()
  return s
end

local function linkto (path)
  return (string.gsub(capture("readlink", path), "\n$", ""))
end

local function listing (dir)
  return capture("ls -a", dir)
end

local package = "$int x;\nint f (int a);\n"
local opens = "OMBIX_API int ombix_x_open (lua_State* ombix_S)\n{\n"
local declares = "OMBIX_API int ombix_x_open (lua_State* ombix_S);\n"

T.cases {
  { "symbolic_links_are_followed_to_the_file_they_name", function ()
      -- { link name, what it points at, the file that gets the text }
      local cases = {
        { "same.c", "real.c", "real.c" },
        { "sub/rel.c", "../other/real.c", "other/real.c" },
        { "chain.c", "sub/hop.c", "final.c" },
        { "dangling.c", "new/created.c", "new/created.c" },
      }
      local dir = files { ["x.pkg"] = package, ["real.c"] = "old", ["final.c"] = "old" }
      sh("cd " .. T.quote(dir) .. " && mkdir sub other new && echo old > other/real.c" ..
         " && ln -s ../final.c sub/hop.c")
      for _, c in ipairs(cases) do
        sh("cd " .. T.quote(dir) .. " && ln -s " .. T.quote(c[2]) .. " " .. T.quote(c[1]))
        for _, option in ipairs { "-o", "-H" } do
          local args = option == "-o" and { "-o", c[1], "x.pkg" } or { "-o", "out.c", "-H", c[1], "x.pkg" }
          local _, err, status = T.run(args, nil, dir)
          assert(status == 0 and err == "", c[1] .. ": " .. err)
          assert(test("-L", dir .. "/" .. c[1]) and linkto(dir .. "/" .. c[1]) == c[2], c[1] .. " replaced")
          local text = T.readall(dir .. "/" .. c[3])
          assert(T.has(text, option == "-o" and opens or declares), option .. " " .. c[1])
        end
      end
      for _, sub in ipairs { "", "/sub", "/other", "/new" } do
        assert(not T.has(listing(dir .. sub), "ombix-tmp"), listing(dir .. sub))
      end
    end },
  { "fifo_target_is_written_in_place", function ()
      local dir = files { ["x.pkg"] = package }
      sh("mkfifo " .. T.quote(dir .. "/pipe") .. " && ln -s pipe " .. T.quote(dir .. "/via"))
      for _, name in ipairs { "pipe", "via" } do
        -- the reader copies what arrives through the FIFO; it gives up when nothing
        -- ever opens the FIFO for writing
        sh("timeout 10 cat " .. T.quote(dir .. "/pipe") .. " > " .. T.quote(dir .. "/copy") ..
           " 2>/dev/null </dev/null &")
        local _, err, status = T.run({ "-o", name, "x.pkg" }, nil, dir)
        assert(status == 0 and err == "", err)
        sh("sleep 0.2")
        assert(test("-p", dir .. "/pipe"), "the FIFO was replaced")
        assert(T.has(T.readall(dir .. "/copy"), opens), name)
      end
      assert(not T.has(listing(dir), "ombix-tmp"), listing(dir))
    end },
  { "device_target_is_written_in_place", function ()
      local dir = files { ["x.pkg"] = package }
      -- a twin of /dev/null inside the scratch directory (only root may make one)
      if os.execute("mknod " .. T.quote(dir .. "/null") .. " c 1 3 2>/dev/null") ~= 0 then
        print("     (skipped: cannot make a device node)")
        return
      end
      local _, err, status = T.run({ "-o", "null", "-H", "null", "x.pkg" }, nil, dir)
      assert(status == 0 and err == "", err)
      assert(test("-c", dir .. "/null"), "the device was replaced")
      assert(not T.has(listing(dir), "ombix-tmp"), listing(dir))
    end },
  { "unwritable_device_target_is_reported_before_writing", function ()
      local dir = files { ["x.pkg"] = package }
      sh("mkdir " .. T.quote(dir .. "/adir"))
      local _, err, status = T.run({ "-o", "adir", "x.pkg" }, nil, dir)
      assert(status == 1)
      T.eq(err, "ombix: error: adir: Is a directory\n")
      assert(test("-d", dir .. "/adir"))
    end },
  { "output_naming_a_file_the_run_reads_is_refused", function ()
      local pkg = "$pfile \"inc.pkg\"\n$cfile \"lib.h\"\n$lfile \"code.lua\"\n"
      local dir = files { ["x.pkg"] = pkg, ["inc.pkg"] = "int g ();\n",
                          ["lib.h"] = "int h (); // ombix_export\n", ["code.lua"] = "y = 1\n" }
      sh("cd " .. T.quote(dir) .. " && ln -s x.pkg link.pkg && ln x.pkg hard.pkg && mkdir sub")
      local input = function (o, n) return o .. " names the input package '" .. n .. "'; choose another output file" end
      local reads = function (o, n, r)
        return o .. " names '" .. n .. "', which this run reads as '" .. r .. "'; choose another output file"
      end
      -- { arguments, environment, message }
      local cases = {
        { { "-o", "x.pkg", "x.pkg" }, nil, input("-o", "x.pkg") },
        { { "-o", "./sub/../x.pkg", "x.pkg" }, nil, input("-o", "./sub/../x.pkg") },
        { { "-o", "link.pkg", "x.pkg" }, nil, input("-o", "link.pkg") },
        { { "-o", "hard.pkg", "x.pkg" }, nil, input("-o", "hard.pkg") },
        { { "-o", "out.c", "-H", "x.pkg", "x.pkg" }, nil, input("-H", "x.pkg") },
        { { "-o", "inc.pkg", "x.pkg" }, nil, reads("-o", "inc.pkg", "inc.pkg") },
        { { "-o", "out.c", "-H", "lib.h", "x.pkg" }, nil, reads("-H", "lib.h", "lib.h") },
        { { "-o", "./code.lua", "x.pkg" }, nil, reads("-o", "./code.lua", "code.lua") },
        { { "-o", "out.c", "x.pkg" }, { OMBIX_DEPFILE = "inc.pkg" }, reads("OMBIX_DEPFILE", "inc.pkg", "inc.pkg") },
        { { "-n", "x", "-o", ".stdin" }, nil, reads("-o", ".stdin", "standard input") },
        { { "-o", "out.c", "-H", "./out.c", "x.pkg" }, nil, "-o and -H name the same file './out.c'" },
        { { "-o", "out.c", "x.pkg" }, { OMBIX_DEPFILE = "out.c" }, "-o and OMBIX_DEPFILE name the same file 'out.c'" },
      }
      for _, c in ipairs(cases) do
        local stdin = c[1][1] == "-n" and pkg or nil
        local out, err, status = T.run(c[1], stdin, dir, c[2])
        assert(status == 1 and out == "", c[3])
        T.eq(err, "ombix: error: " .. c[3] .. "\n")
        T.eq(T.readall(dir .. "/x.pkg"), pkg, "the package")
        T.eq(T.readall(dir .. "/inc.pkg"), "int g ();\n", "the included package")
        T.eq(T.readall(dir .. "/lib.h"), "int h (); // ombix_export\n", "the header")
        T.eq(T.readall(dir .. "/code.lua"), "y = 1\n", "the Lua file")
        assert(T.readall(dir .. "/out.c") == nil, "nothing is written")
      end
      assert(not T.has(listing(dir), "ombix-tmp"), listing(dir))
    end },
  { "dependency_file_lists_every_file_read", function ()
      local dir = files { ["x.pkg"] = "$pfile \"a.pkg\"\n$cfile \"lib.h\"\n$pfile \"a.pkg\"\n$pfile \"inc/b.pkg\"\n",
                          ["a.pkg"] = "$lfile \"sub dir/code$1#.lua\"\n", ["lib.h"] = "int h (); // ombix_export\n" }
      sh("mkdir " .. T.quote(dir .. "/sub dir") .. " && echo 'y = 1' > " .. T.quote(dir .. "/sub dir/code$1#.lua"))
      -- an include found beside the file that names it is listed as the file read
      sh("mkdir " .. T.quote(dir .. "/inc") .. " && echo '$pfile \"c.pkg\"' > " .. T.quote(dir .. "/inc/b.pkg") ..
         " && echo 'int c ();' > " .. T.quote(dir .. "/inc/c.pkg"))
      local _, err, status = T.run({ "-o", "out.c", "-H", "out.h", "x.pkg" }, nil, dir,
                                   { OMBIX_DEPFILE = "deps/x.d" })
      assert(status == 1, "the dependency file's directory is missing")
      T.eq(err, "ombix: error: deps/x.d: No such file or directory\n")
      sh("mkdir " .. T.quote(dir .. "/deps"))
      _, err, status = T.run({ "-o", "out.c", "-H", "out.h", "x.pkg" }, nil, dir, { OMBIX_DEPFILE = "deps/x.d" })
      assert(status == 0 and err == "", err)
      local real = io.popen("cd " .. T.quote(dir) .. " && pwd -P"):read("*l")
      local d = string.gsub(real, "([ #])", "\\%1")
      T.eq(T.readall(dir .. "/deps/x.d"),
           d .. "/out.c " .. d .. "/out.h: \\\n" ..
           "  " .. d .. "/x.pkg \\\n" ..
           "  " .. d .. "/a.pkg \\\n" ..
           "  " .. d .. "/sub\\ dir/code$$1\\#.lua \\\n" ..
           "  " .. d .. "/lib.h \\\n" ..
           "  " .. d .. "/inc/b.pkg \\\n" ..
           "  " .. d .. "/inc/c.pkg\n")
    end },
  { "dependency_file_needs_an_output_file", function ()
      local dir = files { ["x.pkg"] = package }
      local out, err, status = T.run({ "x.pkg" }, nil, dir, { OMBIX_DEPFILE = "x.d" })
      assert(status == 1 and out == "")
      T.eq(err, "ombix: error: OMBIX_DEPFILE names a dependency file, but there is no output file (-o) for it\n")
      -- parse only writes nothing, the dependency file neither
      _, err, status = T.run({ "-p", "x.pkg" }, nil, dir, { OMBIX_DEPFILE = "x.d" })
      assert(status == 0 and err == "" and T.readall(dir .. "/x.d") == nil, err)
      -- a failed run leaves an existing dependency file as it was
      T.writeall(dir .. "/bad.pkg", "not a statement\n")
      T.writeall(dir .. "/x.d", "old")
      _, err, status = T.run({ "-o", "out.c", "bad.pkg" }, nil, dir, { OMBIX_DEPFILE = "x.d" })
      assert(status == 1)
      T.eq(T.readall(dir .. "/x.d"), "old")
    end },
}
