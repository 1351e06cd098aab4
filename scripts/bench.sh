#!/usr/bin/env bash
# `make bench`: runs every benchmark program of a build's bench folder, in name order, and stops at
# the first that does not end well, naming it. Only programs: the build keeps other files and
# folders there too (Qt's generated sources, for one).
#   bench.sh BENCH_FOLDER
set -euo pipefail
dir=$1
found=0
for b in "$dir"/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  found=1
  echo "== $b"
  rc=0
  "$b" || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "bench: $(basename "$b") ended with status $rc" >&2
    exit 1
  fi
done
if [ "$found" -eq 0 ]; then
  echo "bench: no benchmark program in $dir" >&2
  exit 1
fi
