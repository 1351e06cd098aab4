#!/usr/bin/env bash
# scripts/run.sh without a display: the program comes up on the offscreen platform also where the
# desktop names a platform theme that needs a display (GTK's).
#   run_test.sh APP
set -euo pipefail
app=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d -p "${TV_SCRIPT_WORK:-/var/tmp}" run-test.XXXXXX)
pid=
cleanup() {
  [ -z "$pid" ] || { kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cat "$work/out" >&2 2>/dev/null || true; exit 1; }
mkdir -p "$work/home"
export ASAN_OPTIONS=detect_leaks=0
for theme in gtk3 ""; do
  (cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" \
     XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
     QT_QPA_PLATFORMTHEME="$theme" bash "$src/scripts/run.sh" "$app") > "$work/out" 2>&1 &
  pid=$!
  # Up once its log names the run (written after Qt's start); ended early, it never came up.
  until grep -qs "App.Tarvondo .* pid " "$work"/Logger*.log; do
    kill -0 "$pid" 2>/dev/null || fail "theme '$theme': the program ended before it came up"
    sleep 0.2
  done
  grep -q "^run: no display found; starting App.Tarvondo on the offscreen platform" "$work/out" ||
    fail "theme '$theme': the fallback was not said"
  kill -TERM "$pid"; wait "$pid" || true; pid=
  rm -f "$work"/Logger*.log
done
echo "run.sh: the program came up offscreen with and without a desktop's theme"
