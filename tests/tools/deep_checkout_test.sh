#!/usr/bin/env bash
# `make test` from a checkout where people keep projects: a path of 90 characters, with accented
# letters. Of the suite, what depends on the checkout's depth is the folder of the suite's server
# (build/test/fbserver in the checkout), and the tests that name a database of that server in the
# ERP's CONFIG.INI (whose values hold 100 characters) are the ones it touches: they run here against a
# server started as the suite starts its own, in such a checkout's build folder.
#   deep_checkout_test.sh run WORK PROGRAM FILTER [PROGRAM FILTER]...
#   deep_checkout_test.sh cleanup WORK    (the suite's cleanup: the server of a run that was killed)
set -euo pipefail
mode=$1 work=$2
shift 2
src=$(cd "$(dirname "$0")/../.." && pwd)
export LC_ALL=C.UTF-8  # characters counted as a person counts them
deep="$work/deep-checkout"
base="$deep/verificação/Área de Trabalho/projetos"
name=tarvondo
while (( ${#base} + 1 + ${#name} < 90 )); do name="$name-"; done
checkout="$base/$name"
server="$checkout/build/test/fbserver"

clean() {
  if [ -d "$deep" ]; then
    bash "$src/scripts/firebird-server.sh" stop "$server" >/dev/null 2>&1 || true
    rm -rf "$deep"
  fi
}
clean
[ "$mode" = cleanup ] && exit 0

trap clean EXIT
mkdir -p "$checkout/build/test"
# The server may run as the engine's account: it must reach its folder.
f="$checkout/build/test"
while [ "$f" != "$work" ]; do chmod 711 "$f"; f=$(dirname "$f"); done
echo "checkout: $checkout (${#checkout} characters)"
bash "$src/scripts/firebird-server.sh" start "$server"
failed=0
while [ $# -ge 2 ]; do
  program=$1 filter=$2
  shift 2
  echo "== $(basename "$program") --gtest_filter=$filter"
  # Each must run its tests (none skipped for want of a server) and pass them.
  if ! TV_FB_SERVER_STATE="$server/state" "$program" "--gtest_filter=$filter" 2>&1 | tee "$deep/out" ||
     ! grep -q '^\[  PASSED  \] [1-9]' "$deep/out" || grep -q '^\[  SKIPPED \]' "$deep/out"; then
    failed=$((failed + 1))
  fi
done
if [ "$failed" -ne 0 ]; then echo "$failed of the programs failed from $checkout" >&2; exit 1; fi
echo "every program passed from $checkout"
