#!/usr/bin/env bash
# Starts App.Tarvondo. When the user's settings name a backend, the program starts as it is, on them.
# Otherwise it starts on sample data: the sample backend on 127.0.0.1, a program folder and settings
# of its own in the sample folder (never the user's), and the backend stops when the program ends.
#   tarvondo.sh APP_TARVONDO SAMPLE_BACKEND [program arguments]
# TV_SAMPLE_DIR names the sample folder (default: build/sample/tarvondo under the current folder).
set -euo pipefail
prog=$(readlink -f "$1"); backend=$(readlink -f "$2"); shift 2
here=$(cd "$(dirname "$0")" && pwd)

settings="${XDG_CONFIG_HOME:-$HOME/.config}/App.Tarvondo/App.Tarvondo.ini"
configured=$( { sed -n '/^\[Servicos\]/,/^\[/{s/^Backend[[:space:]]*=[[:space:]]*//p}' "$settings" 2>/dev/null || true; } |
  head -n1 | tr -d '\r[:space:]')
if [ -n "$configured" ]; then
  exec bash "$here/run.sh" "$prog" "$@"
fi

email=vendedor@exemplo.com.br
password=amostra
dir=${TV_SAMPLE_DIR:-$(pwd)/build/sample/tarvondo}
umask 077
mkdir -p "$dir/config/App.Tarvondo" "$dir/data" "$dir/programa" "$dir/lock"
dir=$(cd "$dir" && pwd)
ini="$dir/config/App.Tarvondo/App.Tarvondo.ini"

# The key that scrambles the stock and the saved password stays with the sample's local file.
key=$( { sed -n 's/^ChaveCriptografia=//p' "$ini" 2>/dev/null || true; } | head -n1 | tr -d '\r')
[ -n "$key" ] || key=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')

# The local file lives beside the program: the sample gets a copy of its own.
cp -f "$prog" "$dir/programa/App.Tarvondo"

# What the services would mail (a recovery code, a confirmation link) the backend writes to its
# standard error: shown here and kept in its log.
exec 3< <(TV_SAMPLE_KEY=$key exec "$backend" "$email" "$password" 2> >(tee -a "$dir/sample-backend.log" >&2))
backend_pid=$!
stop_backend() {
  kill -TERM "$backend_pid" 2>/dev/null || true
  wait "$backend_pid" 2>/dev/null || true
}
trap stop_backend EXIT
if ! read -r url <&3; then
  echo "tarvondo: the sample backend did not start; see $dir/sample-backend.log" >&2
  exit 1
fi

cat > "$ini" <<EOF
[Servicos]
Backend=$url
ServicoIP=$url
ConsultaCNPJ=$url
ProvaConexao=
[Segredos]
ChaveCriptografia=$key
EOF

echo "tarvondo: sample login: e-mail $email, password $password"
echo "sample data, lives in $dir"

# In the background so that a signal to this script reaches the program at once.
(cd "$dir/programa" && XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" FIREBIRD_LOCK="$dir/lock" \
   exec bash "$here/run.sh" "$dir/programa/App.Tarvondo" "$@") &
app_pid=$!
# The program ends on TERM as on "Sair"; only one that hangs is killed.
stop_app() {
  kill -TERM "$app_pid" 2>/dev/null || true
  for _ in $(seq 1 300); do kill -0 "$app_pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$app_pid" 2>/dev/null || true
}
trap stop_app TERM INT HUP
status=0
while kill -0 "$app_pid" 2>/dev/null; do
  wait "$app_pid" && status=0 || status=$?
done
exit "$status"
