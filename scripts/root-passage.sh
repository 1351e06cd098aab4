#!/usr/bin/env bash
# Run as root: the suite and the sample run servers as the engine's account (firebird) and programs as
# other accounts (nobody, daemon), which must pass every folder on the way to FOLDER (this checkout).
# A folder of root's that one of them cannot pass (root's home, 0700) lets that account pass, and only
# pass: an ACL entry of x for it alone, so nothing there is listed and no file's own mode is changed.
# Each grant is said, with the command that takes it back. A folder of anyone else's that stops one of
# them is named, and the run ends. As any other user it does nothing: its programs run as itself.
#   root-passage.sh FOLDER ACCOUNT...
set -euo pipefail
[ "$(id -u)" -eq 0 ] || exit 0
target=$(realpath -- "$1"); shift
IFS=/ read -r -a parts <<< "${target#/}"
for account in "$@"; do
  id -u "$account" >/dev/null 2>&1 || continue
  f=
  for part in "${parts[@]}"; do
    [ -n "$part" ] || continue
    f=$f/$part
    runuser -u "$account" -- test -x "$f" 2>/dev/null && continue
    if [ "$(stat -c %u -- "$f")" = 0 ] && command -v setfacl >/dev/null && setfacl -m "u:$account:x" -- "$f" &&
       runuser -u "$account" -- test -x "$f" 2>/dev/null; then
      echo "root-passage: $account, which runs some of root's servers or test programs, may now pass $f" \
           "(an ACL entry: setfacl -x u:$account '$f' takes it back)"
    else
      echo "root-passage: $account, which runs some of root's servers or test programs, cannot pass $f on the way" \
           "to $target; let it pass (setfacl -m u:$account:x '$f'), or work in a folder it can reach" >&2
      exit 1
    fi
  done
done
