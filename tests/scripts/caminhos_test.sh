#!/usr/bin/env bash
# `make test` from a checkout whose path holds spaces and accented letters, and from one whose path
# holds a ':': a copy of the checkout configured with the suite's own settings (Debug, sanitizers,
# tests), one sales test entry built as the suite builds it and run by CTest as the suite runs it.
# The entry keeps leak checks on with its suppressions (named by a path in LSAN_OPTIONS, which the
# sanitizers cut at a space or ':', they stop it before main), and finds its shared layers through
# its RPATH, a list the loader cuts at ':' (where the build folder's path holds one, the layers are
# static). Sanitizers whatever the tree that runs this one; the compilers and the compiler cache its.
#   caminhos_test.sh CC CXX [LAUNCHER]
set -euo pipefail
cc=$1
cxx=$2
launcher=${3:-$(command -v ccache || true)}
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d -p "${TV_SCRIPT_WORK:-/var/tmp}" caminhos.XXXXXX)
trap 'rm -rf "$work"' EXIT
trap 'exit 143' TERM INT
# An entry whose program checks leaks with suppressions of its own, and the fixture it needs.
entry=test_sales_orders_reports_impressoes
targets=(test_sales_orders_reports_impressoes test_sales_model)
# The compiler cache where it works for this user (its folder may be another's).
if [ -n "$launcher" ]; then
  echo 'int main() { return 0; }' > "$work/sonda.c"
  "$launcher" "$cc" -c "$work/sonda.c" -o "$work/sonda.o" >/dev/null 2>&1 || launcher=
fi
fail() { echo "FAIL [$row]: $*" >&2; tail -n 60 "$work/out" >&2 2>/dev/null || true; failures=$((failures + 1)); }
failures=0
for row in "Área de Trabalho/projetos" "Área de Trabalho/pro:jetos"; do
  dir="$work/$row/tarvondo"
  mkdir -p "$dir"
  # The checkout's files as a clone has them (its build folders left out).
  if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$src" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp -P --parents -t "$dir" 2>/dev/null) ||
      { fail "copy"; continue; }
  else
    tar -C "$src" --exclude=./build -cf - . | tar -C "$dir" -xf -
  fi
  # Laid out as the checkout's own build/test, so that the compiler cache gives back its objects.
  build="$dir/build/test"
  if ! cmake -S "$dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTV_SANITIZE=ON -DTV_TESTS=ON \
       -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
       ${launcher:+-DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"} \
       > "$work/out" 2>&1; then fail "configure"; continue; fi
  shared=$(sed -n 's/^TV_SHARED_LAYERS:BOOL=//p' "$build/CMakeCache.txt")
  case $row in
    *:*) [ "$shared" = OFF ] || fail "the layers are shared in a build folder whose path holds ':'" ;;
    *)   [ "$shared" = ON ] || fail "the layers are not shared, as the suite builds them" ;;
  esac
  if ! cmake --build "$build" -j "${TV_CAMINHOS_JOBS:-4}" --target "${targets[@]}" > "$work/out" 2>&1; then
    fail "build"; continue
  fi
  # The engine takes a database's path with a ':' for a server's name: in such a checkout the suite
  # cannot make its local template in the build folder (the README says so), and the program makes
  # its own in the temporary folder, as when it runs alone.
  sem_fixture=()
  case $row in *:*) sem_fixture=(-FA '.*') ;; esac
  if ! (cd "$build" && ctest -R "^$entry\$" "${sem_fixture[@]}" --output-on-failure) > "$work/out" 2>&1; then
    fail "run"; continue
  fi
  grep -q "100% tests passed" "$work/out" || fail "the entry did not run"
done
if [ "$failures" -ne 0 ]; then echo "$failures failed" >&2; exit 1; fi
echo "every row passed"
