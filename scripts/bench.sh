#!/usr/bin/env bash
# `make bench`: runs every benchmark program of a build's bench folder, in name order, and stops at
# the first that does not end well, naming it. Only programs: the build keeps other files and
# folders there too (Qt's generated sources, for one).
#   bench.sh BENCH_FOLDER
# An interrupt (Ctrl-C: INT to the whole foreground group; TERM, which make passes to this script alone)
# is passed on to the benchmark that runs and waited for: the benchmark's watcher stops its servers and
# removes its folders. The benchmark runs in the background, as it would in front (INT and QUIT as a
# foreground program takes them), so that the trap runs at once rather than once it ended.
set -euo pipefail
dir=$1
found=0
running=
interrupted() {
  trap '' INT TERM HUP
  if [ -n "$running" ]; then
    kill "-$1" "$running" 2>/dev/null || true
    wait "$running" || true
  fi
  exit "$2"
}
trap 'interrupted INT 130' INT
trap 'interrupted TERM 143' TERM
trap 'interrupted HUP 129' HUP
for b in "$dir"/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  found=1
  echo "== $b"
  rc=0
  env --default-signal=INT,QUIT "$b" &
  running=$!
  wait "$running" || rc=$?
  running=
  if [ "$rc" -ne 0 ]; then
    echo "bench: $(basename "$b") ended with status $rc" >&2
    exit 1
  fi
done
if [ "$found" -eq 0 ]; then
  echo "bench: no benchmark program in $dir" >&2
  exit 1
fi
