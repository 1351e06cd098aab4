#!/usr/bin/env bash
# scripts/bench.sh, as `make bench` runs it, over a bench folder as the build leaves it: programs,
# Qt's generated-source folders beside them (bench_x_autogen, which the first form tried to run and
# stopped on) and plain files. Every program runs, in name order, nothing else; the first program that
# fails stops the run, named; a folder without programs is told.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d -p "${TV_SCRIPT_WORK:-/tmp}" bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL [$row]: $*" >&2; sed 's/^/  | /' "$work/out" >&2; failures=$((failures + 1)); }
programa() { printf '#!/bin/sh\necho "ran %s"\nexit %s\n' "$(basename "$1")" "$2" > "$1"; chmod +x "$1"; }

dir="$work/Área de Trabalho/build/release/bench"
mkdir -p "$dir/bench_a_autogen/include" "$dir/CMakeFiles"
chmod +x "$dir/bench_a_autogen"
programa "$dir/bench_a" 0
programa "$dir/bench_b" 0
printf 'x' > "$dir/bench_b.json"

row="programs and what else the build leaves there"
if ! bash "$src/scripts/bench.sh" "$dir" > "$work/out" 2>&1; then fail "ended with an error"; fi
[ "$(grep '^ran' "$work/out" | tr '\n' ' ')" = "ran bench_a ran bench_b " ] || fail "ran: $(grep '^ran' "$work/out" | tr '\n' ' ')"
[ "$(grep -c '^== ' "$work/out")" = 2 ] || fail "announced other than the two programs"

row="a program that fails stops the run, named"
programa "$dir/bench_a" 3
if bash "$src/scripts/bench.sh" "$dir" > "$work/out" 2>&1; then fail "ended well"; fi
grep -qxF "bench: bench_a ended with status 3" "$work/out" || fail "the failing program not named"
! grep -q '^ran bench_b' "$work/out" || fail "went on after the failure"

row="a folder without programs"
rm -f "$dir/bench_a" "$dir/bench_b"
if bash "$src/scripts/bench.sh" "$dir" > "$work/out" 2>&1; then fail "ended well"; fi
grep -qF "bench: no benchmark program in $dir" "$work/out" || fail "not told"

if [ "$failures" -ne 0 ]; then echo "$failures failed" >&2; exit 1; fi
echo "all rows passed"
