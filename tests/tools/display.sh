# A virtual X display of the test's own, for the programs a test drives through xdotool.
# Sourced; start_display WORK_DIR exports DISPLAY, stop_display ends the server, display_state
# describes it for a failure report.

# Xvfb's own choice of a free number (-displayfd alone) was seen handing a test a display that its
# program could then not reach while other tests started and stopped theirs. So each test takes a
# number of its own under a lock it holds until the end (tests run side by side share /tmp), and
# Xvfb refuses a number another X server on the machine holds. A client must get through before
# the display is used. -noreset: a server that resets when its last client leaves (a poll of
# xdotool, a program that ended) refuses the next client meanwhile.
start_display() {
  local work=$1 n i told
  for n in $(seq 120 219); do
    if ! { exec {display_lock}>"/tmp/.tv-xvfb-$(id -u)-$n.lock"; } 2>/dev/null; then
      display_lock=
      continue
    fi
    if ! flock -n "$display_lock"; then
      exec {display_lock}>&-
      continue
    fi
    rm -f "$work/display"
    mkfifo "$work/display"
    Xvfb ":$n" -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp -noreset 7>"$work/display" 2>"$work/xvfb.log" {display_lock}>&- &
    xvfb_pid=$!
    told=
    read -r told <"$work/display" || true
    if [ "$told" = "$n" ]; then
      for i in $(seq 100); do
        if DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
          export DISPLAY=":$n"
          # A session bus that is plainly not there: without any, the programs' toolkit asks D-Bus
          # to start one, which forks the program under its running threads; the sanitized build's
          # child was seen hanging there, and the program with it, before its first window.
          export DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null/no-session-bus
          return 0
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
      done
    fi
    stop_display
  done
  echo "no free display from :120 to :219; the last Xvfb said:" >&2
  cat "$work/xvfb.log" >&2 || true
  return 1
}

# TERM, so that the server takes its socket away with it; then the number is free again.
stop_display() {
  local i
  if [ -n "${xvfb_pid:-}" ]; then
    kill -TERM "$xvfb_pid" 2>/dev/null || true
    for i in $(seq 50); do kill -0 "$xvfb_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
  if [ -n "${display_lock:-}" ]; then
    exec {display_lock}>&-
    display_lock=
  fi
}

display_state() {
  [ -n "${DISPLAY:-}" ] || return 0
  echo "--- display $DISPLAY: Xvfb $( [ -n "${xvfb_pid:-}" ] && kill -0 "$xvfb_pid" 2>/dev/null && echo running || echo gone)," \
       "a client $(xdotool getdisplaygeometry >/dev/null 2>&1 && echo gets through || echo is refused)"
  grep -F "X11-unix/X${DISPLAY#:}" /proc/net/unix 2>/dev/null || true
}
