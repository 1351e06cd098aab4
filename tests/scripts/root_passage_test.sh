#!/usr/bin/env bash
# root-passage.sh, as root: a folder of root's closed to others on the way to a checkout (root's home,
# 0700) lets each account named pass it and nothing more (no listing, others' bits unchanged), and
# then a server of root's, run as the engine's account, starts below it, which it could not before;
# a second run grants nothing; a folder of another account's on the way is named and left as it is.
# The suite's check (--everyone) grants nothing and names a folder that stops any account.
# The folders a server start of root's makes let that account pass whatever the umask.
# With --while the entries made go when the run ends, by itself or killed; the ACL's mask is kept (an
# entry it closes stays closed, an account it closes is refused); a link of another account's on the
# way is refused, root's own followed. The suite's run in a folder of root's closed to others: its
# accounts (the engine's, nobody, a number no account has) reach the checkout in the run alone, which
# sees nothing else of the folder; outside, the folder is as it was during the run and after it.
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

# Waits, up to a minute, until `cond` holds (a watcher that polls the process it waits on).
ate() { local _; for _ in $(seq 1 600); do "$@" && return 0; sleep 0.1; done; return 1; }
entradas() { getfacl -cp -- "$1" | sort | paste -sd' '; }

# --while: the entries made go once the run that needed them ended, whether it ended by itself or was
# killed; entries that were there before stay.
for fim in normal KILL; do
  casa2="$t/casa $fim"
  mkdir -p "$casa2/projeto/servidor"
  chmod 700 "$casa2"
  chmod 755 "$casa2/projeto" "$casa2/projeto/servidor"
  antes=$(entradas "$casa2")
  mkfifo "$t/pronto $fim" "$t/fim $fim"
  # The run: it takes the passage for itself and waits to be told to end, or is killed.
  bash -c 'bash "$1" --while $$ "$2" firebird >"$3"; echo $? >"$4"; read -r _ <"$5"' _ \
    "$src/scripts/root-passage.sh" "$casa2/projeto/servidor" "$t/saida $fim" "$t/pronto $fim" "$t/fim $fim" &
  run=$!
  read -r rc <"$t/pronto $fim"
  [ "$rc" = 0 ] || fail "$fim: the passage ended with $rc"
  [ "$(cat "$t/saida $fim")" = "root-passage: firebird, which runs root's servers, may now pass $casa2 (an ACL entry, taken back when this run ends)" ] ||
    fail "$fim: the passage said: $(cat "$t/saida $fim")"
  as firebird test -x "$casa2/projeto/servidor" || fail "$fim: firebird cannot pass during the run"
  if [ "$fim" = KILL ]; then kill -KILL "$run"; else echo >"$t/fim $fim"; fi
  { wait "$run"; } 2>/dev/null || true
  ate eval '[ "$(entradas "$casa2")" = "$antes" ]' || fail "$fim: after the run the folder's ACL is $(entradas "$casa2")"
  [ "$(stat -c %a "$casa2")" = 700 ] || fail "$fim: after the run the folder's mode is $(stat -c %a "$casa2")"
  ! as firebird test -x "$casa2/projeto" || fail "$fim: firebird may still pass after the run"
done

