-- C++ exceptions end in Lua errors carrying what() (or, for another type, its
-- name), from every kind of bound entity, and the binding works on; errors of
-- Lua raised in C++ that calls back into Lua pass through untouched.

local X = require "expect"
local eq, failure = X.eq, X.failure

-- functions: std exceptions, other types, and the next call works
for _ = 1, 3 do
  eq(failure(checked_div, 1, 0), "division by zero")
  eq(checked_div(7, 2), 3)
end
eq(failure(throw_int), "C++ exception of type 'int'")
eq(failure(throw_oops), "C++ exception of type 'Oops'")
-- called from Lua code, the message has its position, as luaL_error's have
local ok, msg = pcall(function () local q = checked_div(1, 0) return q end)
assert(not ok and string.find(msg, "^.-exceptions%.lua:%d+: division by zero$"), msg)

-- with C++ objects of the call alive: std::string locals, a heap array
eq(failure(shout, ""), "nothing to shout")
eq(shout("hi"), "hi!")
eq(failure(rename, "old", 1), "rename failed")
eq(rename("old", 0), "renamed to a name long enough to live on the heap")
eq(failure(average, 0, {}), "average of nothing")
eq(average(2, { 1, 2 }), 1.5)

-- the binding's own copy of a result
eq(failure(make_huge), "std::bad_alloc")

-- constructors, methods, operators, static methods and setters
local live = Account.live
eq(failure(Account.new, Account, -1), "negative balance")
eq(Account.live, live, "a failed constructor leaves no object")
local a = Account:new(10)
eq(failure(a.withdraw, a, 11), "insufficient funds")
eq(a:withdraw(4), 6)
local big = Account:new(999999)
eq(failure(function () return a + big end), "balance overflow", "operator")
eq((a + a).balance, 12)
eq(failure(Account.open, Account, ""), "no owner")
local opened = Account:open("me")
eq(failure(function () a.guard = make_guard(-1) end), "negative guard", "setter")
a.guard = make_guard(3)
eq(a.guard.v, 3)

-- a destructor that throws: the delete method, and the collector of an owned object
a.explode = true
eq(failure(a.delete, a), "destructor failed")
big:delete()
opened:delete()
local owned = Account:new(1)
assert(ombix.takeownership(owned))
owned.explode = true
owned = nil
local collected, err = pcall(collectgarbage, "collect")
if _VERSION == "Lua 5.4" then
  assert(collected, "Lua 5.4 turns an error of a collector into a warning")
else
  assert(not collected and string.find(err, "destructor failed", 1, true), tostring(err))
end
collectgarbage("collect")
eq(Account.live, live, "every account is gone")

-- an error of Lua raised in Lua code that C++ calls: it reaches Lua's pcall as
-- it was raised; the C++ objects of the calling code are destroyed when Lua
-- raises errors as C++ exceptions (LuaJIT, a Lua built as C++), and skipped by
-- a Lua built as C
local before = unwound()
ok, msg = pcall(call_lua, function () error("from Lua") end)
assert(not ok and string.find(msg, "exceptions%.lua:%d+: from Lua$"), msg)
local unwinds = jit ~= nil or lua_is_cxx() == 1
eq(unwound() - before, unwinds and 1 or 0, "destructors run")
eq(call_lua(function () return 5 end), 5)
eq(unwound() - before, unwinds and 2 or 1)
