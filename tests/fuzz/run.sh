#!/bin/sh
# Fuzzes the generator for a fixed time, starting from the committed seed corpus.
# usage: run.sh path/to/ombix_fuzz SECONDS [CORPUS_DIR] [more libFuzzer options]
# New inputs go to CORPUS_DIR (default: a scratch directory, removed afterwards);
# a finding is written into the working directory as crash-*, timeout-* or oom-*,
# and the run fails.
set -eu
fuzzer=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
scratch=""
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  corpus=$1
  shift
  mkdir -p "$corpus"
else
  scratch=$(mktemp -d)
  corpus=$scratch
  trap 'rm -rf "$scratch"' EXIT
fi
# a hang is an input that takes 10 s; the largest input is 8 KB
"$fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=8192 -print_final_stats=1 \
  -dict="$here/generator.dict" "$@" "$corpus" "$here/corpus"