# The mask is kept: an entry it closes stays closed, and an account it would close is refused with
# nothing left on the folder.
mascarada="$t/mascarada"
mkdir -p "$mascarada/projeto"
chmod 755 "$mascarada/projeto"
setfacl -m u:daemon:rwx "$mascarada"
chmod 700 "$mascarada"
antes=$(entradas "$mascarada")
if err=$(bash "$src/scripts/root-passage.sh" "$mascarada/projeto" firebird 2>&1); then fail "a folder whose mask closes the entry was passed: $err"; fi
[ "$err" = "root-passage: the ACL's mask of $mascarada closes an entry for firebird; the mask is left as it is
root-passage: firebird, which runs root's servers, cannot pass $mascarada on the way to $mascarada/projeto; let it pass (setfacl -m u:firebird:x '$mascarada'), or work in a folder it can reach" ] ||
  fail "the masked folder's refusal said: $err"
[ "$(entradas "$mascarada")" = "$antes" ] || fail "the masked folder's ACL became $(entradas "$mascarada")"
! as daemon test -x "$mascarada" || fail "an entry the mask closed was opened"

# A link of another account's on the way is not followed: through it a folder of root's would be opened.
ligada="$t/ligada"
mkdir -p "$ligada/projeto" "$t/de nobody 2"
chmod 700 "$ligada"
chmod 755 "$ligada/projeto"
chown nobody "$t/de nobody 2"
ln -s "$ligada/projeto" "$t/de nobody 2/atalho"
chown -h nobody "$t/de nobody 2/atalho"
antes=$(entradas "$ligada")
for modo in firebird --everyone; do
  if [ "$modo" = firebird ]; then args=("$t/de nobody 2/atalho" firebird); else args=(--everyone "$t/de nobody 2/atalho" -- true); fi
  if err=$(bash "$src/scripts/root-passage.sh" "${args[@]}" 2>&1); then fail "$modo: another's link was followed: $err"; fi
  [ "$err" = "root-passage: $t/de nobody 2/atalho, on the way to $t/de nobody 2/atalho, is a link of another account's (nobody), which could lead to any folder of root's: it is not followed; name the folder it leads to" ] ||
    fail "$modo: the link's refusal said: $err"
done
[ "$(entradas "$ligada")" = "$antes" ] || fail "through another's link the folder's ACL became $(entradas "$ligada")"
# Root's own link is followed, `..` after it taken as the kernel takes it.
ln -s "$ligada/projeto" "$t/atalho de root"
out=$(bash "$src/scripts/root-passage.sh" --while $$ "$t/atalho de root/../projeto" firebird) || fail "root's link was refused: $out"
[ "$out" = "root-passage: firebird, which runs root's servers, may now pass $ligada (an ACL entry, taken back when this run ends)" ] ||
  fail "through root's link the passage said: $out"

# The suite's run (--everyone with a command): in a folder of root's closed to others it runs where
# every account may pass to the checkout and nothing else of the folder is seen; outside, nothing
# changes, during the run or after it, however it ends.
fechada="$t/casa fechada"
checkout="$fechada/Área de Trabalho/projetos/tarvondo"
mkdir -p "$checkout"
chmod 700 "$fechada"
chmod 755 "$fechada/Área de Trabalho" "$fechada/Área de Trabalho/projetos" "$checkout"
printf '#!/bin/sh\necho "$(id -u) passou"\n' >"$checkout/programa"
chmod 755 "$checkout/programa"
touch "$fechada/segredo"
antes="$(stat -c %a "$fechada") $(entradas "$fechada")"
livre=4300000
while getent passwd "$livre" >/dev/null; do livre=$((livre + 1)); done
for fim in normal KILL; do
  mkfifo "$t/pronto suite $fim" "$t/fim suite $fim"
  # The run tells its process (the one the suite's run is), or that it ended before its command.
  (cd "$checkout" && bash "$src/scripts/root-passage.sh" --everyone . -- bash -c '
     for u in firebird nobody "$1"; do setpriv --reuid="$u" --regid=65534 --clear-groups ./programa; done
     ls -A "$2"
     echo $$ >"$3"; read -r _ <"$4"' _ "$livre" "$fechada" "$t/pronto suite $fim" "$t/fim suite $fim" ||
     echo "ended $?" 1<>"$t/pronto suite $fim") >"$t/suite $fim" 2>"$t/suite $fim.err" &
  sub=$!
  read -r run <"$t/pronto suite $fim"
  [[ "$run" =~ ^[0-9]+$ ]] || { fail "$fim: the suite's run $run: $(cat "$t/suite $fim.err")"; wait "$sub" || true; continue; }
  [ "$(cat "$t/suite $fim")" = "$(id -u firebird) passou
65534 passou
$livre passou
Área de Trabalho" ] || fail "$fim: the suite's run saw: $(cat "$t/suite $fim")"
  ! as nobody test -x "$checkout" || fail "$fim: outside the run nobody may pass during it"
  [ "$(stat -c %a "$fechada") $(entradas "$fechada")" = "$antes" ] || fail "$fim: during the run the folder became $(stat -c %a "$fechada") $(entradas "$fechada")"
  if [ "$fim" = KILL ]; then kill -KILL "$run"; else echo >"$t/fim suite $fim"; fi
  { wait "$sub"; } 2>/dev/null || true
  [ "$(stat -c %a "$fechada") $(entradas "$fechada")" = "$antes" ] || fail "$fim: after the run the folder is $(stat -c %a "$fechada") $(entradas "$fechada")"
  ! findmnt -rn -T "$fechada" -o TARGET | grep -qx "$fechada" || fail "$fim: a mount stays on the folder"
  [ "$(ls -A "$fechada" | paste -sd' ')" = "segredo Área de Trabalho" ] || fail "$fim: the folder holds $(ls -A "$fechada")"
done
[ "$(cat "$t/suite normal.err")" = "root-passage: $fechada cannot be passed by the accounts the tests run programs as: the run sees there only the way to $checkout, which they may pass; nothing on disk is changed" ] ||
  fail "the suite's run said: $(cat "$t/suite normal.err")"

[ "$failures" -eq 0 ] || exit 1
echo "1 passed, 0 failed"
