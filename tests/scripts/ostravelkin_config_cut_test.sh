#!/usr/bin/env bash
# ostravelkin_config_test.sh cut by a TERM while a row's sample server starts, as ctest's timeout or a
# CI run's end cuts it: it ends at once, and neither its folder in /var/tmp nor anything it started
# (the sample script, its server) is left.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
before=$(mktemp)
out=$(mktemp)
pid=
folder=
# What runs for the cut test's folder: named in a process's arguments, environment or working folder.
ours() {
  local d
  [ -n "$folder" ] || return 0
  for d in /proc/[0-9]*; do
    [ "${d#/proc/}" != $$ ] && [ "${d#/proc/}" != "$BASHPID" ] || continue
    if grep -qzF -- "$folder/" "$d/cmdline" "$d/environ" 2>/dev/null ||
       case "$(readlink "$d/cwd" 2>/dev/null)/" in "$folder"/*) true ;; *) false ;; esac; then
      echo "${d#/proc/}"
    fi
  done
}
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
  for p in $(ours); do kill -KILL "$p" 2>/dev/null || true; done
  if [ -n "$folder" ]; then rm -rf "$folder"; fi
  rm -f "$before" "$out"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

find /var/tmp -mindepth 1 -maxdepth 1 -name 'ostravelkin-ini.*' -user "$(id -u)" > "$before"
bash "$here/ostravelkin_config_test.sh" > "$out" 2>&1 &
pid=$!
# Its folder, once a row's server has begun to start. A bound on a hang, not a measure.
state=
for _ in $(seq 1 6000); do
  kill -0 "$pid" 2>/dev/null || break
  if [ -z "$folder" ]; then
    folder=$(find /var/tmp -mindepth 1 -maxdepth 1 -name 'ostravelkin-ini.*' -user "$(id -u)" | grep -vxF -f "$before" | head -n 1 || true)
  fi
  if [ -n "$folder" ]; then
    state=$(find "$folder" -path '*/servidor/state' 2>/dev/null | head -n 1 || true)
    [ -z "$state" ] || break
  fi
  sleep 0.05
done
[ -n "$state" ] || { echo "no row's server started: $(cat "$out")" >&2; exit 1; }
kill -TERM "$pid"
# Acted on at once: the test ends without a KILL (ctest and CI give it a few seconds), its sample script
# asked to end and waited for.
for _ in $(seq 1 6000); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
rc=0; wait "$pid" || rc=$?
pid=
[ "$rc" = 143 ] || fail "ended with $rc: $(cat "$out")"
[ ! -e "$folder" ] || fail "its folder $folder is left"
left=$(ours)
# shellcheck disable=SC2086
[ -z "$left" ] || fail "left running: $(ps -o pid=,user=,args= -p "$(echo $left | tr ' ' ,)")"
if [ "$failures" -ne 0 ]; then echo "$failures failed" >&2; exit 1; fi
echo "every check passed"
