#!/usr/bin/env bash
# `make test` from a checkout whose path holds spaces, accented letters, a quote or ':': a small
# program built and run there as the suite builds and runs its own (cmake/Layers.cmake's helpers, the
# same compiler and sanitizers) gets the folders the suite names whole, and its LeakSanitizer
# suppressions apply (named by a path in LSAN_OPTIONS, which the sanitizers cut at a space or ':',
# they stop it before main). A '"' is no row: CMake itself configures no build folder whose path
# holds one.
#   caminhos_test.sh CXX SANITIZE
set -euo pipefail
cxx=$1
sanitize=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d -p "${TV_SCRIPT_WORK:-/var/tmp}" caminhos.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL [$row]: $*" >&2; cat "$work/out" >&2 2>/dev/null || true; failures=$((failures + 1)); }
failures=0
for row in "Área de Trabalho/projetos" "Área de Trabalho/d'Ávila" "Área de Trabalho/pro:jetos,1"; do
  dir="$work/$row/tarvondo"
  mkdir -p "$dir"
  cp "$src"/tests/scripts/caminhos/* "$dir"
  if ! cmake -S "$dir" -B "$dir/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DTV_SANITIZE="$sanitize" \
       -DTV_REPO="$src" > "$work/out" 2>&1; then fail "configure"; continue; fi
  if ! cmake --build "$dir/build" > "$work/out" 2>&1; then fail "build"; continue; fi
  if ! (cd "$dir/build" && ctest --output-on-failure -V) > "$work/out" 2>&1; then fail "run"; continue; fi
  for line in "TV_SOURCE_DIR=$dir" "TV_BINARY_DIR=$dir/build"; do
    grep -qxF "1: $line" "$work/out" ||
      fail "the program did not get $line"
  done
done
if [ "$failures" -ne 0 ]; then echo "$failures failed" >&2; exit 1; fi
echo "every row passed"
