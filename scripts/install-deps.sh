#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the programs need.
# Quiet and quick when everything is already there; runs apt-get update only when something is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-pdf-dev libqt6pdfwidgets6 qt6-translations-l10n libqt6svg6 breeze-icon-theme
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libcurl4-openssl-dev nlohmann-json3-dev
  libhpdf-dev libzint-dev libxlsxwriter-dev libzip-dev
  libspdlog-dev fonts-liberation2 fonts-dejavu-core
  libgtest-dev libgmock-dev libcpp-httplib-dev zlib1g-dev libssl-dev poppler-utils libbenchmark-dev
  libglib2.0-bin dbus-daemon qt6-gtk-platformtheme
  xvfb xdotool openbox curl python3
  # a notification area of its own on the tests' X displays: the mail program's icon clicked there
  trayer
  # xrandr: the tests' X displays made smaller under open windows, as a monitor unplugged does
  x11-xserver-utils
)

# setfacl, for root alone: its sample's server account given passage to the checkout (make ostravelkin).
if [ "$(id -u)" -eq 0 ]; then PACKAGES+=(acl); fi

# One look at all of them (CI's test runs this many times on a loaded machine).
declare -A installed=()
while IFS=$'\t' read -r p status; do
  if [ "$status" = "install ok installed" ]; then installed[$p]=1; fi
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
    echo "install-deps: missing packages (${missing[*]}) and not root" >&2; exit 1
  fi
else
  SUDO=
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Package scripts must not try to start services (no systemd here; tests start their own server).
policy=/usr/sbin/policy-rc.d
made_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod +x "$policy"
  made_policy=1
fi
trap '[ $made_policy -eq 1 ] && $SUDO rm -f "$policy"' EXIT

$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "install-deps: done"
