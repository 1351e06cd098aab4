#!/usr/bin/env bash
# The benchmarks' short run from a build under /tmp, where many people and containers clone: a
# benchmark program copied into a folder of /tmp (its path with spaces and accents) runs in its short
# form there, its results written beside it, as the suite's short entries run it. As root the short
# run makes /tmp/firebird useless to the engine: the rest of /tmp, this build among it, stays seen.
#   bench_short_tmp_test.sh PROGRAM
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
base=$(mktemp -d /tmp/tv-bench-clone.XXXXXX)
trap 'rm -rf "$base"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
chmod 755 "$base"
bench="$base/Área de Trabalho/tarvondo/build/bench"
(umask 022 && mkdir -p "$bench")
cp -- "$1" "$bench/"
bash "$src/tests/tools/bench_short_test.sh" "$bench/$(basename "$1")" "$bench/short"
[ -s "$bench/short/$(basename "$1")/resultado.json" ] || { echo "FAIL: no results beside the build under /tmp" >&2; exit 1; }
echo "1 passed, 0 failed"
