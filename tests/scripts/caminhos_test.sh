#!/usr/bin/env bash
# `make test` from a checkout whose path holds a space, accented letters and a ':': a copy of the
# checkout configured with the suite's own settings (Debug, sanitizers, tests), and its smallest entry
# with suppressions of its own built as the suite builds it and run by CTest as the suite runs it. The
# entry keeps leak checks on with its suppressions (named by a path in LSAN_OPTIONS, which the
# sanitizers cut at a space or ':', they stop it before main), and loads the layers it links (shared,
# they are found through its RPATH, a list the loader cuts at ':': where the build folder's path holds
# one, the layers are static). The compilers are the tree's that runs this one; no compiler cache: the
# copy is built from its sources, as a fresh clone is.
#   caminhos_test.sh CC CXX
set -euo pipefail
cc=$1
cxx=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d -p "${TV_SCRIPT_WORK:-/var/tmp}" caminhos.XXXXXX)
trap 'rm -rf "$work"' EXIT
trap 'exit 143' TERM INT
# Not even a compiler that is ccache's link to the real one.
export CCACHE_DISABLE=1
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
entry=test_scripts_supressoes
row="Área de Trabalho/pro:jetos"
fail() { echo "FAIL [$row]: $*" >&2; tail -n 60 "$work/out" >&2 2>/dev/null || true; exit 1; }
dir="$work/$row/tarvondo"
mkdir -p "$dir"
# The checkout's files as a clone has them (its build folders left out).
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp -P --parents -t "$dir" 2>/dev/null) ||
    fail "copy"
else
  tar -C "$src" --exclude=./build -cf - . | tar -C "$dir" -xf -
fi
build="$dir/build/test"
cmake -S "$dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTV_SANITIZE=ON -DTV_TESTS=ON \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" > "$work/out" 2>&1 || fail "configure"
[ "$(sed -n 's/^TV_SHARED_LAYERS:BOOL=//p' "$build/CMakeCache.txt")" = OFF ] ||
  fail "the layers are shared in a build folder whose path holds ':'"
! grep -qi '^CMAKE_C\(XX\)\?_COMPILER_LAUNCHER:[^=]*=.' "$build/CMakeCache.txt" || fail "a compiler launcher was configured"
cmake --build "$build" -j "${TV_CAMINHOS_JOBS:-4}" --target "$entry" > "$work/out" 2>&1 || fail "build"
(cd "$build" && ctest -R "^$entry\$" --output-on-failure) > "$work/out" 2>&1 || fail "run"
grep -q "100% tests passed" "$work/out" || fail "the entry did not run"
echo "every row passed"
