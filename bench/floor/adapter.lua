-- Adapter of the floor columns: maps its API shape to the common names
-- that the operation scripts use (see lua/driver.lua for the contract).
local M = require "bench_floor"
return {
  add = M.add, hyp = M.hyp, slen = M.slen, pick = M.pick, make_vec = M.make_vec,
  NEW = M.Counter.new, K = M.Counter, DEL = true,      -- M.Counter.new(), o:delete()
  new_counter = function() return M.Counter.new() end,
  new_leaf = function() return M.Leaf.new() end,
}
