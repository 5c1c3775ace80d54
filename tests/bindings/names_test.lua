-- Names beginning with "operator" are functions, Lua names with quotes,
-- backslashes and trigraphs reach Lua exactly as the package wrote them, and
-- A_b.c and A.b_c have wrappers of their own.

local function eq (got, want, what)
  if got ~= want then
    error(string.format("%s: got [%s], want [%s]", what, tostring(got), tostring(want)), 2)
  end
end

eq(operator_count(1), 2, "operator_count")
eq(operators(1), 3, "operators")
eq(my_operator(1), 4, "my_operator")

eq(_G['f"q'](2), 20, 'f"q')
eq(_G['g\\s'](2), 40, "g\\s")
eq(_G['??=h??/'](2), 60, "??=h??/")

eq(_G['a"b'], 1, 'a"b')
eq(_G['c\\d'], 2, "c\\d")
eq(_G['??)'], 3, "??)")
eq(_G['*/x'], 4, "*/x")
eq(_G['café'], 5, 'café')
eq(_G['"odd a"'], 0, '"odd a"')
eq(_G['tab\\tb'], 1, "tab\\tb")

-- the error message of a failed call names the function as Lua knows it
local ok, msg = pcall(_G['f"q'], "x")
assert(not ok and string.find(msg, "error in function 'f\"q'.", 1, true), msg)

eq(A_b.c(), 7, "A_b.c")
eq(A.b_c(), 8, "A.b_c")
