#!/usr/bin/env bash
# Starts Ostravelkin. With a program folder (OSTRAVELKIN_DIR: where the ERP's CONFIG.INI lies), the
# program starts there as it is, with the six parameters given as arguments. Without one it starts
# on a sample ERP: a private Firebird server on 127.0.0.1, a program folder and settings of its own in
# the sample folder (never the user's), the ERP databases prepared by sample-erp, and the sample
# user's six parameters; the server stops when the program ends.
#   ostravelkin.sh OSTRAVELKIN SAMPLE_ERP [the six parameters]
# TV_SAMPLE_DIR names the sample folder (default: build/sample/ostravelkin under the current folder);
# it is kept, and a later run reuses its databases. TV_ERP_PRONTO may name a folder of ERP databases
# built beforehand (the test suite's prepared schema) that new sample databases are copied from.
set -euo pipefail
prog=$(readlink -f "$1"); tool=$(readlink -f "$2"); shift 2
here=$(cd "$(dirname "$0")" && pwd)

if [ -n "${OSTRAVELKIN_DIR:-}" ]; then
  cd "$OSTRAVELKIN_DIR"
  exec bash "$here/run.sh" "$prog" "$@"
fi

dir=${TV_SAMPLE_DIR:-$(pwd)/build/sample/ostravelkin}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# The program reads CONFIG.INI in the ERP's code page, CP1252, one byte a character, and its values
# hold 100 of them: the folder must be written in that code page, or the program would read another
# folder's name, and the longest value, the databases' place with the server's address and port, must
# fit, or it would read a cut path.
cp1252() { printf '%s' "$1" | iconv -f UTF-8 -t CP1252; }
if ! cp1252 "$dir" >/dev/null 2>&1; then
  echo "ostravelkin: the sample folder $dir has characters that CONFIG.INI, written in the ERP's code page" \
       "(CP1252), cannot hold; name another in TV_SAMPLE_DIR" >&2
  exit 1
fi
longest="127.0.0.1/65535:$dir/dados/"
length=$(cp1252 "$longest" | wc -c)
if [ "$length" -gt 100 ]; then
  echo "ostravelkin: the sample folder $dir is too long for CONFIG.INI, whose values hold 100 characters;" \
       "name a shorter one (at most $((100 - length + $(cp1252 "$dir" | wc -c))) characters) in TV_SAMPLE_DIR" >&2
  exit 1
fi
# The server may run as its own user: it must reach its folders and the databases.
chmod 711 "$dir"
mkdir -p "$dir/servidor" "$dir/dados"
chmod 711 "$dir/servidor"
if [ "$(id -u)" -eq 0 ] && id firebird >/dev/null 2>&1; then
  chown firebird:firebird "$dir/dados"
  chmod 700 "$dir/dados"
  # It must pass the folders of this checkout above the sample too, which `make run` may have made
  # for itself alone (umask 077): passing only, what lies in them stays unlisted and closed.
  up=$(dirname "$dir")
  while [[ "$up" == "$PWD"/* ]]; do
    chmod o+x "$up"
    up=$(dirname "$up")
  done
  # And the folders above, root's home among them, for as long as this run lasts.
  bash "$here/root-passage.sh" --while $$ "$dir/servidor" firebird
fi
umask 077
mkdir -p "$dir/programa" "$dir/config/Ostravelkin"

stop_server() { bash "$here/firebird-server.sh" stop "$dir/servidor" >/dev/null 2>&1 || true; }
app_pid=
# The program ends on TERM as when it is closed; only one that hangs is killed. The server goes after it.
stop_all() {
  if [ -n "$app_pid" ] && kill -TERM "$app_pid" 2>/dev/null; then
    for _ in $(seq 1 300); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -KILL "$app_pid" 2>/dev/null; then echo "ostravelkin: the program did not end on TERM: killed" >&2; fi
  fi
  stop_server
}
trap stop_all EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

if ! bash "$here/firebird-server.sh" start "$dir/servidor" >>"$dir/servidor.log" 2>&1; then
  echo "ostravelkin: the sample's Firebird server did not start; see $dir/servidor.log" >&2
  exit 1
fi
port=$(sed -n 's/^port=//p' "$dir/servidor/state")
password=$(sed -n 's/^password=//p' "$dir/servidor/state")

# The program's settings: the server's administrator password (a new one each run).
printf '[Banco]\nSenhaAdministrador=%s\n' "$password" > "$dir/config/Ostravelkin/Ostravelkin.ini"
# CONFIG.INI in its fixed columns (area 1-3, key 10-19, value from 21), CR LF, in CP1252; the server
# terminal.
config_line() { printf '%-9s%-11s%s\r\n' 001 "$1" "$2"; }
{
  config_line BDADOS ERP.FDB
  config_line BDADOSPATH "127.0.0.1/$port:$dir/dados/"
  config_line TERMINAL T00
  config_line PASTASRV "$dir/programa/SRV/"
  config_line PASTATMP "$dir/programa/TMP/"
} | iconv -f UTF-8 -t CP1252 > "$dir/programa/CONFIG.INI"

export XDG_CONFIG_HOME="$dir/config"
# The tool builds the schema on files of its own through the embedded engine: its locks go in the
# sample's folder, since the engine's default lock folder is only its own account's and group's.
mkdir -p "$dir/lock"
# A start told that it cannot tell, at that moment, whether another is at work on the databases (a
# machine whose locks come and go by thousands) asks to be started again in a few moments (status
# 75): started again, as a person would, a few times.
tries=5
for try in $(seq 1 "$tries"); do
  mapfile -t params < <(cd "$dir/programa" && FIREBIRD_LOCK="$dir/lock" "$tool" "$dir/programa" 2>>"$dir/sample-erp.log" ||
    echo "failed $?")
  [ "${#params[@]}" -eq 1 ] && [ "${params[0]}" = "failed 75" ] && [ "$try" -lt "$tries" ] || break
  echo "ostravelkin: the ERP's start could not tell whether another was at work on the databases and asked to be" \
       "started again in a few moments: starting it again ($((try + 1)) of $tries)" >&2
  sleep 2
done
if [ "${#params[@]}" -ne 6 ]; then
  echo "ostravelkin: the sample ERP could not be prepared; see $dir/sample-erp.log" >&2
  exit 1
fi

echo "sample data, lives in $dir"
echo "ostravelkin: sample user's parameters: ${params[*]}"

# In the background so that a signal to this script reaches the program at once.
(cd "$dir/programa" && exec bash "$here/run.sh" "$prog" "${params[@]}") &
app_pid=$!
status=0
while kill -0 "$app_pid" 2>/dev/null; do
  wait "$app_pid" && status=0 || status=$?
done
app_pid=
exit "$status"
