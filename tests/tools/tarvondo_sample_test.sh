#!/usr/bin/env bash
# `make run` on a machine without settings: the script starts the sample backend and the program on
# it; a user (xdotool on a virtual X display) signs in with the login the script prints and accepts
# the terms; the download of the catalogue runs to its end and the main window stays. After the
# script is stopped no process of it is left, and the sample's local file holds the catalogue.
# With a backend in the settings the program starts on them and no sample is made.
#   tarvondo_sample_test.sh APP_TARVONDO SAMPLE_BACKEND sample|configured
set -euo pipefail
app=$(readlink -f "$1"); backend=$(readlink -f "$2"); case_name=$3
src=$(cd "$(dirname "$0")/../.." && pwd)
# In memory: the first start builds the local file with a synchronous write per step.
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
pids=()
scripts=()
cleanup() {
  local s c children=()
  # A script still running stops its own program and backend; whatever is left then is ended.
  for s in "${scripts[@]}"; do
    for c in $(ps -o pid= --ppid "$s" 2>/dev/null); do children+=("$c"); done
    kill -TERM "$s" 2>/dev/null || true
    wait "$s" 2>/dev/null || true
  done
  for c in "${children[@]}" "${pids[@]}"; do kill -KILL "$c" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
t0=$SECONDS; mark() { echo "[$((SECONDS - t0))s] $*" >&2; }
fail() { echo "FAIL: $*" >&2; echo "--- script output:" >&2; cat "$work"/*.out >&2 2>/dev/null || true; exit 1; }

# A virtual display of our own; Xvfb tells its number once it listens.
mkfifo "$work/display"
Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp 7>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
read -r display_number < "$work/display"
export DISPLAY=":$display_number"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export ASAN_OPTIONS=detect_leaks=0
# The single-instance lock and socket live in the runtime folder: one of our own, so that the two
# cases running side by side are two users, not a second start of one program.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Visible top-level windows as "id width height name", one a line.
windows() {
  local w
  for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    echo "$w $WIDTH $HEIGHT $(xdotool getwindowname "$w" 2>/dev/null)"
  done
}
# Waits for a visible window of that name, and of that width when given (60 s, or the seconds given);
# prints its id.
wait_window() {
  local name=$1 width=${2:-} deadline=$((SECONDS + ${3:-60}))
  while [ $SECONDS -lt $deadline ]; do
    while read -r id w _ n; do
      [ "$n" = "$name" ] && { [ -z "$width" ] || [ "$w" = "$width" ]; } && { echo "$id"; return 0; }
    done < <(windows)
    sleep 0.1
  done
  fail "no window \"$name\"; visible: $(windows | cut -d' ' -f4- | paste -sd'|')"
}
wait_gone() {
  local id=$1 deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $deadline ]; do
    windows | grep -q "^$id " || return 0
    sleep 0.1
  done
  fail "window $id stayed open"
}
click() { xdotool mousemove --sync --window "$1" "$2" "$3" click 1; }
size_of() { windows | awk -v id="$1" '$1 == id { print $2, $3 }'; }

main_title="Tarvondo — App.Tarvondo"

# ---- no backend in the settings: the sample ----
if [ "$case_name" = sample ]; then
export XDG_CONFIG_HOME="$work/config-sem-backend"
TV_SAMPLE_DIR="$work/sample" bash "$src/scripts/tarvondo.sh" "$app" "$backend" > "$work/sample.out" 2>&1 &
script=$!; scripts+=("$script")

# The first start builds the local file before the login shows.
login=$(wait_window "$main_title" 600 120); mark login
grep -qx "sample data, lives in $work/sample" "$work/sample.out" || fail "no line naming the sample folder"
sample_login=$(sed -n 's/^tarvondo: sample login: e-mail \(.*\), password \(.*\)$/\1 \2/p' "$work/sample.out")
read -r email password <<< "$sample_login"
[ -n "$password" ] || fail "no sample login printed"
app_pid=$(xdotool getwindowpid "$login")
backend_pid=$(ps -o pid= --ppid "$script" | tr -d ' ' | grep -vx "$app_pid" | head -n1)
[ -n "$backend_pid" ] && grep -q sample-backend "/proc/$backend_pid/cmdline" || fail "the sample backend is not running"

# The user types the login and presses "Acessar".
xdotool windowfocus --sync "$login"
click "$login" 300 141; xdotool type --delay 5 "$email"
click "$login" 300 211; xdotool type --delay 5 "$password"
click "$login" 300 322
wait_gone "$login"

# Terms of use: ticks "Eu li e concordo..." and presses "Aceitar".
terms=$(wait_window "App.Tarvondo"); mark terms
read -r w h < <(size_of "$terms")
click "$terms" 16 $((h - 21)); click "$terms" $((w - 49)) $((h - 21))
wait_gone "$terms"

# The first download runs; its end is announced and the progress window closed.
done_msg=$(wait_window "Atualização terminou — App.Tarvondo"); mark download
read -r w h < <(size_of "$done_msg")
click "$done_msg" $((w - 52)) $((h - 22))
progress=$(wait_window "Andamento da atualização — App.Tarvondo")
read -r w h < <(size_of "$progress")
click "$progress" $((w - 150)) 18
wait_gone "$progress"
main=$(wait_window "$main_title" 1024); mark main
[ "$(xdotool getwindowpid "$main")" = "$app_pid" ] || fail "the main window is not the sample program's"

# The routes of the item and reservation windows, on the backend the sample's settings name: a
# reservation booked, found, written off; stock as the catalogue has it.
url=$(sed -n 's/^Backend=//p' "$work/sample/config/App.Tarvondo/App.Tarvondo.ini")
consult='/reservaProduto/consultar?proCodigo=1002&venCodigo=34&cliCodigo=501'
while IFS='|' read -r method path body status fragment; do
  args=(-s -o "$work/body" -w '%{http_code}' -X "$method" "$url/tarvondo$path")
  [ -z "$body" ] || args+=(-H 'Content-Type: application/json' --data "$body")
  got=$(curl "${args[@]}")
  [ "$got" = "$status" ] && { [ -z "$fragment" ] || grep -qaF -- "$fragment" "$work/body"; } ||
    fail "$method $path: $got $(head -c 200 "$work/body")"
done <<EOF2
GET|/consultaSaldoEstoque/consultar?proCodigo=1001||200|"estoquedisponivel":40.0
POST|/reservaProduto/reservar|{"cliCodigo":501,"proCodigo":1002,"venCodigo":34,"qtdeReserva":2}|201|QTDERESERVADA
GET|$consult||200|"qtdereservada":2.0
GET|/reservaProduto/consultar||200|RESERVADO
POST|/reservaProduto/baixar|{"controle":1,"venCodigo":34}|200|
GET|$consult||200|[]
POST|/reservaProduto/baixar|{"controle":9,"venCodigo":34}|404|Reserva não encontrada
EOF2

# "Sair" in the main window's bar: the program ends and its script with it.
click "$main" 678 32
wait "$script" || fail "the script ended with status $?"; mark stopped
for p in "$app_pid" "$backend_pid"; do
  ! kill -0 "$p" 2>/dev/null || fail "process $p left running"
done

# The catalogue is in the sample's local file, every step of the download succeeded.
mkdir -p "$work/lock"
query() {
  echo "SET HEADING OFF; $1;" | FIREBIRD_LOCK="$work/lock" isql-fb -q -user SYSDBA "$work/sample/programa/tarvondo.dat" |
    tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}
[ "$(query "SELECT COUNT(*) FROM PRO")" = 8 ] || fail "products: $(query "SELECT COUNT(*) FROM PRO")"
[ "$(query "SELECT COUNT(*) FROM SINCRONISMOS WHERE STATUS <> 'Sucesso'")" = 0 ] ||
  fail "failed steps: $(query "SELECT NOMETABELA || ': ' || DETALHE_STATUS FROM SINCRONISMOS WHERE STATUS <> 'Sucesso'")"
[ "$(query "SELECT ULT_ATU_ERRO FROM PAR")" = NAO ] || fail "the download ended with errors"
[ "$(query "SELECT EMAIL || ' ' || ACEITOU_TERMOS FROM USUARIO")" = "$email SIM" ] || fail "the login was not recorded"
[ ! -e "$XDG_CONFIG_HOME/App.Tarvondo" ] || fail "the user's own settings were touched"
fi

# ---- a backend in the settings: the program as it is, no sample ----
if [ "$case_name" = configured ]; then
export XDG_CONFIG_HOME="$work/config-com-backend"
mkdir -p "$XDG_CONFIG_HOME/App.Tarvondo"
printf '[Servicos]\nBackend=http://127.0.0.1:9\n' > "$XDG_CONFIG_HOME/App.Tarvondo/App.Tarvondo.ini"
mkdir -p "$work/real" && cp "$app" "$work/real/App.Tarvondo"
(cd "$work/real" && TV_SAMPLE_DIR="$work/sample2" exec bash "$src/scripts/tarvondo.sh" "$work/real/App.Tarvondo" "$backend") \
  > "$work/real.out" 2>&1 &
script=$!; pids+=("$script")
login=$(wait_window "$main_title" 600 120); mark login
[ "$(xdotool getwindowpid "$login")" = "$script" ] || fail "the program did not start in place of the script"
! grep -q "sample" "$work/real.out" || fail "a sample was announced with a backend configured"
[ ! -e "$work/sample2" ] || fail "a sample folder was made with a backend configured"

# A logout or `kill` sends TERM: the program closes its windows and ends by itself, with status 0,
# and leaves neither its instance lock nor its socket behind.
held=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 \( -type s -o -name '*lock*' \) -printf '%f\n' | sort)
[ -n "$held" ] || fail "no instance lock or socket in the runtime folder"
kill -TERM "$script"
deadline=$((SECONDS + 60))
while kill -0 "$script" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
kill -0 "$script" 2>/dev/null && fail "the program did not end on TERM"
status=0; wait "$script" || status=$?
[ "$status" = 0 ] || fail "the program ended on TERM with status $status"
left=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 \( -type s -o -name '*lock*' \) -printf '%f\n')
[ -z "$left" ] || fail "left behind after TERM: $left"
mark stopped
fi
echo "1 passed, 0 failed"
