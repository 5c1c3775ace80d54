-- An in-memory database: a table made, filled through a prepared statement with
-- parameters, and queried, with SQLite's own functions and constants.

local rc, db = sqlite3_open(":memory:", nil)
assert(rc == SQLITE_OK and db, "open")

-- the rows of a query, each as "a=b" of its columns
local function query (sql)
  local rc, stmt = sqlite3_prepare_v2(db, sql, -1, nil, nil)
  assert(rc == SQLITE_OK, sqlite3_errmsg(db))
  local rows = {}
  while sqlite3_step(stmt) == SQLITE_ROW do
    local row = {}
    for i = 0, sqlite3_column_count(stmt) - 1 do
      if sqlite3_column_type(stmt, i) == SQLITE_INTEGER then
        row[#row + 1] = sqlite3_column_int64(stmt, i)
      else
        row[#row + 1] = sqlite3_column_text(stmt, i)
      end
    end
    rows[#rows + 1] = table.concat(row, "=")
  end
  assert(sqlite3_finalize(stmt) == SQLITE_OK)
  return table.concat(rows, ",")
end

query("create table fruit (id integer primary key, name text)")
local rc, insert, tail = sqlite3_prepare_v2(db, "insert into fruit (name) values (?); -- rest", -1, nil, nil)
assert(rc == SQLITE_OK and tail == " -- rest", "the statement and the rest of the text come back")
for _, name in ipairs { "apple", "pear", "fig" } do
  assert(bind_text(insert, 1, name) == SQLITE_OK)
  assert(sqlite3_step(insert) == SQLITE_DONE)
  assert(sqlite3_reset(insert) == SQLITE_OK)
end
assert(sqlite3_finalize(insert) == SQLITE_OK)
assert(sqlite3_last_insert_rowid(db) == 3)

assert(query("select id, name from fruit order by name") == "1=apple,3=fig,2=pear")
assert(query("select count(*), 2147483648 * 4 from fruit") == "3=8589934592")

local rc = sqlite3_prepare_v2(db, "select * from nowhere", -1, nil, nil)
assert(rc == SQLITE_ERROR and sqlite3_errmsg(db) == "no such table: nowhere")

assert(sqlite3_libversion_number() == SQLITE_VERSION_NUMBER and sqlite3_version == sqlite3_libversion())
assert(sqlite3_close(db) == SQLITE_OK)
print("SQLite " .. sqlite3_libversion() .. ": ok")
