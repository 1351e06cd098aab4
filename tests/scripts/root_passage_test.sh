#!/usr/bin/env bash
# root-passage.sh, as root: a folder of root's closed to others on the way to a checkout (root's home,
# 0700) lets each account named pass it and nothing more (no listing, others' bits unchanged), and
# then a server of root's, run as the engine's account, starts below it, which it could not before;
# a second run grants nothing; a folder of another account's on the way is named and left as it is.
# The suite's check (--everyone) grants nothing and names a folder that stops any account.
# The folders a server start of root's makes let that account pass whatever the umask.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: only root's servers and test programs run as other accounts"; exit 77
fi
for a in firebird nobody; do id -u "$a" >/dev/null 2>&1 || { echo "FAIL: no account $a"; exit 1; }; done
t=$(mktemp -d)
chmod 711 "$t"
servers=()
cleanup() {
  local s
  for s in "${servers[@]}"; do bash "$src/scripts/firebird-server.sh" stop "$s" >/dev/null 2>&1 || true; done
  rm -rf "$t"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
as() { local a=$1; shift; runuser -u "$a" -- "$@" 2>/dev/null; }

casa="$t/casa de root"
projeto="$casa/Área de Trabalho/projetos/tarvondo"
mkdir -p "$projeto"
chmod 700 "$casa"
chmod 775 "$casa/Área de Trabalho" "$casa/Área de Trabalho/projetos" "$projeto"

# Closed: the engine's account cannot start a server of root's there.
servers+=("$projeto/antes")
if bash "$src/scripts/firebird-server.sh" start "$projeto/antes" >"$t/antes.out" 2>&1; then
  fail "a server started below a folder the engine's account cannot pass: $(cat "$t/antes.out")"
fi
[ "$(cat "$t/antes.out")" = "firebird-server: the engine's account firebird, which runs root's servers, cannot reach $projeto/antes; let it pass the folders on the way (scripts/root-passage.sh FOLDER firebird)" ] ||
  fail "the refused start said: $(cat "$t/antes.out")"

out=$(bash "$src/scripts/root-passage.sh" "$projeto" firebird nobody) || fail "the passage failed: $out"
expected="root-passage: firebird, which runs root's servers, may now pass $casa (an ACL entry: setfacl -x u:firebird '$casa' takes it back)
root-passage: nobody, which runs root's servers, may now pass $casa (an ACL entry: setfacl -x u:nobody '$casa' takes it back)"
[ "$out" = "$expected" ] || fail "the passage said: $out"
acl=$(getfacl -cp -- "$casa" | grep -v -e '^mask::' -e '^$' | sort | paste -sd' ')
[ "$acl" = "group::--- other::--- user::rwx user:firebird:--x user:nobody:--x" ] || fail "the folder's ACL: $acl"
for a in firebird nobody; do
  as "$a" test -r "$projeto" || fail "$a cannot reach the checkout"
  ! as "$a" ls "$casa" >/dev/null || fail "$a may list the closed folder"
done
! as daemon test -x "$casa" || fail "an account not named may pass"

# The server now starts there, as the engine's account.
servers+=("$projeto/depois")
bash "$src/scripts/firebird-server.sh" start "$projeto/depois" >"$t/depois.out" 2>&1 ||
  fail "the server did not start after the passage: $(cat "$t/depois.out")"
[ "$(stat -c %U "$projeto/depois/root/security3.fdb" 2>/dev/null)" = firebird ] || fail "the server's files are not the engine's account's"

again=$(bash "$src/scripts/root-passage.sh" "$projeto" firebird nobody) || fail "the second passage failed: $again"
[ -z "$again" ] || fail "the second passage granted again: $again"

# The folders a start of root's makes let the engine's account pass under umask 077 too.
servers+=("$t/feita/sob 077/servidor")
(umask 077; exec bash "$src/scripts/firebird-server.sh" start "$t/feita/sob 077/servidor") >"$t/077.out" 2>&1 ||
  fail "the server did not start in folders made under umask 077: $(cat "$t/077.out")"
modes=$(stat -c %a "$t/feita" "$t/feita/sob 077" "$t/feita/sob 077/servidor" | paste -sd' ')
[ "$modes" = "701 701 701" ] || fail "the folders made under umask 077: $modes"

# For the suite, whose programs run as accounts of its own making too, nothing is granted: a folder
# that stops any account is named with the chmod that opens it; once open, the check passes quietly.
if err=$(bash "$src/scripts/root-passage.sh" --everyone "$projeto" 2>&1); then fail "the closed folder passed the check: $err"; fi
[ "$err" = "root-passage: as root the tests run programs as other accounts, some of their own making, which cannot pass $casa on the way to $projeto; let every account pass it (chmod o+x '$casa': nothing in it is listed), or run the suite from a checkout they can reach" ] ||
  fail "the check said: $err"
acl_after=$(getfacl -cp -- "$casa" | grep -v -e '^mask::' -e '^$' | sort | paste -sd' ')
[ "$acl_after" = "$acl" ] || fail "the check changed the folder's ACL: $acl_after"
chmod o+x "$casa"
err=$(bash "$src/scripts/root-passage.sh" --everyone "$projeto" 2>&1) || fail "the open folder failed the check: $err"
[ -z "$err" ] || fail "the check of an open way said: $err"

# Another account's folder on the way: named, the run ends, nothing granted.
alheia="$t/de nobody"
mkdir -p "$alheia/projetos"
chown nobody "$alheia"
chmod 700 "$alheia"
if err=$(bash "$src/scripts/root-passage.sh" "$alheia/projetos" firebird 2>&1); then fail "another's folder was passed: $err"; fi
[ "$err" = "root-passage: firebird, which runs root's servers, cannot pass $alheia on the way to $alheia/projetos; let it pass (setfacl -m u:firebird:x '$alheia'), or work in a folder it can reach" ] ||
  fail "the refusal said: $err"
! getfacl -cp -- "$alheia" | grep -q '^user:[^:]' || fail "another's folder was given an ACL entry"

[ "$failures" -eq 0 ] || exit 1
echo "1 passed, 0 failed"
