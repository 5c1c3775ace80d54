#!/bin/bash
# The least the shared bench's rows can cost with what ombix keeps visible: the
# lookup of members (peer table, raw class field before getter, accessors that
# check their object), one box per address, and overload resolution (argument
# count, whole numbers in range). Two bindings of benchlib written by hand to
# those rules at the fewest Lua API calls (members/, overloads/) become columns
# of a private copy of the shared bench, beside hand and ombix.
#
# Usage (from a build of this repository):
#   OMBIX_BIN=build/host/ombix OMBIX_RUNTIME=runtime bench/floor/run.sh [run.sh options]
# e.g. --only "hand ombix floor floor-light hand-jit ombix-jit floor-jit" --no-wall --no-gen
# BENCH_DIR: the shared bench (default: ../shared/bench beside the checkout).
set -e
here=$(cd "$(dirname "$0")" && pwd)
shared=${BENCH_DIR:-$here/../../../shared/bench}
[ -x "$shared/run.sh" ] || { echo "no shared bench at $shared (set BENCH_DIR)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$shared" "$work/bench"
cp -r "$here/members" "$work/bench/peers/floor"
cp -r "$here/overloads" "$work/bench/peers/floor-pick"
cat >> "$work/bench/COLUMNS" <<'COLS'
floor               peers/floor        lua5.1
floor-light         peers/floor        lua5.1   light
floor-5.4           peers/floor        lua5.4   rawgettype
floor-light-5.4     peers/floor        lua5.4   light-rawgettype
floor-jit           peers/floor        luajit
floor-light-jit     peers/floor        luajit   light
ombix-rel-5.4       ombix              lua5.4   release
ombix-rel-jit       ombix              luajit   release
pick-floor          peers/floor-pick   lua5.1   trunc
pick-floor-whole    peers/floor-pick   lua5.1
pick-floor-nocount  peers/floor-pick   lua5.1   nocount
pick-floor-norange  peers/floor-pick   lua5.1   norange
pick-floor-5.4      peers/floor-pick   lua5.4   trunc
pick-floor-jit      peers/floor-pick   luajit   trunc
COLS
"$work/bench/run.sh" "$@"
