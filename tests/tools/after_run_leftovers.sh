#!/usr/bin/env bash
# The suite's cleanup after the after_run and accented cases: removes each folder in /var/tmp that a case
# listed in LIST and did not remove itself, as when CTest killed it past its time limit (KILL: no
# trap of the case runs). The server its sample ran on is stopped first; it does not end with the
# case, having left the start script's process tree. Only the case's own checkouts and its own folder
# (where the case's work went to /var/tmp) are touched.
#   after_run_leftovers.sh LIST
set -euo pipefail
list=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
[ -e "$list" ] || exit 0
while IFS= read -r clone; do
  case "$clone" in
    /var/tmp/ostravelkin-clone.??????) servidor=$clone/build/sample/ostravelkin/servidor ;;
    /var/tmp/ostravelkin-acentos.??????) servidor="$clone/joão/Área de Trabalho/amostra/servidor" ;;
    /var/tmp/ostravelkin.??????) servidor=$clone/sample/servidor ;;
    *) echo "after_run_leftovers: not a checkout of the case, left alone: $clone" >&2; continue ;;
  esac
  if [ -d "$clone" ] && [ ! -L "$clone" ]; then
    bash "$src/scripts/firebird-server.sh" stop "$servidor" >/dev/null 2>&1 || true
    rm -rf "$clone"
    echo "after_run_leftovers: removed $clone, left by an after_run case that was ended"
  fi
done < "$list"
rm -f "$list"
