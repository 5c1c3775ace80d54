#!/bin/sh
# Build an overloads-floor column of the shared bench (see ../run.sh). Argument:
# nocount, norange, bare (both left out) or trunc (range test only, no whole
# test: what the chain's integer check takes).
set -e
here=$(cd "$(dirname "$0")" && pwd)
def=""
case "${1:-}" in
  nocount) def="-DFP_NOCOUNT" ;;
  norange) def="-DFP_NORANGE" ;;
  bare) def="-DFP_NOCOUNT -DFP_NORANGE" ;;
  trunc) def="-DFP_TRUNC" ;;
esac
$CXX $CXXFLAGS $def -fPIC -shared $LUA_CFLAGS -I"$BENCH_DIR/lib" \
  "$here/bench_fp.cpp" -o "$OUT/bench_fp.so" $MODULE_LDFLAGS
