#!/usr/bin/env bash
# Run as root: the sample runs its server as the engine's account (firebird), which must pass every
# folder on the way to FOLDER. A folder of root's that it cannot pass (root's home, 0700) lets it pass,
# and only pass: an ACL entry of x for that account alone, so nothing there is listed and no file's
# own mode is changed. Each grant is said, with the command that takes it back. A folder of anyone
# else's that stops it is named, and the run ends.
# With --everyone nothing is granted: the suite runs programs as accounts of its own making too, which
# no entry can name ahead, so every account must pass already; the first folder that stops one is
# named with the chmod that opens it, and the run ends. As any other user it does nothing: its
# servers and programs run as itself.
#   root-passage.sh FOLDER ACCOUNT...
#   root-passage.sh --everyone FOLDER
set -euo pipefail
[ "$(id -u)" -eq 0 ] || exit 0
everyone=0
if [ "${1:-}" = --everyone ]; then everyone=1; shift; fi
target=$(realpath -- "$1"); shift
IFS=/ read -r -a parts <<< "${target#/}"

if (( everyone )); then
  # A number no account or group has, in no group: any account of the suite's making.
  n=47000
  while getent passwd "$n" >/dev/null || getent group "$n" >/dev/null; do n=$((n + 1)); done
  f=
  for part in "${parts[@]}"; do
    [ -n "$part" ] || continue
    f=$f/$part
    setpriv --reuid="$n" --regid="$n" --clear-groups test -x "$f" 2>/dev/null && continue
    echo "root-passage: as root the tests run programs as other accounts, some of their own making, which cannot" \
         "pass $f on the way to $target; let every account pass it (chmod o+x '$f': nothing in it is listed)," \
         "or run the suite from a checkout they can reach" >&2
    exit 1
  done
  exit 0
fi

for account in "$@"; do
  id -u "$account" >/dev/null 2>&1 || continue
  f=
  for part in "${parts[@]}"; do
    [ -n "$part" ] || continue
    f=$f/$part
    runuser -u "$account" -- test -x "$f" 2>/dev/null && continue
    if [ "$(stat -c %u -- "$f")" = 0 ] && command -v setfacl >/dev/null && setfacl -m "u:$account:x" -- "$f" &&
       runuser -u "$account" -- test -x "$f" 2>/dev/null; then
      echo "root-passage: $account, which runs root's servers, may now pass $f" \
           "(an ACL entry: setfacl -x u:$account '$f' takes it back)"
    else
      echo "root-passage: $account, which runs root's servers, cannot pass $f on the way" \
           "to $target; let it pass (setfacl -m u:$account:x '$f'), or work in a folder it can reach" >&2
      exit 1
    fi
  done
done
