#!/bin/sh
# Run-time micro-benchmark of bound classes: instructions per operation under
# callgrind, for the ombix binding and for the same class bound by hand, on each
# Lua flavour the build has a runtime for.
# Usage: bench/classes_runtime.sh <build dir> [flavour...]  (a build of this
# repository; flavours from 5.1 5.2 5.3 5.4 luajit, default: every one it built)
set -e
build=$(cd "${1:?usage: $0 <build dir> [flavour...]}" && pwd)
shift
here=$(cd "$(dirname "$0")/classes_runtime" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

flavours="$*"
if [ -z "$flavours" ]; then
  for f in 5.1 5.2 5.3 5.4 luajit; do
    tag=$f
    [ $f = luajit ] && tag=jit
    [ -f "$build/runtime/libombix$tag.a" ] && flavours="$flavours $f"
  done
fi

"$build/host/ombix" -n counter -o "$work/counter_bind.cpp" "$here/counter.pkg"

# instructions of a whole run: binary, scenario, iterations
ir () {
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$work/$1" "$2" "$3" 2>&1 |
    sed -n 's/.*refs: *//p' | tr -d ,
}

# the difference of two runs leaves the cost of the extra iterations only
small=100000
large=200000
per () {
  echo $(( ($(ir "$1" "$2" $large) - $(ir "$1" "$2" $small)) / (large - small) ))
}

echo "instructions per operation (the Lua loop included), under callgrind"
for f in $flavours; do
  module=lua$f
  tag=$f
  if [ $f = luajit ]; then module=luajit; tag=jit; fi
  for variant in checked release; do
    defines=""
    [ $variant = release ] && defines=-DOMBIX_RELEASE
    c++ -O2 $defines -I"$here" -I"$here/../../runtime" $(pkg-config --cflags $module) \
      "$work/counter_bind.cpp" "$here/bench.cpp" "$build/runtime/libombix$tag.a" \
      $(pkg-config --libs $module) -o "$work/bench_$variant"
  done
  echo "== $module"
  printf '%-12s %14s %14s %14s\n' operation ombix ombix-release hand-written
  for op in call read newdelete; do
    printf '%-12s %14s %14s %14s\n' "$op" "$(per bench_checked $op)" "$(per bench_release $op)" \
      "$(per bench_checked hand_$op)"
  done
done
