#!/usr/bin/env bash
# A private Firebird 3 server on 127.0.0.1 for tests: its own folder, port, SYSDBA password, lock
# folder and security database; no systemd, no sudo, and nothing of the system's configuration is
# touched or read beyond what every user may read, so any user can start one.
#   firebird-server.sh start|stop|status [DIR]     (DIR defaults to ./build/fbserver)
#   firebird-server.sh draw                        (prints a port as a start would draw it)
# After start, DIR/state holds port=, password=, root= and pid= lines, for the starting user alone;
# DIR/root (the security database, databases under DIR/root/data) is the server's account's alone
# (the engine's account when root starts it, else the starting user). TV_FB_PORT and TV_FB_PASSWORD
# ask for a given port and password (a test that restarts a server it killed); a named port outside
# 1-65535, or one that is taken, fails the start at once, saying so. The folders it makes are closed
# to others. DIR, and each folder above it up to /, must be the caller's or root's and written by no
# one else (a folder above may be sticky instead, as /tmp; a group that holds no other account is no
# one else; an ACL that lets another account or group write is): otherwise another user could put a
# state or a root of theirs at its name, and DIR is refused, before anything is made. stop and status
# act on DIR's own server alone, also after the engine's package was upgraded under it: never on
# another process that the state names.
# For the script's own tests, and honoured only when they run it (they set TV_FB_SCRIPT_TEST=1, which
# make ostravelkin, the start scripts and the suite's shared server never do): TV_FB_TRY_PORTS lists
# ports tried before any drawn one, TV_FB_BEFORE_SERVER is run with the chosen port just before the
# server starts on it, TV_FB_PORT_RANGE_FILE is read in place of the system's ephemeral range,
# TV_FB_LISTEN_WAIT is the seconds a new server is given to listen, TV_FB_ENGINE names the engine's
# program in place of /usr/sbin/firebird, and TV_FB_SERVER_LOCALE is the locale the server runs under
# (C.UTF-8 otherwise; its tools here always run under it).
set -euo pipefail

cmd=${1:-status}
dir=${2:-$(pwd)/build/fbserver}

# Whether no account but `owner` (a uid) may be in the group `gid`: none other listed as its member,
# none other with it as its primary group, the owner's own group included. Read through the system's
# account database (NSS: also accounts kept elsewhere than in /etc), as a login would find them. The
# group is looked up by its number, and a number no group has counts as open: a directory service
# (sssd, winbind) lists none of its groups or accounts unless told to, so what a listing leaves out may
# still be there. It counts as the owner's alone only where that shows: no other listed account has it
# as its primary group, and it is the owner's own group (the owner's name, and the owner's primary
# group), or the listings hold the group and the owner's account. Where the accounts cannot be listed,
# the owner's own group still counts as the owner's alone. Where the database gives no answer, others
# may be in it.
group_closed() {
  local gid=$1 owner=$2 entry name m uid pgid oname opgid reached=0 others=0 listed=1 accounts
  local -a members=()
  entry=$(getent group "$gid") || return 1
  name=${entry%%:*}
  IFS=, read -r -a members <<< "${entry##*:}"
  for m in "${members[@]}"; do
    [ -n "$m" ] || continue
    uid=$(getent passwd "$m" | cut -d: -f3) || uid=
    [ "$uid" = "$owner" ] || return 1
  done
  IFS=: read -r oname _ _ opgid _ < <(getent passwd "$owner" || true)
  [ -n "${oname:-}" ] || return 1
  accounts=$(getent passwd) || listed=0
  while IFS=: read -r _ _ uid pgid _; do
    if [ "$uid" = "$owner" ]; then reached=1; elif [ "$pgid" = "$gid" ]; then others=1; fi
  done <<< "$accounts"
  (( ! others )) || return 1
  [ "$name" != "$oname" ] || [ "$opgid" != "$gid" ] || return 0
  (( listed )) || return 1
  getent group | awk -F: -v g="$gid" '$3 == g { f = 1 } END { exit !f }' || return 1
  (( reached ))
}

