#!/usr/bin/env bash
# `make bench` cut while a benchmark's own server runs, as a person cuts it: Ctrl-C (INT to the whole
# foreground group: make, scripts/bench.sh and the benchmark) or a TERM to make alone (which make passes
# on to the script). Once everything ends, nothing of the run is left: no process (the server runs in a
# session of its own, as the engine's account when root runs it) and nothing in its temporary folder.
# The cut comes once the server answers: the run is held (STOP) while the server is looked at, then cut
# with the benchmark still held, which so cannot end by itself before make does.
#   bench_interrupted_test.sh PROGRAM int|term
set -euo pipefail

program=$1
way=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
name=$(basename "$program")
work=$(mktemp -d "${TMPDIR:-/tmp}/tv-cut.XXXXXX")
chmod 711 "$work"
# As `make bench` runs the program: scripts/bench.sh over a bench folder, by a rule that make runs
# without a shell between (as the project's own: TERM goes to the script).
mkdir "$work/bench" "$work/scripts"
ln -s "$program" "$work/bench/$name"
ln -s "$src/scripts/bench.sh" "$work/scripts/bench.sh"
printf '.PHONY: bench\nbench:\n\t@bash scripts/bench.sh bench\n' > "$work/Makefile"
# The benchmark's temporary folder, in a path with spaces and accents, passable by the engine's account.
tmp="$work/Área de Trabalho/tmp"
(umask 066 && mkdir -p "$tmp")
mkfifo "$work/out.fifo"

group=
# The processes whose working folder, program or environment names the run's folder (the benchmark, its
# watcher, its servers): this script and what it runs aside.
left_running() {
  local d p
  for d in /proc/[0-9]*; do
    p=${d#/proc/}
    [ "$p" != $$ ] && [ "$p" != "$BASHPID" ] || continue
    if grep -qzF -- "$tmp" "$d/environ" 2>/dev/null ||
       case "$(readlink "$d/cwd" 2>/dev/null)/" in "$tmp"/*) true ;; *) false ;; esac; then
      echo "$p"
    fi
  done
}
# The engines serving a folder in the run's folder.
engines() {
  local d
  for d in /proc/[0-9]*; do
    case "$(readlink "$d/exe" 2>/dev/null)" in /usr/sbin/firebird*) ;; *) continue ;; esac
    if tr '\0' '\n' < "$d/environ" 2>/dev/null | grep -q "^FIREBIRD=$(printf '%s' "$tmp" | sed 's/[][\.*^$]/\\&/g')/"; then
      echo "${d#/proc/}"
    fi
  done
}
cleanup() {
  local s
  [ -z "$group" ] || kill -KILL -- "-$group" 2>/dev/null || true
  # What a failure left: its servers, stopped by the script, then the folder.
  while IFS= read -r s; do
    bash "$src/scripts/firebird-server.sh" stop "$(dirname "$s")" >/dev/null 2>&1 || true
  done < <(find "$tmp" -path '*/server/state' 2>/dev/null)
  for s in $(engines); do kill -KILL "$s" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL [$name, $way]: $*" >&2; sed 's/^/  | /' "$work/out" >&2 || true; exit 1; }

# Read to its end: whatever still holds the run's output (the benchmark's watcher) is done by then.
cat "$work/out.fifo" > "$work/out" &
reader=$!
# In a group of its own, as a terminal's foreground job is; INT as a program in front takes it.
(cd "$work" && export TMPDIR="$tmp" LC_ALL=C.UTF-8 TV_BENCH_CURTO=1 &&
   exec env --default-signal=INT,QUIT setsid make -s bench) > "$work/out.fifo" 2>&1 &
group=$!

# The moment: a server of the run answers, and holds while the run is held.
caught=0
for _ in $(seq 1 12000); do
  kill -0 "$group" 2>/dev/null || break
  state=$(find "$tmp" -path '*/server/state' 2>/dev/null | head -n 1 || true)
  port=$( [ -z "$state" ] || sed -n 's/^port=//p' "$state" 2>/dev/null || true)
  if [ -n "$port" ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    kill -STOP -- "-$group"
    if [ -e "$state" ] && [ -n "$(engines)" ]; then caught=1; break; fi
    kill -CONT -- "-$group"
  fi
  sleep 0.02
done
[ "$caught" = 1 ] || fail "the run ended, or no server of it answered"

# make, the script it runs, and the benchmark the script runs.
child_of() { local c; c=$(cat "/proc/$1/task/$1/children" 2>/dev/null || true); echo "${c%% *}"; }
script=$(child_of "$group")
bench=$(child_of "$script")
[ -n "$script" ] && [ "$(readlink -f "/proc/$bench/exe" 2>/dev/null)" = "$(readlink -f "$program")" ] ||
  fail "make bench runs no script that runs the benchmark"
signal=$( [ "$way" = int ] && echo 2 || echo 15 )
# Whether process $1 has signal $2 pending, or ignores every signal of $3..., as /proc tells.
mask_has() {
  local p=$1 field=$2 m; shift 2
  m=$(sed -n "s/^$field:[[:space:]]*//p" "/proc/$p/status" 2>/dev/null) || return 1
  [ -n "$m" ] || return 1
  for s in "$@"; do (( (16#$m >> (s - 1)) & 1 )) || return 1; done
}
alive() { kill -0 "$1" 2>/dev/null && ! grep -qE '^[0-9]+ \(.*\) Z' "/proc/$1/stat" 2>/dev/null; }
# The benchmark held still, it cannot end by itself: make and the script go on. The script passes the
# cut on to the benchmark, then waits for it (it ignores further interrupts meanwhile), and so does
# make; a script that did not would end, make with it, and leave the benchmark running.
case "$way" in
  int) kill -INT -- "-$group" ;;
  term) kill -TERM "$group" ;;
esac
kill -CONT "$group" "$script"
passed=
for _ in $(seq 1 6000); do
  alive "$group" || break
  if { mask_has "$bench" ShdPnd "$signal" || mask_has "$bench" SigPnd "$signal"; } && mask_has "$script" SigIgn 2 15; then
    passed=1; break
  fi
  sleep 0.02
done
if [ -z "$passed" ] && ! alive "$group" && alive "$bench"; then
  kill -CONT -- "-$group"
  fail "the benchmark ran on after make ended"
fi
[ -n "$passed" ] || fail "the cut was not passed on to the benchmark"
kill -CONT -- "-$group"
rc=0
wait "$group" || rc=$?
# make ends once what it ran ended: the benchmark does not run on without it.
if kill -0 -- "-$group" 2>/dev/null; then fail "the benchmark ran on after make ended"; fi
group=
wait "$reader"
[ "$rc" -ne 0 ] || fail "make bench ended well though it was cut"
left=$(left_running)
[ -z "$left" ] || fail "left running: $(ps -o pid=,user=,args= -p "$(echo $left | tr ' ' ,)")"
[ -z "$(engines)" ] || fail "its server left running"
[ -z "$(ls -A "$tmp")" ] || fail "left in its temporary folder: $(ls -A "$tmp")"
echo "bench-interrupted: $name cut ($way) with its server running left nothing"
