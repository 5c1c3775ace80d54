-- The code cleaner: what embedded Lua code looks like once stored.
local T = require "ombixtest"

local cases = {
  { "comment_removed_string_kept", '\nprint("a -- b")  -- note\nx = 1', '\nprint("a -- b")\nx = 1' },
  { "blanks_inside_strings_kept", "\nlocal s = 'two  blanks'\t\t", "\nlocal s = 'two  blanks' " },
  { "escaped_backslash_ends_string", '\nlocal s = "a\\\\" -- c\nlocal t = "q"', '\nlocal s = "a\\\\"\nlocal t = "q"' },
  { "escaped_quote_inside_string", '\nlocal s = "say \\"hi\\"  "', '\nlocal s = "say \\"hi\\"  "' },
  { "long_comment_removed_whole", "\na = 1 --[[ one\ntwo ]] b = 2\n--[==[ x\n]==]\nc = 3", "\na = 1 b = 2\nc = 3" },
  { "long_string_kept_exactly", "\nlocal s = [[ keep  --this\n\n  ]]", "\nlocal s = [[ keep  --this\n\n  ]]" },
  { "nested_index_brackets_kept", "\nlocal v = t[u[1]]", "\nlocal v = t[u[1]]" },
  { "empty_lines_and_indentation_compacted", "\nif x then\n\n    y = 1   \n\nend", "\nif x then\ny = 1\nend" },
  { "final_comment_line_allowed", "\nx = 1\n-- last", "\nx = 1\n" },
  { "minus_is_code", "\nx = 1 - -2", "\nx = 1 - -2" },
  -- a chunk takes arguments: ... is no syntax error in embedded code
  { "chunk_arguments_allowed", "\nlocal n = select('#', ...)  -- none", "\nlocal n = select('#', ...) " },
}

local list = {}
for _, c in ipairs(cases) do
  table.insert(list, { c[1], function () T.eq(clean(c[2]), c[3]) end })
end
table.insert(list, { "code_that_does_not_compile_gives_nil", function ()
  assert(clean("\nlocal = 1") == nil)
end })
table.insert(list, { "cleaned_code_means_the_same", function ()
  local src = '\nlocal t = {} -- c\nt[#t + 1] = "x  y" --[[ z ]] t[2] = [[a\n  b]]\nreturn t[1] .. t[2]'
  T.eq(loadstring(clean(src))(), loadstring(src)())
end })
T.cases(list)