# The path `1` as the kernel follows it, each entry ending in a NUL: "d" and each folder a name is
# looked up in (where a link on the way leads, and where a link met there leads, too), from /, and
# "l" and each link followed. It stops at the first name that is not there yet; fails after 40 links.
path_walk() {
  local rest=$1 cur=/ comp next target links=0
  [[ $rest == /* ]] || rest=$(pwd -P)/$rest
  while :; do
    while [[ $rest == /* ]]; do rest=${rest#/}; done
    [ -n "$rest" ] || break
    comp=${rest%%/*}
    if [[ $rest == */* ]]; then rest=${rest#*/}; else rest=; fi
    case $comp in
      .) continue ;;
      ..) cur=${cur%/*}; cur=${cur:-/}; continue ;;
    esac
    printf 'd%s\0' "$cur"
    next=${cur%/}/$comp
    if [ -L "$next" ]; then
      (( ++links <= 40 )) || return 1
      printf 'l%s\0' "$next"
      # A link's target is looked up from the folder that holds the link, or from /.
      target=$(readlink -- "$next") || return 1
      [[ $target != /* ]] || cur=/
      rest=$target/$rest
    elif [ -d "$next" ]; then
      cur=$next
    else
      return 0
    fi
  done
  printf 'd%s\0' "$cur"
}

# For each folder named, one line: what its access ACL lets write it besides its owner and others
# ("named": a named user or group entry, as its mask lets it; "group": the owning group's entry
# alone), or "-" (no ACL, or one that lets none of these write). With an ACL, the mode's group bits
# are the mask's, not the owning group's. An ACL that cannot be read counts as open. ls marks the
# folders that have one: python is started only for those.
acl_writers() {
  local -a marks
  mapfile -t marks < <(ls -ldUb -- "$@" | cut -c11)
  if [ "${#marks[@]}" -eq "$#" ] && [[ " ${marks[*]} " != *+* ]]; then
    printf -- '-\n%.0s' "$@"
    return
  fi
  python3 - "$@" <<'PY'
import errno, os, struct, sys
for f in sys.argv[1:]:
    word = "-"
    try:
        a = os.getxattr(f, "system.posix_acl_access", follow_symlinks=False)
    except OSError as e:
        a = None
        if e.errno not in (errno.ENODATA, errno.EOPNOTSUPP):
            word = "named"
    if a is not None:
        entries = [struct.unpack_from("<HHI", a, o) for o in range(4, len(a) - 7, 8)]
        mask = [p for t, p, _ in entries if t == 0x10]
        lets = not mask or mask[0] & 2
        if lets and any(t in (0x02, 0x08) and p & 2 for t, p, _ in entries):
            word = "named"
        elif lets and any(t == 0x04 and p & 2 for t, p, _ in entries):
            word = "group"
    print(word)
PY
}

# Whoever may write the server's folder could put a state or a root of theirs there for this script to
# act on; whoever owns it, or owns or may write a folder above it, could rename it away and put one of
# theirs at its name. Each folder from `1` (the server's folder `2`, or the nearest one above it that
# there is yet) up to / is looked at, and each other folder the path `3` as given goes through (where a
# link on the way leads, and where a link met there leads): it must be the caller's or root's, and
# written by no one else: not by others, nor by a group that has another account in it, nor by an
# account or group an ACL names. A sticky folder (as /tmp) may be written by others, as none may rename
# another's folder in it; its owner could, and so could whoever may move it: the folders above it are
# looked at as well; and a link on the way in it must be the caller's or root's too, for its owner may
# put another at its name. Says which folder or link is refused and why, and fails.
folders_closed() {
  local d=$2 f=$1 me owner gid mode name open i on e
  local -a folders=() acls links=() walked=()
  local -A seen=()
  while :; do
    folders+=("$f"); seen[$f]=1
    [ "$f" != / ] || break
    f=${f%/*}; f=${f:-/}
  done
  local above=${#folders[@]}
  mapfile -d '' -t walked < <(path_walk "$3" || printf 'x\0')
  for e in "${walked[@]}"; do
    case $e in
      d*) f=${e#d}; [ -n "${seen[$f]:-}" ] || { folders+=("$f"); seen[$f]=1; } ;;
      l*) links+=("${e#l}") ;;
      *) echo "firebird-server: $3 goes through too many links" >&2; return 1 ;;
    esac
  done
  me=$(id -u)
  mapfile -t acls < <(acl_writers "${folders[@]}")
  for i in "${!folders[@]}"; do
    f=${folders[$i]}
    on=", above $d,"
    (( i < above )) || on=", on the way to $d,"
    read -r owner gid mode name < <(stat -c '%u %g %a %U' -- "$f")
    if [ "$owner" != "$me" ] && [ "$owner" != 0 ]; then
      if [ "$f" = "$d" ]; then
        echo "firebird-server: $d is $name's; the server's folder must be its starter's or root's" >&2
      elif (( i < above )); then
        echo "firebird-server: $f$on is $name's, who could put another folder at its name; the server's folder must lie in the starter's or root's" >&2
      else
        echo "firebird-server: $f$on is $name's, who could lead the way elsewhere; the way to the server's folder must go through the starter's or root's folders alone" >&2
      fi
      return 1
    fi
    if [ "$f" != "$d" ] && (( 8#$mode & 8#1000 )); then continue; fi
    open=0
    (( 8#$mode & 8#002 )) && open=1
    case ${acls[$i]:-named} in
      named) open=1 ;;
      group) group_closed "$gid" "$owner" || open=1 ;;
      *) if (( 8#$mode & 8#020 )) && ! group_closed "$gid" "$owner"; then open=1; fi ;;
    esac
    if (( open )); then
      if [ "$f" = "$d" ]; then
        echo "firebird-server: $d may be written by others than its owner; the server's folder must not" >&2
      elif (( i < above )); then
        echo "firebird-server: $f$on may be written by others than its owner, who could put another folder at its name; the server's folder must not lie in such a folder" >&2
      else
        echo "firebird-server: $f$on may be written by others than its owner, who could lead the way elsewhere; the way to the server's folder must not go through such a folder" >&2
      fi
      return 1
    fi
  done
  # In a folder others may not write, none but who may write it can take a link away.
  for f in "${links[@]}"; do
    read -r owner name < <(stat -c '%u %U' -- "$f")
    read -r mode < <(stat -c '%a' -- "${f%/*}/")
    if (( 8#$mode & 8#1000 )) && [ "$owner" != "$me" ] && [ "$owner" != 0 ]; then
      echo "firebird-server: $f, a link on the way to $d, is $name's, who could put another at its name; the way to the server's folder must not go through such a link" >&2
      return 1
    fi
  done
}

if [ "$cmd" != draw ]; then
  # Looked at before anything is made: a refused start leaves nothing behind (root's start in another
  # user's folder left a folder of root's there).
  want=$(realpath -m -- "$dir")
  top=$want
  while [ ! -e "$top" ]; do top=$(dirname "$top"); done
  folders_closed "$top" "$want" "$dir" || exit 1
  if [ "$top" != "$want" ]; then
    # The folders made here are closed to others whatever the umask: others may pass (the server may
    # run as the engine's account), never list or write.
    (umask "$(printf '%03o' $(( (8#$(umask) | 8#066) & ~8#001 )))" && mkdir -p "$want")
    # An ACL the folder above hands down to new folders may open them again: they go as they came.
    if ! folders_closed "$want" "$want" "$dir"; then
      f=$want
      while [ "$f" != "$top" ]; do rmdir "$f" 2>/dev/null || break; f=$(dirname "$f"); done
      exit 1
    fi
  fi
  dir=$(cd "$want" && pwd -P)
fi
root="$dir/root"
state="$dir/state"
# One start or stop of a folder at a time: a stop (a cut run's watcher's) made while a start of the
# folder goes on waits until it is done, and then finds the server that start started.
if [ "$cmd" = start ] || [ "$cmd" = stop ]; then
  exec 9>>"$dir/script.lock"
  flock 9
fi

fblib=$(dirname "$(dirname "$(dpkg -L firebird3.0-server-core | grep '/plugins/libEngine12.so$')")")

try_ports=; before_server=; listen_wait=60; server_locale=; engine=/usr/sbin/firebird
port_range=/proc/sys/net/ipv4/ip_local_port_range
if [ "${TV_FB_SCRIPT_TEST:-}" = 1 ]; then
  try_ports=${TV_FB_TRY_PORTS:-}
  before_server=${TV_FB_BEFORE_SERVER:-}
  port_range=${TV_FB_PORT_RANGE_FILE:-$port_range}
  listen_wait=${TV_FB_LISTEN_WAIT:-$listen_wait}
  [[ $listen_wait =~ ^[0-9]{1,4}$ ]] || listen_wait=60
  server_locale=${TV_FB_SERVER_LOCALE:-}
  engine=${TV_FB_ENGINE:-$engine}
fi

# The engine and its tools take a file's name in the locale's code page: under one that is not
# UTF-8 (the C locale) a folder named with accented letters is another name, or none.
utf8=C.UTF-8
[[ ${server_locale:-} =~ ^[A-Za-z0-9_.@-]+$ ]] || server_locale=$utf8

pid_of() { [ -f "$state" ] && sed -n 's/^pid=//p' "$state" || true; }
port_of() { [ -f "$state" ] && sed -n 's/^port=//p' "$state" || true; }
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# A killed server nobody reaped stays a zombie: that is not running.
alive() { kill -0 "$1" 2>/dev/null && ! grep -qE '^[0-9]+ \(.*\) Z' "/proc/$1/stat" 2>/dev/null; }

# This folder's server is the engine running as the owner of DIR/root (the engine's account, or the
# user who started it) with FIREBIRD naming DIR/root, as start runs it. The pid in the state is only
# a hint: whoever could write the state, or a pid taken again by another program, must never make
# stop end another process.
# A program as /proc names it in a process's exe link: its path, or, once the file was replaced (the
# package upgraded under a running server), its path followed by " (deleted)".
is_program() { [ "$1" = "$2" ] || [ "$1" = "$2 (deleted)" ]; }
serves_here() {
  local p=$1 owner env
  [[ $p =~ ^[0-9]+$ ]] || return 1
  is_program "$(readlink "/proc/$p/exe" 2>/dev/null)" "$engine" || return 1
  [ -d "$root" ] && [ ! -L "$root" ] || return 1
  owner=$(stat -c %u "$root") || return 1
  [ "$(sed -n 's/^Uid:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$p/status" 2>/dev/null)" = "$owner" ] || return 1
  env=$(tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null) || return 1
  [[ $'\n'$env$'\n' == *$'\n'"FIREBIRD=$root"$'\n'* ]]
}
# The engines serving this folder: one, or none; a server whose state was lost or written over too.
servers() {
  local p
  for p in $(find /proc -mindepth 2 -maxdepth 2 -name exe \( -lname "$engine" -o -lname "$engine (deleted)" \) \
               -printf '%h\n' 2>/dev/null || true); do
    p=${p#/proc/}
    if serves_here "$p"; then echo "$p"; fi
  done
}
# What start started for an engine: runuser, when root started it as the engine's account.
starter_of() {
  local pp
  pp=$(sed -n 's/^PPid:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null || true)
  if [ -n "$pp" ] && is_program "$(readlink "/proc/$pp/exe" 2>/dev/null)" /usr/sbin/runuser; then echo "$pp"; else echo "$1"; fi
}
running() { [ -n "$(servers)" ]; }
# A live process named by the state that is not this folder's server (nor what started it) is left
# alone, saying so.
check_state_pid() {
  local p e
  p=$(pid_of)
  [ -n "$p" ] && alive "$p" || return 0
  for e in $(servers); do
    [ "$p" != "$e" ] && [ "$p" != "$(starter_of "$e")" ] || return 0
  done
  echo "firebird-server: process $p named in $state is not this folder's server; it is left alone" >&2
}

# Client sockets take their local ports from the system's ephemeral range and hold them without
# listening, so "nothing answers" does not make a port free: ports are drawn outside that range, and
# a port counts as free when it can be bound as the server binds it (SO_REUSEADDR).
bindable() {
  python3 -c 'import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(1)' "$1"
}

# Only digits are taken (a leading zero is not octal): the text also goes into bash arithmetic.
valid_port() { [[ $1 =~ ^[0-9]{1,5}$ ]] && (( 10#$1 >= 1 && 10#$1 <= 65535 )); }

draw_port() {
  local lo=32768 hi=60999 a b n r base
  read -r lo hi 2>/dev/null < "$port_range" || true
  [[ $lo =~ ^[0-9]{1,5}$ && $hi =~ ^[0-9]{1,5}$ ]] || { lo=32768; hi=60999; }
  lo=$(( 10#$lo )); hi=$(( 10#$hi > 65535 ? 65535 : 10#$hi ))
  r=$(( RANDOM * 32768 + RANDOM ))
  # [20000, lo) and (hi, 65535]; a system whose range leaves little room above 20000 lends from below.
  a=$(( lo > 20000 ? lo - 20000 : 0 ))
  b=$(( 65535 - hi ))
  if (( a + b < 1000 )); then a=$(( lo > 1024 ? lo - 1024 : 0 )); base=1024; else base=20000; fi
  n=$(( a + b ))
  # A range that leaves nothing outside it (1024-65535 on some systems): the whole range then; the
  # bind check and the retries after the server's start cover a port that a client holds.
  if (( n == 0 )); then echo $(( 1024 + r % 64512 )); return; fi
  r=$(( r % n ))
  if (( r < a )); then echo $(( base + r )); else echo $(( hi + 1 + r - a )); fi
}

# The ports a start tries in turn: the tests' own first, then drawn ones; each goes through the one
# bind check below.
candidates() {
  local p
  for p in $try_ports; do echo "$p"; done
  for _ in $(seq 1 200); do draw_port; done
}

free_port() {
  local p
  local -A seen=()
  while read -r p; do
    # A port found taken is not looked at again: a narrow range draws the same few over and over.
    [ -z "${seen[$p]:-}" ] || continue
    seen[$p]=1
    if valid_port "$p" && bindable "$p"; then echo "$(( 10#$p ))"; return; fi
    echo "firebird-server: port $p is taken, drawing another" >&2
  done < <(candidates)
  echo "firebird-server: no free port" >&2; return 1
}

# Ends one started server (see stop) and waits until it is gone.
end_server() {
  local p=$1 s
  # Under runuser the server is its child: TERM goes to the server, and runuser ends with it. A
  # TERM to runuser would have it wait two seconds and then kill the server, whatever it was doing.
  s=$(cat "/proc/$p/task/$p/children" 2>/dev/null || true)
  s=${s%% *}
  kill -TERM "${s:-$p}" 2>/dev/null || true
  for _ in $(seq 1 100); do alive "$p" || break; sleep 0.05; done
  # One that did not end: setsid made the started process a group leader; the server may lead its own.
  kill -KILL -- "-$p" 2>/dev/null || true
  if [ -n "$s" ]; then kill -KILL -- "-$s" 2>/dev/null || kill -KILL "$s" 2>/dev/null || true; fi
  for _ in $(seq 1 100); do alive "$p" || break; sleep 0.05; done
}

# SecurityDatabase must name the server's own: the default is the system's, which must stay untouched
# (and which only the engine's account may read). Its users are Srp's only, so Srp authenticates.
write_conf() {
  { grep -v -E '^[[:space:]]*(RemoteServicePort|RemoteBindAddress|SecurityDatabase|AuthServer|UserManager)' \
      "$fblib/firebird.conf" || true
    printf 'RemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %s/security3.fdb\n' \
      "$1" "$root"
    printf 'AuthServer = Srp\nUserManager = Srp\n'; } > "$root/firebird.conf"
}

start() {
  if [ -n "${TV_FB_PORT:-}" ] && ! valid_port "$TV_FB_PORT"; then
    echo "firebird-server: TV_FB_PORT=$TV_FB_PORT is not a port from 1 to 65535; the server was not started" >&2
    exit 1
  fi
  if running; then echo "firebird-server: already running on port $(port_of)"; return; fi
  # Root's server runs as the engine's account, which stops at a folder closed to it (root's home, 0700)
  # with nothing in its log.
  if [ "$(id -u)" -eq 0 ] && id firebird >/dev/null 2>&1 && ! runuser -u firebird -- test -x "$dir" 2>/dev/null; then
    echo "firebird-server: the engine's account firebird, which runs root's servers, cannot reach $dir;" \
         "let it pass the folders on the way (scripts/root-passage.sh FOLDER firebird)" >&2
    exit 1
  fi
  # What is made from here on (the security database, the databases' folder, the locks, the log) is
  # the server's account's alone: no other local user reads the password's hash or puts a database
  # of theirs beside the tests'.
  umask 077
  rm -rf "$root"; mkdir -p "$root/lock" "$root/data" "$root/intl"
  for f in UDF lib plugins firebird.msg plugins.conf fbtrace.conf; do
    ln -s "$fblib/$f" "$root/$f"
  done
  # The character sets must be a real copy: through a link the server cannot find WIN1252.
  cp "$fblib/intl/libfbintl.so" "$root/intl/"
  cp "$(readlink -f "$fblib/intl/fbintl.conf")" "$root/intl/fbintl.conf"
  local password
  password=${TV_FB_PASSWORD:-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')}
  printf 'security.db = %s/security3.fdb\n' "$root" > "$root/databases.conf"
  # Before the user is made: without it isql would make him in the system's own security database.
  write_conf "${TV_FB_PORT:-0}"
  # The security database is made here, empty, through the embedded engine; Srp adds its own tables
  # with the first user it keeps.
  printf "CREATE DATABASE '%s';\nCREATE USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" \
      "${root//\'/\'\'}/security3.fdb" "${password//\'/\'\'}" |
    FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" LC_ALL=$utf8 isql-fb -q -bail -user SYSDBA >/dev/null
  # The engine makes its files readable by the owner's group whatever the umask; the folder, closed,
  # kept it from others meanwhile.
  chmod 600 "$root/security3.fdb"
  local run=()
  if [ "$(id -u)" -eq 0 ] && id firebird >/dev/null 2>&1; then
    chown -R firebird:firebird "$root"
    run=(runuser -u firebird --)
  fi
  local attempt port pid
  for attempt in 1 2 3 4 5; do
    if [ -n "${TV_FB_PORT:-}" ]; then
      port=$(( 10#$TV_FB_PORT ))
      if ! bindable "$port"; then
        echo "firebird-server: port $port on 127.0.0.1 is taken by another program; the server was not started" >&2
        stop >/dev/null; exit 1
      fi
    else
      port=$(free_port) || { stop >/dev/null; exit 1; }
    fi
    write_conf "$port"
    [ ${#run[@]} -eq 0 ] || chown firebird:firebird "$root/firebird.conf"
    if [ -n "$before_server" ]; then bash -c "$before_server" _ "$port"; fi
    FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" LC_ALL=$server_locale setsid "${run[@]}" "$engine" \
      >"$dir/server.log" 2>&1 < /dev/null 9>&- &
    pid=$!
    # Made new, its user's alone from the start: an older one keeps its mode when it is written over.
    rm -f "$state"
    printf 'port=%s\npassword=%s\nroot=%s\npid=%s\n' "$port" "$password" "$root" "$pid" > "$state"
    # A loaded machine can take many seconds to bring a new server up: it is given a minute by the
    # clock, however long each look takes. A port that nothing answers on and that cannot be bound
    # either is held by someone else: the server, which only logs that after a minute of retrying, is
    # given up at once.
    local taken=0 deadline=$(( SECONDS + 10#$listen_wait ))
    while :; do
      listening "$port" && { echo "firebird-server: running on 127.0.0.1:$port"; return; }
      if (( SECONDS >= deadline )); then
        echo "firebird-server: the server did not listen on 127.0.0.1:$port within $listen_wait s" >&2
        break
      fi
      alive "$pid" || break
      if ! bindable "$port" && ! listening "$port"; then
        taken=$(( taken + 1 ))
        (( taken < 3 )) || break
      else
        taken=0
      fi
      sleep 0.1
    done
    if (( taken >= 3 )); then
      end_server "$pid"
      if [ -n "${TV_FB_PORT:-}" ]; then
        echo "firebird-server: port $port on 127.0.0.1 was taken by another program before the server could listen" >&2
        stop >/dev/null; exit 1
      fi
      echo "firebird-server: port $port was taken before the server could listen; trying another" >&2
      continue
    fi
    break
  done
  echo "firebird-server: did not start; log:" >&2; cat "$dir/server.log" >&2 || true
  stop; exit 1
}

stop() {
  local e
  check_state_pid
  for e in $(servers); do end_server "$(starter_of "$e")"; done
  rm -f "$state"
  rm -rf "$root"
  echo "firebird-server: stopped"
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  draw) draw_port ;;
  status) check_state_pid; if running; then echo "running on port $(port_of)"; else echo "not running"; exit 1; fi ;;
  *) echo "usage: $0 start|stop|status [DIR] | draw" >&2; exit 2 ;;
esac
