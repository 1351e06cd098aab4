# A virtual X display of the test's own, for the programs a test drives through xdotool.
# Sourced (which gives the programs Qt's own look: plain_look); start_display WORK_DIR exports
# DISPLAY, stop_display ends the server, display_state describes it for a failure report.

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

# The programs a test starts look as Qt draws them with no desktop around: the colours the tests
# look for are the Fusion style's (Qt's own choice on a bare X server), which a desktop's style, its
# platform theme (fonts, palette) or its scaling would change. Those come from the environment of
# the session the suite runs in, so they are taken out of it when this file is sourced. (A GTK
# theme would also end a program that runs offscreen, as the sample ERP's tool does, where there is
# no display at all.)
plain_look() {
  unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION \
        GNOME_DESKTOP_SESSION_ID QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR \
        QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI
  export QT_STYLE_OVERRIDE=Fusion
}
plain_look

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

# What a person sees at a point of a window, as RRGGBB one a line: the pixel at x,y, or those from
# x-HALF to x+HALF on that line. Read from the screen, so that a window lying over it counts.
colours() {
  python3 - "$@" <<'PY'
import ctypes as c, sys
x = c.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = c.c_void_p
x.XOpenDisplay.argtypes = [c.c_char_p]
x.XDefaultRootWindow.restype = c.c_ulong
x.XDefaultRootWindow.argtypes = [c.c_void_p]
x.XTranslateCoordinates.argtypes = [c.c_void_p, c.c_ulong, c.c_ulong, c.c_int, c.c_int,
                                    c.POINTER(c.c_int), c.POINTER(c.c_int), c.POINTER(c.c_ulong)]
x.XGetImage.restype = c.c_void_p
x.XGetImage.argtypes = [c.c_void_p, c.c_ulong, c.c_int, c.c_int, c.c_uint, c.c_uint, c.c_ulong, c.c_int]
x.XGetPixel.restype = c.c_ulong
x.XGetPixel.argtypes = [c.c_void_p, c.c_int, c.c_int]
x.XDestroyImage.argtypes = [c.c_void_p]
w, px, py = (int(a) for a in sys.argv[1:4])
half = int(sys.argv[4]) if len(sys.argv) > 4 else 0
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
root = x.XDefaultRootWindow(d)
rx, ry, child = c.c_int(), c.c_int(), c.c_ulong()
if not x.XTranslateCoordinates(d, w, root, px - half, py, c.byref(rx), c.byref(ry), c.byref(child)):
    sys.exit(1)
image = x.XGetImage(d, root, rx.value, ry.value, 2 * half + 1, 1, 0xffffffff, 2)  # ZPixmap
if not image:
    sys.exit(1)
print("\n".join("%06x" % (x.XGetPixel(image, i, 0) & 0xffffff) for i in range(2 * half + 1)))
PY
}

# Looks before the next click or key, as a person does: waits (60 s) until the window shows, at x,y
# (or on x-HALF..x+HALF of that line), a colour that the extended regular expression matches.
#   look WINDOW X Y [HALF] COLOURS WHAT
look() {
  local win=$1 x=$2 y=$3 half=0 deadline=$((SECONDS + 60))
  shift 3
  [ $# -lt 3 ] || { half=$1; shift; }
  local pattern=$1 what=$2
  until colours "$win" "$x" "$y" "$half" 2>/dev/null | grep -qxiE "$pattern"; do
    [ $SECONDS -lt $deadline ] ||
      fail "$what not shown at $x,$y of $(xdotool getwindowname "$win" 2>/dev/null): $(colours "$win" "$x" "$y" "$half" 2>/dev/null | sort | uniq -c | sort -rn | head -n 4 | paste -sd' ')"
    sleep 0.1
  done
}
# The label of a button, or a text, at x,y: near-black pixels on its line, as an enabled label has
# (a disabled one is grey).
dark='[0-3][0-9a-f][0-3][0-9a-f][0-3][0-9a-f]'
# Clicks at x,y and looks (as look does) for its effect: the colour at DY above the point. A click
# whose effect does not show within a few seconds was lost (as under load, a window busy or not yet
# taking input): it is given again, seconds apart, so that two are never one double click.
#   click_showing WINDOW X Y DY COLOURS WHAT
click_showing() {
  local win=$1 x=$2 y=$3 dy=$4 pattern=$5 what=$6 deadline=$((SECONDS + 60)) again
  while :; do
    xdotool mousemove --sync --window "$win" "$x" "$y" click 1
    again=$((SECONDS + 3))
    while [ $SECONDS -lt $again ]; do
      if colours "$win" "$x" $((y - dy)) 2>/dev/null | grep -qxiE "$pattern"; then return 0; fi
      sleep 0.1
    done
    [ $SECONDS -lt $deadline ] ||
      fail "$what not shown at $x,$((y - dy)) of $(xdotool getwindowname "$win" 2>/dev/null) after clicks at $x,$y: $(colours "$win" "$x" $((y - dy)) 2>/dev/null | paste -sd' ')"
  done
}
# Has the next click on the display lost, as a click is lost under load: another client holds the
# pointer until one click has come and gone, then lets it go. Returns once the pointer is held; FILE
# says "took a click" once the click was taken.
#   lose_next_click FILE
lose_next_click() {
  local out=$1 taker i
  python3 - > "$out" <<'PY' &
import ctypes as c, sys
x = c.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = c.c_void_p
x.XOpenDisplay.argtypes = [c.c_char_p]
x.XDefaultRootWindow.restype = c.c_ulong
x.XDefaultRootWindow.argtypes = [c.c_void_p]
x.XGrabPointer.argtypes = [c.c_void_p, c.c_ulong, c.c_int, c.c_uint, c.c_int, c.c_int, c.c_ulong, c.c_ulong, c.c_ulong]
x.XNextEvent.argtypes = [c.c_void_p, c.c_void_p]
x.XUngrabPointer.argtypes = [c.c_void_p, c.c_ulong]
x.XFlush.argtypes = x.XCloseDisplay.argtypes = [c.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
# ButtonPressMask | ButtonReleaseMask, both modes asynchronous, at the current time.
if x.XGrabPointer(d, x.XDefaultRootWindow(d), 0, 4 | 8, 1, 1, 0, 0, 0) != 0:
    sys.exit(1)
print("grabbed", flush=True)
event = (c.c_long * 24)()
while True:
    x.XNextEvent(d, event)
    if c.cast(event, c.POINTER(c.c_int))[0] == 5:  # ButtonRelease
        break
x.XUngrabPointer(d, 0)
x.XFlush(d)
x.XCloseDisplay(d)
print("took a click", flush=True)
PY
  taker=$!
  for i in $(seq 600); do
    grep -qx grabbed "$out" 2>/dev/null && return 0
    kill -0 "$taker" 2>/dev/null || break
    sleep 0.1
  done
  fail "the pointer could not be held to lose a click"
}
# Looks for the enabled label at x,y, then clicks it.
press() {
  look "$1" "$2" "$3" 20 "$dark" "an enabled label"
  xdotool mousemove --sync --window "$1" "$2" "$3" click 1
}
