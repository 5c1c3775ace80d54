#!/bin/sh
# Build a floor column of the shared bench (see run.sh). Argument: the variants,
# joined by "-", of
#   light       members that trust their caller: no upvalue test before an
#               accessor's direct call, no accessor check (an upper bound on what
#               any trick saves; not safe)
#   rawgettype  the type from lua_rawget where it returns one (5.3 on)
#   whole       pick(int) takes whole numbers only (the dispatcher's exact test)
#   nocount     pick does not test the argument count
#   norange     pick(int) takes any number, truncated as hand does
set -e
here=$(cd "$(dirname "$0")" && pwd)
def=""
for v in $(echo "${1:-}" | tr '-' ' '); do
  case $v in
    light) def="$def -DFLOOR_LIGHT" ;;
    rawgettype) def="$def -DFLOOR_RAWGET_TYPE" ;;
    whole) def="$def -DPICK_WHOLE" ;;
    nocount) def="$def -DPICK_NOCOUNT" ;;
    norange) def="$def -DPICK_NORANGE" ;;
    *) echo "unknown floor variant '$v'" >&2; exit 1 ;;
  esac
done
$CXX $CXXFLAGS $def -fPIC -shared $LUA_CFLAGS -I"$BENCH_DIR/lib" \
  "$here/bench_floor.cpp" -o "$OUT/bench_floor.so" $MODULE_LDFLAGS
