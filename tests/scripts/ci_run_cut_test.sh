#!/usr/bin/env bash
# ci_run_test.sh killed (a KILL, as CTest's time limit ends it) while a run of .ci/run that it started
# is in its root pass with the pass's server answering: once the test's output has ended (its watcher
# keeps it open until it is done), nothing that it made is left: its user and that user's group, its
# folder in /var/tmp, the pass's server and temporary folders; and nothing runs in its folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: ci_run_test.sh runs as root alone; the root pass runs this"
  exit 77
fi
scratch=$(mktemp -d)
pid=
folder=
user=
group=
# What runs for the cut test's folder: named in a process's environment or working folder.
ours() {
  local d
  [ -n "$folder" ] || return 0
  for d in /proc/[0-9]*; do
    [ "${d#/proc/}" != $$ ] && [ "${d#/proc/}" != "$BASHPID" ] || continue
    if grep -qzF -- "$folder/" "$d/environ" 2>/dev/null ||
       case "$(readlink "$d/cwd" 2>/dev/null)/" in "$folder"/*) true ;; *) false ;; esac; then
      echo "${d#/proc/}"
    fi
  done
}
cleanup() {
  local p
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
  if [ -n "$user" ] && id "$user" >/dev/null 2>&1; then pkill -KILL -U "$user" 2>/dev/null || true; fi
  for p in $(ours); do kill -KILL "$p" 2>/dev/null || true; done
  if [ -n "$user" ] && id "$user" >/dev/null 2>&1; then userdel -r "$user" >/dev/null 2>&1 || true; fi
  if [ -n "$group" ] && getent group "$group" >/dev/null; then groupdel "$group" || true; fi
  if [ -n "$folder" ]; then rm -rf "$folder"; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
alive() { kill -0 "$1" 2>/dev/null && ! grep -qE '^[0-9]+ \(.*\) Z' "/proc/$1/stat" 2>/dev/null; }
# When process $1 started (clock ticks since boot): a number given again to another process is not it.
started() { local s; s=$(cat "/proc/$1/stat" 2>/dev/null) || return 0; s=${s##*) }; read -r -a s <<< "$s"; echo "${s[19]}"; }

find /var/tmp -mindepth 1 -maxdepth 1 -name 'ci-run.*' > "$scratch/before"
mkfifo "$scratch/out.fifo"
cat "$scratch/out.fifo" > "$scratch/out" &
reader=$!
bash "$here/ci_run_test.sh" 900 > "$scratch/out.fifo" 2>&1 &
pid=$!
user=tvci-t$pid
group=tvci-g$pid
# Its folder, then its run's root pass with the pass's server answering (the pass names its temporary
# folder in the copy). A bound on a hang, not a measure.
served=
for _ in $(seq 1 12000); do
  alive "$pid" || break
  if [ -z "$folder" ]; then
    folder=$(find /var/tmp -mindepth 1 -maxdepth 1 -name 'ci-run.*' | grep -vxF -f "$scratch/before" | head -n 1 || true)
  fi
  if [ -n "$folder" ] && [ -e "$folder/ci/$user/.ci-tmp" ] &&
     [ -e "$folder/ci/$user/Área de Trabalho/projetos/tarvondo/build/served" ]; then
    served=1
    break
  fi
  sleep 0.05
done
[ -n "$served" ] || { echo "no root pass of its runs served: $(cat "$scratch/out")" >&2; exit 1; }
build="$folder/ci/$user/Área de Trabalho/projetos/tarvondo/build"
server_pid=$(sed -n 's/^pid=//p' "$build/test/fbserver/state")
server_start=$(started "$server_pid")
tmp=$(cat "$folder/ci/$user/.ci-tmp")
mapfile -t made < "$build/made"
kill -KILL "$pid"
{ wait "$pid"; } 2>/dev/null || true
pid=
# Read to its end: the test's watcher is done then. A bound on a hang, not a measure.
for _ in $(seq 1 6000); do alive "$reader" || break; sleep 0.05; done
alive "$reader" && fail "the test's output did not end"
! id "$user" >/dev/null 2>&1 || fail "its user $user is left"
! getent group "$group" >/dev/null || fail "its group $group is left"
[ ! -e "$folder" ] || fail "its folder $folder is left"
! { alive "$server_pid" && [ "$(started "$server_pid")" = "$server_start" ]; } ||
  fail "its run's server (the state's $server_pid) is left running"
for f in "$tmp" "${made[@]}"; do
  [ ! -e "$f" ] || fail "left in the temporary folders: $f"
done
left=$(ours)
# shellcheck disable=SC2086
[ -z "$left" ] || fail "left running: $(ps -o pid=,user=,args= -p "$(echo $left | tr ' ' ,)")"
if [ "$failures" -ne 0 ]; then echo "$failures failed" >&2; exit 1; fi
echo "every check passed"
