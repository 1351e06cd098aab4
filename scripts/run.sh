#!/usr/bin/env bash
# Starts a program of ours; without a display it falls back to Qt's offscreen platform and says so.
set -euo pipefail
prog=$1; shift
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; starting $(basename "$prog") on the offscreen platform (nothing will be shown)." >&2
  export QT_QPA_PLATFORM=offscreen
  # A desktop's platform theme (GTK's) opens the display itself and ends the program where there is none.
  unset QT_QPA_PLATFORMTHEME
fi
exec "$prog" "$@"
