-- The binding's open function ran the C block and then the embedded Lua code.
assert(from_c_block == 42)
assert(embedded_ran == "yes -- really")
assert(embedded_sum == 43)
assert(type(ombix) == "table" and type(ombix.type) == "function")
assert(after_failure == true)
assert(embedded_args == 0 and embedded_count == 3, "embedded code may use ...")
