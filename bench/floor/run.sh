#!/bin/bash
# The least the shared bench's rows can cost with what ombix keeps visible: the
# lookup of members (peer table, raw class field before getter, accessors that
# check their object), one box per address, and overload resolution (argument
# count, numbers in range). benchlib bound by hand to those rules at the fewest
# Lua API calls (bench_floor.cpp) becomes columns of a private copy of the
# shared bench, beside hand and ombix.
#
# Usage (from a build of this repository):
#   OMBIX_BIN=build/host/ombix OMBIX_RUNTIME=runtime bench/floor/run.sh [run.sh options]
# e.g. --only "hand ombix floor floor-light hand-jit ombix-jit floor-jit" --no-wall --no-gen
# SHARED_BENCH: the shared bench (default: ../shared/bench beside the checkout).
set -e
here=$(cd "$(dirname "$0")" && pwd)
shared=${SHARED_BENCH:-$here/../../../shared/bench}
[ -x "$shared/run.sh" ] || { echo "no shared bench at $shared (set SHARED_BENCH)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$shared" "$work/bench"
mkdir "$work/bench/peers/floor"
cp "$here/bench_floor.cpp" "$here/build.sh" "$here/adapter.lua" "$work/bench/peers/floor"
cat >> "$work/bench/COLUMNS" <<'COLS'
floor               peers/floor   lua5.1
floor-light         peers/floor   lua5.1   light
floor-whole         peers/floor   lua5.1   whole
floor-nocount       peers/floor   lua5.1   nocount
floor-norange       peers/floor   lua5.1   norange
floor-5.4           peers/floor   lua5.4   rawgettype
floor-light-5.4     peers/floor   lua5.4   light-rawgettype
floor-jit           peers/floor   luajit
floor-light-jit     peers/floor   luajit   light
ombix-rel-5.4       ombix         lua5.4   release
ombix-rel-jit       ombix         luajit   release
COLS
"$work/bench/run.sh" "$@"
