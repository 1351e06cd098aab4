# A virtual X display of the test's own, for the programs a test drives through xdotool.
# Sourced; start_display WORK_DIR exports DISPLAY, stop_display ends the server.

# Xvfb tells its number once it listens. Once, with several tests starting displays together on a
# loaded machine, the number told was one no client could reach; so a client must get through
# before the display is used, else another server is started.
start_display() {
  local work=$1 attempt n i
  for attempt in 1 2 3; do
    rm -f "$work/display"
    mkfifo "$work/display"
    Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp 7>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    n=
    read -r n <"$work/display" || true
    if [ -n "$n" ]; then
      for i in $(seq 100); do
        if DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
          export DISPLAY=":$n"
          return 0
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
      done
    fi
    echo "display :$n took no client (attempt $attempt); Xvfb said:" >&2
    cat "$work/xvfb.log" >&2 || true
    stop_display
  done
  return 1
}

# TERM, so that the server takes its socket away with it.
stop_display() {
  local i
  [ -n "${xvfb_pid:-}" ] || return 0
  kill -TERM "$xvfb_pid" 2>/dev/null || true
  for i in $(seq 50); do kill -0 "$xvfb_pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}
