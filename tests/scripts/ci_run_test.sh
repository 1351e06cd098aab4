#!/usr/bin/env bash
# .ci/run as root takes its user (TV_CI_USER) only when it made it itself, marked so in its home by a
# file of root's: a user of the system's, one with a mark of its own making, or one put in another
# group since is refused, and its processes live on. One an earlier run made (unmarked) is refused saying
# that removing it has CI make its own, which it then does. The user it made has its processes ended however
# the run ends (here at a TV_CI_TREE it refuses, before anything is copied or built). It tests its copy
# as a person's clone on a desktop is tested. The copy is given to root for the root pass only when
# no link outside it names one of its files (.ci/to-root). A run cut in either pass leaves no server,
# and no folder of its test programs in the temporary folders.
# Root's alone: for any other user .ci/run is `make test`. What it makes goes however it ends.
#   ci_run_test.sh LIMIT      (the seconds CTest gives it: its own waits end well before, its clean-up too)
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: .ci/run makes and checks its user, and gives the copy to root, as root alone; the root pass runs this"
  exit 77
fi
# The engines and other processes a failed row left: of the test's user, or running in its folder
# (its runs of .ci/run and what they start; their watchers take nothing of their environment).
ours() {
  local d
  for d in /proc/[0-9]*; do
    [ "${d#/proc/}" != $$ ] && [ "${d#/proc/}" != "$BASHPID" ] || continue
    if grep -qzF -- "$work/" "$d/environ" 2>/dev/null ||
       case "$(readlink "$d/cwd" 2>/dev/null)/" in "$work"/*) true ;; *) false ;; esac; then
      echo "${d#/proc/}"
    fi
  done
}
cleanup() {
  local p t
  if id "$user" >/dev/null 2>&1; then pkill -KILL -U "$user" 2>/dev/null || true; fi
  for p in $(ours); do kill -KILL "$p" 2>/dev/null || true; done
  # A run of .ci/run so ended has its watcher end what it left (its root pass's temporary folders): it
  # holds the copy's lock until it is done.
  if [ -e "$work/ci/$user.ci-lock" ]; then flock -w 120 "$work/ci/$user.ci-lock" true || true; fi
  t=$(cat "$work/ci/$user/.ci-tmp" 2>/dev/null || true)
  if [[ $t =~ ^/tmp/tvc\.[A-Za-z0-9]{6}$ ]]; then rm -rf -- "$t"; fi
  for p in $(ours); do kill -KILL "$p" 2>/dev/null || true; done
  if id "$user" >/dev/null 2>&1; then userdel -r "$user" >/dev/null 2>&1 || true; fi
  if getent group "$group" >/dev/null; then groupdel "$group" || true; fi
  rm -rf "$work"
}
# The watcher: what the test made goes once it has ended, however (CTest's kill at its time limit
# comes as a KILL): the user and its group, the folder, and every process of the user or in the
# folder (a run of .ci/run, whose own watcher ends the engines it started). In a session of its own
# and no child of the test, deaf to the signals of a cut, keeping the test's output open until done.
if [ "${1:-}" = --watcher ]; then
  trap '' INT TERM HUP QUIT
  cd /
  work=$4 user=$5 group=$6
  python3 "$src/.ci/wait-end" "$2" "$3"
  cleanup
  exit 0
fi
limit=${1:?the seconds CTest gives the test}
# Its own waits end here, by the clock: the rest of its time is its clean-up's.
deadline=$(( SECONDS + limit * 2 / 3 ))
work=$(mktemp -d -p /var/tmp ci-run.XXXXXX)
user=tvci-t$$
group=tvci-g$$
read -r stat < "/proc/$$/stat"
read -r -a stat <<< "${stat##*) }"
( trap '' INT TERM HUP QUIT
  exec setsid bash "$src/tests/scripts/ci_run_test.sh" --watcher "$$" "${stat[19]}" "$work" "$user" "$group" < /dev/null & )
pids=()
trap 'for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done; cleanup' EXIT
trap 'exit 143' TERM INT
failures=0
fail() { echo "FAIL [$row]: $*" >&2; failures=$((failures + 1)); }
alive() { kill -0 "$1" 2>/dev/null && ! grep -qE '^[0-9]+ \(.*\) Z' "/proc/$1/stat" 2>/dev/null; }
# When process $1 started (clock ticks since boot): with it, a number the system gave again to another
# process (they come round quickly on a busy machine) is not taken for it.
started() { local s; s=$(cat "/proc/$1/stat" 2>/dev/null) || return 0; s=${s##*) }; read -r -a s <<< "$s"; echo "${s[19]}"; }
# Whether the process $1 that started at $2 still runs.
runs() { alive "$1" && [ "$(started "$1")" = "$2" ]; }
# Until the command holds, or the test's own time is up (then it fails). A bound on a hang, not a measure.
until_true() {
  until "$@"; do
    (( SECONDS < deadline )) || return 1
    sleep 0.05
  done
}
ended() { ! alive "$1"; }

# .ci/run as CI runs it, in the background, with the settings given (NAME=value): its pid in ci_pid.
# TV_CI_TEST_RUN names it to what it runs. Its output, its watcher's included, is read to its end into
# $work/out.
ci_start() {
  rm -f "$work/out.fifo"
  mkfifo "$work/out.fifo"
  (cd "$work" && exec cat out.fifo) > "$work/out" &
  reader=$!
  (cd "$src" && exec env TV_CI_TEST_RUN="$BASHPID" "$@" bash .ci/run) > "$work/out.fifo" 2>&1 &
  ci_pid=$!
}
# Waits for that run to end and for the end of its output (its watcher done then): its status in rc.
# One still running once the test's time is up is killed, and fails the row.
ci_end() {
  if ! until_true ended "$ci_pid" || ! until_true ended "$reader"; then
    fail "the run did not end in the test's time: $(cat "$work/out")"
    kill -KILL "$ci_pid" "$reader" 2>/dev/null || true
  fi
  rc=0
  { wait "$ci_pid"; } 2>/dev/null || rc=$?
  wait "$reader" 2>/dev/null || true
}
# .ci/run for the user $1; a relative TV_CI_TREE stops it before the copy is made.
ci() { ci_start TV_CI_USER="$1" TV_CI_TREE=relative; ci_end; return "$rc"; }
# A process of the user $1, in the background, in the test's folder: its pid in $p.
process_of() {
  (cd "$work" && exec runuser -u "$1" -- sleep 600) > /dev/null 2>&1 &
  pids+=($!)
  disown "$!"
  # runuser's child is the user's process.
  for _ in $(seq 1 200); do
    p=$(cat "/proc/${pids[-1]}/task/${pids[-1]}/children" 2>/dev/null || true)
    p=${p%% *}
    if [ -n "$p" ] && [ "$(stat -c %U "/proc/$p")" = "$1" ]; then pids+=("$p"); p_start=$(started "$p"); return; fi
    sleep 0.05
  done
  echo "no process of $1 started" >&2; exit 1
}
not_made_here="ci: %s was not made by .ci/run (no mark of it in its home): its processes are not CI's to end; name a user that does not exist yet in TV_CI_USER"
not_made_here_earlier="ci: %s was not made by .ci/run (no mark of it in its home): its processes are not CI's to end; if an earlier .ci/run made it (those left no mark), remove it (userdel -r %s) to have CI make its own; else name a user that does not exist yet in TV_CI_USER"
mark() { echo "$(getent passwd "$1" | cut -d: -f6)/.tv-ci-user"; }

row="a user of the system's"
process_of nobody
if ci nobody; then fail "taken"; fi
[ "$(cat "$work/out")" = "$(printf "$not_made_here" nobody)" ] || fail "said: $(cat "$work/out")"
runs "$p" "$p_start" || fail "its process was ended"

row="a user an earlier run made, with no mark"
# As .ci/run made its user before it marked them; the refusal says how to have CI make its own, and
# doing so works: the next row's run makes the user anew.
useradd -m -s /bin/bash "$user"
process_of "$user"
if ci "$user"; then fail "taken"; fi
[ "$(cat "$work/out")" = "$(printf "$not_made_here_earlier" "$user" "$user")" ] || fail "said: $(cat "$work/out")"
runs "$p" "$p_start" || fail "its process was ended"
kill -KILL "$p"
while runs "$p" "$p_start"; do sleep 0.05; done
userdel -r "$user" > "$work/out" 2>&1 || fail "userdel -r $user, as the refusal says, failed: $(cat "$work/out")"

row="a user it made"
if ci "$user"; then fail "a relative TV_CI_TREE was taken"; fi
[ "$(cat "$work/out")" = "ci: TV_CI_TREE must be an absolute path: relative" ] || fail "said: $(cat "$work/out")"
[ "$(stat -c '%U %h %a' "$(mark "$user")" 2>&1)" = "root 1 644" ] || fail "its mark: $(stat -c '%U %h %a' "$(mark "$user")" 2>&1)"
process_of "$user"
if ci "$user"; then fail "a relative TV_CI_TREE was taken"; fi
! runs "$p" "$p_start" || fail "its process was left running when the run ended"

row="a user it made, put in another group since"
groupadd "$group"
usermod -aG "$group" "$user"
process_of "$user"
if ci "$user"; then fail "taken"; fi
[ "$(cat "$work/out")" = "ci: $user is in other groups than its own ($user $group): the suite would not run as an ordinary user" ] ||
  fail "said: $(cat "$work/out")"
runs "$p" "$p_start" || fail "its process was ended"
gpasswd -d "$user" "$group" >/dev/null

row="the copy the user tests"
# As a person's clone on a desktop: in a folder whose path holds spaces and accented letters, its files
# writable by the user's group, tested under umask 002, reachable by the engine's account. A `make` of
# the test's, first in the PATH the user's pass keeps, notes where and how it runs; the root pass then
# finds no entry to run.
mkdir -p "$work/bin"
cat > "$work/bin/make" <<'MAKE'
#!/bin/sh
mkdir -p build/test && : > build/test/CTestTestfile.cmake && touch build/test/nova
{ id -un; pwd; umask; stat -c %a Makefile build/test/nova build/test; } > build/test/visto
MAKE
chmod 755 "$work" "$work/bin" "$work/bin/make"
copy="$work/ci/$user/Área de Trabalho/projetos/tarvondo"
ci_start PATH="$work/bin:$PATH" TV_CI_USER="$user" TV_CI_TREE="$work/ci/$user"
ci_end
[ "$rc" = 0 ] || fail "the run failed: $(cat "$work/out")"
[ "$(cat "$copy/build/test/visto" 2>&1)" = "$(printf '%s\n%s\n0002\n664\n664\n775' "$user" "$copy")" ] ||
  fail "make ran: $(cat "$copy/build/test/visto" 2>&1)"
runuser -u firebird -- test -x "$copy/build/test" || fail "the firebird account cannot reach the copy's build folder"

# A cut run: a TERM to .ci/run alone, in the user's pass (its server the user's) and in root's (its
# server the engine's account's), once the pass's server answers, is acted on at once: the run ends and
# nothing of the copy runs on. A TERM then a KILL, as a runner's cancel gives, before it could act,
# inside its own clean-up (held there by the pass's test program, which the clean-up asked to end), or
# ten seconds later on a loaded machine: its watcher ends what was left, and the next run goes on. The
# pass is make's or ctest's of the test's: it starts a server as the suite's fixture does and waits for
# ever; each also makes a folder in the temporary folders as a test program does (root's in its TMPDIR
# and in /var/tmp), which goes with it.
cat > "$work/bin/make" <<'MAKE'
#!/bin/sh
mkdir -p build/test
: > build/test/CTestTestfile.cmake
case "${TV_CI_TEST_PASS:-}" in
  user)
    # A folder of the pass's own in the shared temporary folder, as a test program makes.
    mktemp -d /tmp/tv-ci-cut.XXXXXX > /dev/null
    bash scripts/firebird-server.sh start build/test/fbserver > build/serve.log 2>&1 && : > build/served
    exec sleep 100000 ;;
  root)
    cat > build/test/serve.sh <<'SERVE'
# Folders of the test program's own, as a test program makes them: in its TMPDIR, and one by a name
# of the suite's in /var/tmp; then a server.
mktemp -d > ../made && mktemp -d -p /var/tmp tv-erp-XXXXXX >> ../made || exit 1
bash ../../scripts/firebird-server.sh start fbserver > ../serve.log 2>&1 || exit 1
# Asked to end by the run's clean-up, it holds the run there, where a KILL then finds it.
if [ -n "${TV_CI_TEST_HOLD:-}" ]; then trap 'kill -STOP "$TV_CI_TEST_RUN"; : > ../held; exit 143' TERM; fi
: > ../served
sleep 100000 &
wait
SERVE
    printf '%s\n' 'add_test(serve "/bin/sh" "serve.sh")' 'set_tests_properties(serve PROPERTIES LABELS "root")' \
      > build/test/CTestTestfile.cmake ;;
esac
MAKE
# What runs of the copy: a process of the user, a process in the copy, an engine started from it.
left_of_copy() {
  local d
  pgrep -U "$user" || true
  for d in /proc/[0-9]*; do
    if grep -qzF -- "$work/ci/" "$d/environ" 2>/dev/null ||
       case "$(readlink "$d/cwd" 2>/dev/null)/" in "$work/ci/"*) true ;; *) false ;; esac; then
      echo "${d#/proc/}"
    fi
  done
}
served() { [ -e "$copy/build/served" ] || ended "$ci_pid"; }
loops=()
held() { [ -e "$copy/build/held" ] || ended "$ci_pid"; }
for cut in "user: TERM" "root: TERM" "user: TERM, KILL" "root: TERM, KILL" "root: TERM, KILL inside its clean-up" \
           "root: TERM, KILL 10 s later, loaded"; do
  row="a run cut in the $cut"
  pass=${cut%%:*}
  rm -f "$copy/build/served" "$copy/build/made" "$copy/build/held"
  hold=
  [[ $cut != *inside* ]] || hold=1
  ci_start PATH="$work/bin:$PATH" TV_CI_USER="$user" TV_CI_TREE="$work/ci/$user" TV_CI_TEST_PASS="$pass" \
    TV_CI_TEST_HOLD="$hold"
  until_true served || true
  if [ ! -e "$copy/build/served" ]; then
    fail "no server of the pass answered: $(cat "$work/out" "$copy/build/serve.log" 2>&1)"
    kill -TERM "$ci_pid" 2>/dev/null || true
    ci_end
    continue
  fi
  server_pid=$(sed -n 's/^pid=//p' "$copy/build/test/fbserver/state")
  server_start=$(started "$server_pid")
  made=()
  if [ "$pass" = root ]; then
    mapfile -t made < "$copy/build/made"
    # The pass's TMPDIR too, when it is a folder of the run's.
    [ "$(dirname "${made[0]}")" = /tmp ] || made+=("$(dirname "${made[0]}")")
  fi
  kill -TERM "$ci_pid"
  case $cut in
    *inside*)
      until_true held || true
      [ -e "$copy/build/held" ] || fail "the run's clean-up did not ask the pass's test program to end"
      kill -KILL "$ci_pid" ;;
    *loaded)
      # Busy loops, one a core, in the test's folder (its watcher ends them however it ends).
      loops=()
      for _ in $(seq 1 "$(nproc)"); do
        (cd "$work" && exec bash -c 'while :; do :; done') &
        loops+=($!)
      done
      # A runner's grace period.
      sleep 10
      kill -KILL "$ci_pid" 2>/dev/null || true ;;
    *KILL*) kill -KILL "$ci_pid" ;;
  esac
  ci_end
  if [ -n "${loops[*]:-}" ]; then kill -KILL "${loops[@]}"; wait "${loops[@]}" 2>/dev/null || true; loops=(); fi
  if [[ $cut != *KILL* ]]; then
    [ "$rc" = 143 ] || fail "ended with $rc: $(cat "$work/out")"
  fi
  ! runs "$server_pid" "$server_start" || fail "its server (the state's $server_pid) is left running"
  [ -z "$(find /tmp /var/tmp -mindepth 1 -maxdepth 1 -user "$user")" ] ||
    fail "left in the temporary folders: $(find /tmp /var/tmp -mindepth 1 -maxdepth 1 -user "$user")"
  for f in "${made[@]}"; do
    [ ! -e "$f" ] || { fail "left in the temporary folders: $f"; rm -rf "$f"; }
  done
  left=$(left_of_copy)
  # shellcheck disable=SC2086
  [ -z "$left" ] || fail "left running: $(ps -o pid=,user=,args= -p "$(echo $left | tr ' ' ,)")"
  # shellcheck disable=SC2086
  [ -z "$left" ] || kill -KILL $left 2>/dev/null || true
  if [[ $cut == *"TERM, KILL" ]]; then
    # The next run, whose passes start nothing.
    ci_start PATH="$work/bin:$PATH" TV_CI_USER="$user" TV_CI_TREE="$work/ci/$user"
    ci_end
    [ "$rc" = 0 ] || fail "the next run failed: $(cat "$work/out")"
  fi
done

row="a user whose mark is its own"
chown "$user:" "$(mark "$user")" || fail "no mark to give to the user"
process_of "$user"
if ci "$user"; then fail "taken"; fi
[ "$(cat "$work/out")" = "$(printf "$not_made_here_earlier" "$user" "$user")" ] || fail "said: $(cat "$work/out")"
runs "$p" "$p_start" || fail "its process was ended"

# The copy, built by the user: links within it are its own; a link to another's file outside it is not.
for row in "links within the copy" "a link to another's file outside the copy"; do
  tree="$work/tree"
  rm -rf "$tree" "$work/outside"
  mkdir -p "$tree/build"
  echo a > "$tree/a"
  ln "$tree/a" "$tree/build/a"
  chown -R "$user:" "$tree"
  if [ "$row" = "links within the copy" ]; then
    bash "$src/.ci/to-root" "$tree" > "$work/out" 2>&1 || fail "refused: $(cat "$work/out")"
    [ "$(find "$tree" ! -user root -o -perm /022 | wc -l)" = 0 ] || fail "not root's alone: $(find "$tree" ! -user root -o -perm /022)"
  else
    echo theirs > "$work/outside"
    chown nobody: "$work/outside"
    ln "$work/outside" "$tree/build/linked"
    if bash "$src/.ci/to-root" "$tree" > "$work/out" 2>&1; then fail "given to root"; fi
    [ "$(cat "$work/out")" = "$(printf 'ci: files in %s are linked from outside it too; it is not given to root:\n%s' "$tree" "$tree/build/linked")" ] ||
      fail "said: $(cat "$work/out")"
    [ "$(stat -c %U "$work/outside")" = nobody ] || fail "the other's file is $(stat -c %U "$work/outside")'s now"
  fi
done

if [ "$failures" -ne 0 ]; then echo "$failures failed" >&2; exit 1; fi
echo "every row passed"
