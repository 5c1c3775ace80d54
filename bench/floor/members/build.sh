#!/bin/sh
# Build a members-floor column of the shared bench (see ../run.sh). Argument:
# "light", the variant that trusts its caller (no upvalue test, no accessor
# check: an upper bound on what any trick saves, not safe); "rawgettype", the
# full one taking the type from lua_rawget on 5.3+; "light-rawgettype", both.
set -e
here=$(cd "$(dirname "$0")" && pwd)
def=""
case "${1:-}" in
  light) def="-DFLOOR_LIGHT" ;;
  rawgettype) def="-DFLOOR_RAWGET_TYPE" ;;
  light-rawgettype) def="-DFLOOR_LIGHT -DFLOOR_RAWGET_TYPE" ;;
esac
$CXX $CXXFLAGS $def -fPIC -shared $LUA_CFLAGS -I"$BENCH_DIR/lib" \
  "$here/bench_floor.cpp" -o "$OUT/bench_floor.so" $MODULE_LDFLAGS
