-- A C library bound from its own header: macros expanded, struct and enum
-- tags named, structs made by their implicit constructor and collected by Lua.

local eq = require("expect").eq

local p = ch_point()
eq(p.x, 0, "a zeroed struct")
p.x, p.y = 2, 3
eq(ch_sum(p, CH_DOUBLE), 10, "struct and enum tags as parameters")
eq(ch_sum(ch_point(), CH_PLAIN), 0)

local l = ch_list_new()
for i = 1, 3 do eq(ch_list_push(l, i), 1) end
eq(ch_list_total(l), 6, "an opaque handle of typedef struct ch_list*")
ch_list_free(l)

local b = ch_buffer()
local n, rest = ch_fill(b, "hello, world", nil)
eq(n, 7)
eq(rest, "world", "const char** hands the pointer back")
eq(b.data, "hello, ")
eq(b.size, 7)
eq(b.name, "filled")
eq(ch_version, "1.2", "an array of unknown size is a string")
eq(ch_checksum("ab\0c", 4), ((97 * 31 + 98) * 31 + 0) * 31 + 99, "constant bytes are a string's")

-- the objects Lua owns go with the collector (the sanitizer checks the frees)
p, b = nil, nil
collectgarbage()
collectgarbage()
