#!/usr/bin/env bash
# A private Firebird 3 server on 127.0.0.1 for tests: its own folder, port, SYSDBA password and lock
# folder; no systemd, and nothing of the system's configuration is touched.
#   firebird-server.sh start|stop|status [DIR]     (DIR defaults to ./build/fbserver)
# After start, DIR/state holds port=, password=, root= and pid= lines. TV_FB_PORT and TV_FB_PASSWORD
# ask for a given port and password (a test that restarts a server it killed).
set -euo pipefail

cmd=${1:-status}
dir=${2:-$(pwd)/build/fbserver}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
root="$dir/root"
state="$dir/state"

fblib=$(dirname "$(dirname "$(dpkg -L firebird3.0-server-core | grep '/plugins/libEngine12.so$')")")
secdb=$(dpkg -L firebird3.0-server | grep '/firebird/[0-9.]*/system$' | head -n1)/security3.fdb

pid_of() { [ -f "$state" ] && sed -n 's/^pid=//p' "$state" || true; }
port_of() { [ -f "$state" ] && sed -n 's/^port=//p' "$state" || true; }
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# A killed server nobody reaped stays a zombie: that is not running.
alive() { kill -0 "$1" 2>/dev/null && ! grep -qE '^[0-9]+ \(.*\) Z' "/proc/$1/stat" 2>/dev/null; }
running() { local p; p=$(pid_of); [ -n "$p" ] && alive "$p"; }

free_port() {
  local p
  for _ in $(seq 1 200); do
    p=$(( 20000 + RANDOM % 30000 ))
    listening "$p" || { echo "$p"; return; }
  done
  echo "firebird-server: no free port" >&2; exit 1
}

start() {
  if running; then echo "firebird-server: already running on port $(port_of)"; return; fi
  rm -rf "$root"; mkdir -p "$root/lock" "$root/data" "$root/intl"
  for f in UDF lib plugins firebird.msg plugins.conf fbtrace.conf; do
    ln -s "$fblib/$f" "$root/$f"
  done
  # The character sets must be a real copy: through a link the server cannot find WIN1252.
  cp "$fblib/intl/libfbintl.so" "$root/intl/"
  cp "$(readlink -f "$fblib/intl/fbintl.conf")" "$root/intl/fbintl.conf"
  cp "$secdb" "$root/security3.fdb"
  local port password
  port=${TV_FB_PORT:-$(free_port)}
  password=${TV_FB_PASSWORD:-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')}
  printf 'security.db = %s/security3.fdb\n' "$root" > "$root/databases.conf"
  # SecurityDatabase must name the copy: the default is the system's own, which must stay untouched.
  { grep -v -E '^[[:space:]]*(RemoteServicePort|RemoteBindAddress|SecurityDatabase)' "$fblib/firebird.conf" || true
    printf 'RemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %s/security3.fdb\n' \
      "$port" "$root"; } > "$root/firebird.conf"
  printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" "$password" |
    FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" isql-fb -q -user SYSDBA "$root/security3.fdb" >/dev/null
  chmod 777 "$root/data"
  local run=()
  if [ "$(id -u)" -eq 0 ] && id firebird >/dev/null 2>&1; then
    chown -R firebird:firebird "$root"
    chmod 777 "$root/data"
    run=(runuser -u firebird --)
  fi
  FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" setsid "${run[@]}" /usr/sbin/firebird \
    >"$dir/server.log" 2>&1 < /dev/null &
  local pid=$!
  printf 'port=%s\npassword=%s\nroot=%s\npid=%s\n' "$port" "$password" "$root" "$pid" > "$state"
  chmod 600 "$state"
  # A loaded machine can take many seconds to bring a new server up.
  for _ in $(seq 1 600); do
    listening "$port" && { echo "firebird-server: running on 127.0.0.1:$port"; return; }
    alive "$pid" || break
    sleep 0.1
  done
  echo "firebird-server: did not start; log:" >&2; cat "$dir/server.log" >&2 || true
  stop; exit 1
}

stop() {
  local p; p=$(pid_of)
  if [ -n "$p" ]; then
    # Under runuser the server is its child: TERM goes to the server, and runuser ends with it. A
    # TERM to runuser would have it wait two seconds and then kill the server, whatever it was doing.
    local s
    s=$(cat "/proc/$p/task/$p/children" 2>/dev/null || true)
    s=${s%% *}
    kill -TERM "${s:-$p}" 2>/dev/null || true
    for _ in $(seq 1 100); do alive "$p" || break; sleep 0.05; done
    # One that did not end: setsid made the started process a group leader; the server may lead its own.
    kill -KILL -- "-$p" 2>/dev/null || true
    if [ -n "$s" ]; then kill -KILL -- "-$s" 2>/dev/null || kill -KILL "$s" 2>/dev/null || true; fi
  fi
  rm -f "$state"
  rm -rf "$root"
  echo "firebird-server: stopped"
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  status) if running; then echo "running on port $(port_of)"; else echo "not running"; exit 1; fi ;;
  *) echo "usage: $0 start|stop|status [DIR]" >&2; exit 2 ;;
esac
