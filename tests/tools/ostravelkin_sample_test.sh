#!/usr/bin/env bash
# `make ostravelkin` on a machine without an ERP: the script starts a private Firebird server,
# prepares the sample ERP and starts the mail program as the sample user. On a virtual X display
# (no notification area there, nor a session bus: the program keeps its window and tells new mail
# in its log and in a notice window) the
# first polls find the sample mail: the telephone note comes up at once and the user acknowledges
# it; the user closes the main window; the program, the tool and the server are gone and the script
# ends with 0. A later run reuses the sample; the user stops the script. Without a prepared schema
# the tool builds its own. With a program folder given the program starts there as it is.
#   ostravelkin_sample_test.sh OSTRAVELKIN SAMPLE_ERP
#                              sample|sample_again|fresh|after_run|accented|configured|start_fails|start_again|after_run_ended
# The after_run case runs the sample backend that TV_SAMPLE_BACKEND names, and lists its checkout in
# the file TV_AFTER_RUN_CLONES names, if any, for the suite's cleanup.
# TV_OSTRAVELKIN_AMOSTRA names a folder for a sample made once per suite: the fresh case leaves its
# sample there (marked PRONTO) and the sample cases start from a copy of it. Without it the sample
# case makes its own (from TV_ERP_PRONTO, the suite's prepared schema, when set) and sample_again
# prepares one first.
set -euo pipefail
app=$(readlink -f "$1"); tool=$(readlink -f "$2"); case_name=$3
src=$(cd "$(dirname "$0")/../.." && pwd)
# On disk, as the README's command keeps its sample: in the folder the suite gives (its build folder),
# else the temporary folder.
# The sample's folder must fit CONFIG.INI (77 bytes in the ERP's code page): below a suite folder too
# deep for that, the work goes to /var/tmp, on disk too.
base=${TV_SCRIPT_WORK:-${TMPDIR:-/tmp}}
n=$(printf '%s' "$base/ostravelkin.XXXXXX/sample" | iconv -f UTF-8 -t CP1252 2>/dev/null | wc -c) || n=999
[ "$n" -le 77 ] || base=/var/tmp
work=$(mktemp -d -p "$base" ostravelkin.XXXXXX)
# In /var/tmp, a case killed (no trap runs) would leave its folder: listed for the suite's cleanup too.
if [ "$base" = /var/tmp ] && [ -n "${TV_AFTER_RUN_CLONES:-}" ]; then echo "$work" >> "$TV_AFTER_RUN_CLONES"; fi
# The sample's server may run as its own user: it must reach the sample folder.
chmod 711 "$work"
pids=()
# The start script running in the background, and the file of its output.
script=
script_out=
# The sample folder the script makes (TV_SAMPLE_DIR), or the default one of the after_run case.
sample=$work/sample
# The after_run checkout and the case's folder, removed, out of the suite's list of what to clean up.
forget_clone() {
  local list=${TV_AFTER_RUN_CLONES:-}
  [ -n "$list" ] && [ -e "$list" ] || return 0
  grep -vxF -e "${clone:-$work}" -e "$work" -- "$list" > "$list.$$" || true
  if [ -s "$list.$$" ]; then mv "$list.$$" "$list"; else rm -f "$list.$$" "$list"; fi
}
cleanup() {
  # A script still running stops its program and server; whatever is left then is ended.
  if [ -n "$script" ]; then kill -TERM "$script" 2>/dev/null || true; wait "$script" 2>/dev/null || true; fi
  bash "$src/scripts/firebird-server.sh" stop "$sample/servidor" >/dev/null 2>&1 || true
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  # The after_run runs of the after_run_ended case: one still running ends on TERM as the case does,
  # and what a killed one left is cleaned up as the suite does.
  if [ -n "${inner:-}" ]; then kill -TERM "$inner" 2>/dev/null || true; wait "$inner" 2>/dev/null || true; fi
  [ ! -d "${checkout:-}" ] || echo "$checkout" > "$work/clones-left"
  for p in "$work"/clones*; do
    [ ! -e "$p" ] || bash "$src/tests/tools/after_run_leftovers.sh" "$p" >/dev/null 2>&1 || true
  done
  stop_display
  rm -rf "$work"
  [ -z "${clone:-}" ] || rm -rf "$clone"
  forget_clone
}
trap cleanup EXIT
. "$src/tests/tools/display.sh"
t0=$SECONDS; mark() { echo "[$((SECONDS - t0))s] $*" >&2; }
fail() { echo "FAIL: $*" >&2; display_state >&2; echo "--- script output:" >&2; cat "$work"/*.out "$sample"/*.log >&2 2>/dev/null || true; exit 1; }
mark "work $work"

# The suite's files lie where the suite keeps them, on its disk, not in memory: there a synchronous
# write is instant and a start that races its own writes would pass unseen.
# (In /var/tmp, below a deep suite folder, the disk may be another: only memory for disk is refused.)
[ -z "${TV_SCRIPT_WORK:-}" ] || [ "$(stat -f -c %T "$work")" != tmpfs ] || [ "$(stat -f -c %T "$TV_SCRIPT_WORK")" = tmpfs ] ||
  fail "the test's folder $work is in memory (tmpfs), the suite's on $(stat -f -c %T "$TV_SCRIPT_WORK")"
# The fresh case starts no program, nor does after_run_ended itself: no display.
[ "$case_name" = fresh ] || [ "$case_name" = after_run_ended ] || [ "$case_name" = start_again ] || start_display "$work" || fail "no virtual display"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY OSTRAVELKIN_DIR
export ASAN_OPTIONS=detect_leaks=0
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config-do-usuario"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Runs the command until it succeeds, for the seconds given at the most; else fails with the text.
wait_until() {
  local deadline=$((SECONDS + $1)) what=$2
  shift 2
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "$what"
    sleep 0.1
  done
}
# "id width height" of a visible top-level window named exactly so: a caption is the window's own,
# with nothing of the program's appended.
find_window() {
  local w
  for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    case "$(xdotool getwindowname "$w" 2>/dev/null)" in
      "$1") eval "$(xdotool getwindowgeometry --shell "$w")"; echo "$w $WIDTH $HEIGHT"; return 0 ;;
    esac
  done
  return 1
}
# Waits for the window (60 s, or the seconds given) while the start script that is to show it runs:
# one that has ended shows none, and the wait ends at once naming its output (script_out).
wait_window() { wait_until "${2:-60}" "no window \"$1\"" window_or_end "$1"; }
window_or_end() {
  find_window "$1" && return 0
  [ -z "$script" ] || ! gone "$script" ||
    fail "the start script ended before the window \"$1\" showed; its output, $(basename "$script_out"), says why"
  return 1
}
closed() { ! xdotool search --onlyvisible --name '' 2>/dev/null | grep -qx "$1"; }
wait_gone() { wait_until 60 "window $1 stayed open" closed "$1"; }
wait_line() { wait_until 60 "no line \"$1\" in $(basename "$2")" grep -qF -- "$1" "$2"; }
# What the close button of a window manager sends.
close_window() {
  python3 - "$1" <<'EOF'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, e.xclient.window, 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
EOF
}
gone() { ! kill -0 "$1" 2>/dev/null || grep -qE '^[0-9]+ \(.*\) Z' "/proc/$1/stat" 2>/dev/null; }
# The program, the server (its process group, its port) and the tool: none left. A process killed
# last by the script may take a moment to end on a loaded machine.
nothing_left() {
  local app_pid=$1 server_pid=$2 port=$3 p
  wait_until 30 "the program ($app_pid) is left running" gone "$app_pid"
  for p in $(ps -o pid= -g "$server_pid" 2>/dev/null); do
    wait_until 30 "server process $p is left running" gone "$p"
  done
  ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || fail "something still listens on the server's port $port"
  ! pgrep -f "$sample" >/dev/null || fail "left running: $(pgrep -af "$sample")"
}
# The running sample: "program-pid server-pid port" of the main window's program.
running() {
  echo "$(xdotool getwindowpid "$1") $(sed -n 's/^pid=//p; s/^port=//p' "$sample/servidor/state" | tac | tr '\n' ' ')"
}
# The sample's log database through its server while it runs (isql under UTF-8 characters, as the
# folder may hold accented letters).
log_query() {
  local port password
  port=$(sed -n 's/^port=//p' "$sample/servidor/state")
  password=$(sed -n 's/^password=//p' "$sample/servidor/state")
  echo "SET HEADING OFF; $1;" |
    LC_ALL=C.UTF-8 isql-fb -q -ch UTF8 -user SYSDBA -password "$password" "127.0.0.1/$port:$sample/dados/ERPLOG.FDB" |
    tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}

main_title="<<< C O R R E I O  I N T E R N O >>>"
reader_title="FCORREIOVER - Correios internos"

amostra=${TV_OSTRAVELKIN_AMOSTRA:-}
# A copy of the suite's sample, made by the script and the tool (fresh case) and already run once.
copy_sample() {
  [ -e "$amostra/PRONTO" ] || return 1
  cp -a "$amostra" "$sample"
  rm "$sample/PRONTO"
}
# A stand-in program that records what the script starts it with.
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/started-with"\n' "$work" > "$work/stand-in"
chmod +x "$work/stand-in"

if [ "$case_name" = sample ]; then
copy_sample || true
TV_SAMPLE_DIR="$work/sample" bash "$src/scripts/ostravelkin.sh" "$app" "$tool" > "$work/first.out" 2>&1 &
script=$!; script_out=$work/first.out

read -r main _ < <(wait_window "$main_title" 120); mark "main window"
grep -qx "sample data, lives in $work/sample" "$work/first.out" || fail "no line naming the sample folder"
read -r -a params < <(sed -n "s/^ostravelkin: sample user's parameters: //p" "$work/first.out")
[ "${#params[@]}" = 6 ] && [ "${params[0]} ${params[1]} ${params[3]} ${params[4]}" = "1 AMOSTRA VENDAS 001" ] &&
  [ "${params[5]}" = "127.0.0.1/$(sed -n 's/^port=//p' "$work/sample/servidor/state"):$work/sample/dados/ERP.FDB" ] ||
  fail "parameters: ${params[*]}"
read -r app_pid server_pid port < <(running "$main")
pids+=("$app_pid" "$server_pid")
grep -q "Banco de dados criado com sucesso: .*ERPLOG.FDB" "$work/sample/sample-erp.log" || fail "the databases were not created"

# The telephone poll shows the note at once, above the main window; the new-mail poll finds the
# messages and, with no notification area, says so in the log and in a notice window.
read -r phone w h < <(wait_window "$reader_title"); mark "telephone note"
wait_line "Correio Quva : Você possui novas mensagens no correio interno da Quva." "$work/first.out"
wait_window "Correio Quva" >/dev/null; mark "notice window"
[ "$(log_query "SELECT COUNT(*) FROM CORREIO WHERE PARAUSRNOME = 'AMOSTRA' AND IDLIDA = 'NAO LIDA'")" = 4 ] ||
  fail "unread sample mail: $(log_query "SELECT COUNT(*) FROM CORREIO WHERE IDLIDA = 'NAO LIDA'")"

# "Estou ciente" on the note; the program says no more is waiting there and the reader closes.
press "$phone" 555 $((h - 22))
read -r notice nw nh < <(wait_window "Mensagem do sistema")
press "$notice" $((nw - 48)) $((nh - 28))
wait_gone "$phone"
[ "$(log_query "SELECT PRIORIDADE FROM CORREIO WHERE PARAUSRNOME = 'AMOSTRA' AND IDLIDA = 'LIDA'")" = TELEFONE ] ||
  fail "the note was not acknowledged"

close_window "$main"
wait "$script" || fail "the script ended with status $?"; script=; mark "closed"
nothing_left "$app_pid" "$server_pid" "$port"
[ ! -e "$XDG_CONFIG_HOME/Ostravelkin" ] || fail "the user's own settings were touched"
fi

# Again on a sample made and run before: nothing rebuilt, no mail added; the user stops the script.
if [ "$case_name" = sample_again ]; then
if ! copy_sample; then
  TV_SAMPLE_DIR="$work/sample" bash "$src/scripts/ostravelkin.sh" "$work/stand-in" "$tool" > "$work/first.out" 2>&1 ||
    fail "the sample could not be made"
fi
mark "sample made before"
TV_SAMPLE_DIR="$work/sample" bash "$src/scripts/ostravelkin.sh" "$app" "$tool" > "$work/second.out" 2>&1 &
script=$!; script_out=$work/second.out
read -r main _ < <(wait_window "$main_title" 120); mark "main window, second run"
wait_line "Correio Quva : Você possui novas mensagens" "$work/second.out"
[ "$(grep -c "Banco de dados criado" "$work/sample/sample-erp.log")" = 3 ] || fail "the sample was built again"
[ "$(log_query "SELECT COUNT(*) FROM CORREIO")" = 4 ] || fail "mail added again: $(log_query "SELECT COUNT(*) FROM CORREIO")"
read -r app_pid server_pid port < <(running "$main")
pids+=("$app_pid" "$server_pid")
kill -TERM "$script"
wait "$script" || true; script=; mark "stopped"
nothing_left "$app_pid" "$server_pid" "$port"
! grep -q "did not end on TERM" "$work/second.out" || fail "the program had to be killed"
[ ! -e "$XDG_CONFIG_HOME/Ostravelkin" ] || fail "the user's own settings were touched"
fi

# The tool's own schema build (no prepared schema): a stand-in program records what it is started
# with; after the script the sample's databases are read as files.
if [ "$case_name" = fresh ]; then
# The tool builds the schema in a temporary folder: the test's own, on disk with the sample.
(unset TV_ERP_PRONTO; TMPDIR="$work" TV_SAMPLE_DIR="$work/sample" exec bash "$src/scripts/ostravelkin.sh" "$work/stand-in" "$tool") \
  > "$work/fresh.out" 2>&1 || fail "the script ended with status $?"
mark "prepared"
read -r -a params < <(sed -n "s/^ostravelkin: sample user's parameters: //p" "$work/fresh.out")
[ "${#params[@]}" = 6 ] && [ "$(printf '%s\n' "${params[@]}")" = "$(cat "$work/started-with")" ] ||
  fail "started with: $(cat "$work/started-with" 2>/dev/null | paste -sd' '), printed: ${params[*]}"
[ ! -e "$work/sample/servidor/state" ] || fail "the server was not stopped"
grep -q "building the ERP schema" "$work/sample/sample-erp.log" || fail "no schema build"
# The local files are the tool's own: their forced writes go off, never refused as the folder's.
! grep -q "forced writes stay on" "$work/sample/sample-erp.log" ||
  fail "the local build kept its forced writes: $(grep "forced writes stay on" "$work/sample/sample-erp.log" | head -1)"
for db in ERP ERPIMG ERPLOG; do
  grep -q "Banco de dados criado com sucesso: .*/$db.FDB" "$work/sample/sample-erp.log" || fail "$db.FDB was not created"
done
. "$src/tests/tools/local_file.sh"
export LOCAL_FILE_LOCK="$work/lock"
mkdir -p "$LOCAL_FILE_LOCK"
check_file "$work/sample/dados/ERP.FDB" <<EOF2
302^SELECT COUNT(*) FROM RDB\$RELATIONS WHERE RDB\$SYSTEM_FLAG = 0 AND RDB\$VIEW_BLR IS NULL
1^SELECT COUNT(*) FROM PAR WHERE DATACONTROLEVERSAO IS NOT NULL
Exemplo Autopeças^SELECT NOMEFANTASIA FROM EMP WHERE CODIGO = 1
3^SELECT COUNT(*) FROM USR WHERE GRUNOME = 'VENDAS' AND NOME IN ('AMOSTRA', 'BRUNA', 'CARLOS')
${params[2]}^SELECT SENHA FROM USR WHERE NOME = 'AMOSTRA'
1^SELECT MON\$FORCED_WRITES FROM MON\$DATABASE
EOF2
check_file "$work/sample/dados/ERPLOG.FDB" <<EOF2
4^SELECT COUNT(*) FROM CORREIO WHERE PARAUSRNOME = 'AMOSTRA' AND IDLIDA = 'NAO LIDA'
1^SELECT COUNT(*) FROM CORREIO WHERE PRIORIDADE = 'TELEFONE'
1^SELECT MON\$FORCED_WRITES FROM MON\$DATABASE
EOF2
check_file "$work/sample/dados/ERPIMG.FDB" <<EOF2
1^SELECT MON\$FORCED_WRITES FROM MON\$DATABASE
EOF2
# Left for the suite's sample cases: the mark last, once the copy is whole.
if [ -n "$amostra" ]; then
  rm -rf "$amostra" "$amostra.new"
  cp -a "$work/sample" "$amostra.new"
  touch "$amostra.new/PRONTO"
  mv "$amostra.new" "$amostra"
fi
fi

# The README's two commands one after the other in one checkout, as a newcomer runs them (as root in
# CI): `make run` (its program a stand-in that ends at once) makes the shared sample folder for
# itself only; `make ostravelkin` then starts its server, which may run as its own user, below it,
# up to the main window, and the user stops it; `make run` again after it. Neither sample's settings are open to others.
if [ "$case_name" = after_run ]; then
# A checkout of its own where a newcomer keeps one (on disk): the suite's folder is deeper than the
# sample's CONFIG.INI can name.
clone=$(mktemp -d -p /var/tmp ostravelkin-clone.XXXXXX)
# Named for the suite's cleanup (after_run_leftovers.sh), which removes it should the case be killed
# (as CTest kills a case past its time) before it removes it itself.
[ -z "${TV_AFTER_RUN_CLONES:-}" ] || echo "$clone" >> "$TV_AFTER_RUN_CLONES"
mark "checkout $clone"
chmod 711 "$clone"
mkdir -p "$clone/build/release"  # as the build leaves it
sample="$clone/build/sample/ostravelkin"
make_run() {
  (cd "$clone" && unset TV_SAMPLE_DIR && exec bash "$src/scripts/tarvondo.sh" "$work/stand-in" "$TV_SAMPLE_BACKEND") \
    > "$work/run$1.out" 2>&1 || fail "make run ($1) ended with status $?"
  grep -qx "sample data, lives in $clone/build/sample/tarvondo" "$work/run$1.out" || fail "make run ($1) made no sample"
}
make_run 1
copy_sample || fail "no sample of the suite to start from"
(cd "$clone" && unset TV_SAMPLE_DIR && exec bash "$src/scripts/ostravelkin.sh" "$app" "$tool") > "$work/first.out" 2>&1 &
script=$!; script_out=$work/first.out
read -r main _ < <(wait_window "$main_title" 120); mark "main window after make run"
grep -qx "sample data, lives in $sample" "$work/first.out" || fail "no line naming the sample folder"
read -r app_pid server_pid port < <(running "$main")
pids+=("$app_pid" "$server_pid")
kill -TERM "$script"
wait "$script" || true; script=; mark "stopped"
nothing_left "$app_pid" "$server_pid" "$port"
make_run 2
for f in build/sample/tarvondo:700 build/sample/tarvondo/config/App.Tarvondo/App.Tarvondo.ini:600 \
         build/sample/ostravelkin/config:700 build/sample/ostravelkin/config/Ostravelkin/Ostravelkin.ini:600; do
  [ "$(stat -c %a "$clone/${f%:*}")" = "${f#*:}" ] || fail "${f%:*} is $(stat -c %a "$clone/${f%:*}"), not ${f#*:}"
done
[ "$(stat -c %A "$clone/build/sample" | cut -c8-9)" = -- ] || fail "others may list build/sample: $(stat -c %A "$clone/build/sample")"
fi

# `make ostravelkin` with the sample where a Brazilian desktop keeps things, in a folder with accented
# letters: CONFIG.INI names it in the ERP's code page, and the program comes up on the sample's own
# databases there, nothing made beside it.
if [ "$case_name" = accented ]; then
# A folder of its own on disk: the suite's folder is deeper than the sample's CONFIG.INI can name.
clone=$(mktemp -d -p /var/tmp ostravelkin-acentos.XXXXXX)
# Named for the suite's cleanup, as the after_run checkout is.
[ -z "${TV_AFTER_RUN_CLONES:-}" ] || echo "$clone" >> "$TV_AFTER_RUN_CLONES"
mark "checkout $clone"
mkdir -p "$clone/joão/Área de Trabalho"
chmod 711 "$clone" "$clone/joão" "$clone/joão/Área de Trabalho"
sample="$clone/joão/Área de Trabalho/amostra"
copy_sample || fail "no sample of the suite to start from"
# Under the C locale, whose code page has no accented letters (a session that names no locale): the
# tool and the program name the folder in UTF-8 all the same.
LC_ALL=C TV_SAMPLE_DIR="$sample" bash "$src/scripts/ostravelkin.sh" "$app" "$tool" > "$work/first.out" 2>&1 &
script=$!; script_out=$work/first.out
read -r main _ < <(wait_window "$main_title" 120); mark "main window, in a folder with accented letters"
grep -qxF "sample data, lives in $sample" "$work/first.out" || fail "no line naming the sample folder"
wait_line "Correio Quva : Você possui novas mensagens" "$work/first.out"
[ "$(grep -c "Banco de dados criado" "$sample/sample-erp.log")" = 3 ] || fail "the sample's databases were made again"
[ "$(cd "$clone" && find . -mindepth 1 -maxdepth 2 | sort | paste -sd' ')" = "./joão ./joão/Área de Trabalho" ] ||
  fail "folders made beside the sample: $(cd "$clone" && find . -mindepth 1 -maxdepth 2 | paste -sd' ')"
read -r app_pid server_pid port < <(running "$main")
pids+=("$app_pid" "$server_pid")
kill -TERM "$script"
wait "$script" || true; script=; mark "stopped"
nothing_left "$app_pid" "$server_pid" "$port"
fi

if [ "$case_name" = configured ]; then
mkdir -p "$work/erp"
(cd "$work" && OSTRAVELKIN_DIR="$work/erp" TV_SAMPLE_DIR="$work/sample" \
   exec bash "$src/scripts/ostravelkin.sh" "$app" "$tool" 1 JOANA senha G1 001) > "$work/real.out" 2>&1 &
script=$!; script_out=$work/real.out
# The program, in the ERP's folder, finds no CONFIG.INI there and says so.
read -r box _ < <(wait_window "Erro")
[ "$(xdotool getwindowpid "$box")" = "$script" ] || fail "the program did not start in place of the script"
[ "$(readlink "/proc/$script/cwd")" = "$work/erp" ] || fail "the program does not run in the ERP's folder"
! grep -q "sample" "$work/real.out" || fail "a sample was announced with a program folder given"
[ ! -e "$work/sample" ] || fail "a sample folder was made with a program folder given"
# A logout's TERM ends it by itself, also while a start-up message waits for its button.
kill -TERM "$script"
ended() { ! kill -0 "$script" 2>/dev/null; }
wait_until 60 "the program did not end on TERM" ended
wait "$script" 2>/dev/null || true; script=
fi

# The start script fails (its tool cannot prepare the sample): the wait for the main window ends
# with the script, saying so and naming the script's output, instead of waiting out its time.
if [ "$case_name" = start_fails ]; then
printf '#!/bin/sh\necho "sample-erp: no sample today" >&2\nexit 3\n' > "$work/failing-tool"
chmod +x "$work/failing-tool"
TV_SAMPLE_DIR="$work/sample" bash "$src/scripts/ostravelkin.sh" "$app" "$work/failing-tool" > "$work/first.out" 2>&1 &
script=$!; script_out=$work/first.out
! (wait_window "$main_title" 120) > /dev/null 2> "$work/wait.err" || fail "a main window was found"
status=0; wait "$script" || status=$?; script=
[ "$status" = 1 ] || fail "the start script ended with status $status"
[ "$(head -n 1 "$work/wait.err")" = "FAIL: the start script ended before the window \"$main_title\" showed; its output, first.out, says why" ] ||
  fail "the wait ended with: $(head -n 1 "$work/wait.err")"
grep -qF "the sample ERP could not be prepared" "$work/wait.err" || fail "the script's output is not shown: $(cat "$work/wait.err")"
fi

# The ERP's start says it cannot tell, at that moment, whether another is at work on the databases,
# and to be started again in a few moments (the tool's status 75): the script starts the tool again,
# saying so, until it ends otherwise (here with another failure, on its third start), and at most
# five times where it keeps asking.
if [ "$case_name" = start_again ]; then
cat > "$work/again-tool" <<'TOOL'
#!/bin/sh
n=$(($(cat "$0.count" 2>/dev/null || echo 0) + 1)); echo "$n" > "$0.count"
if [ "$n" -le "$(cat "$0.asks")" ]; then
  echo "sample-erp: Banco de dados incompleto: O banco de dados ERP.FDB não será construído agora: não foi possível saber se outro terminal está criando os bancos de dados neste momento (a lista de travas do sistema não pôde ser lida por inteiro)." >&2
  exit 75
fi
echo "sample-erp: no sample today" >&2
exit 3
TOOL
chmod +x "$work/again-tool"
for asks in 2 9; do
  rm -f "$work/again-tool.count"; echo "$asks" > "$work/again-tool.asks"
  status=0
  TV_SAMPLE_DIR="$work/sample" bash "$src/scripts/ostravelkin.sh" "$app" "$work/again-tool" > "$work/again.out" 2> "$work/again.err" ||
    status=$?
  [ "$status" = 1 ] || fail "the start script ended with status $status: $(cat "$work/again.err")"
  starts=$([ "$asks" = 2 ] && echo 3 || echo 5)
  [ "$(cat "$work/again-tool.count")" = "$starts" ] || fail "the tool was started $(cat "$work/again-tool.count") times, not $starts"
  told=$(grep -c "^ostravelkin: the ERP's start could not tell whether another was at work on the databases and asked to be started again in a few moments: starting it again ([0-9] of 5)$" "$work/again.err") || true
  [ "$told" = $((starts - 1)) ] || fail "the script said it started the tool again $told times, not $((starts - 1)): $(cat "$work/again.err")"
  grep -qF "($starts of 5)" "$work/again.err" && [ "$starts" -gt 1 ] || fail "the last start again is not told: $(cat "$work/again.err")"
  [ "$(tail -n 1 "$work/again.err")" = "ostravelkin: the sample ERP could not be prepared; see $work/sample/sample-erp.log" ] ||
    fail "the script ended with: $(tail -n 1 "$work/again.err")"
done
fi

# The after_run case ended from outside while its checkout lies in /var/tmp, at the moment each row
# names (the checkout there; the sample's server listening in it): on TERM (a kill, a Ctrl+C) the case
# removes the checkout itself; killed with all its processes (CTest past the case's time: KILL, no
# trap runs) it leaves it, and the suite's cleanup (after_run_leftovers.sh) removes it, the sample's
# server stopped first. A checkout of the same name's pattern that the case did not make stays.
if [ "$case_name" = after_run_ended ]; then
clone=$(mktemp -d -p /var/tmp ostravelkin-clone.XXXXXX)  # not the case's: removed at the end by this run
# As CTest ends a case: the process and, stopped first, all its descendants, with KILL.
kill_tree() {
  local c
  kill -STOP "$1" 2>/dev/null || true
  for c in $(ps -o pid= --ppid "$1" 2>/dev/null); do kill_tree "$c"; done
  kill -KILL "$1" 2>/dev/null || true
}
# The checkout the case names, there on disk.
made() {
  checkout=$(sed -n 's/^\[[0-9]*s\] checkout //p' "$work/ended$row.out")
  [ -n "$checkout" ] && [ -d "$checkout" ]
}
serving() {
  local state=$checkout/build/sample/ostravelkin/servidor/state
  grep -q '^pid=' "$state" 2>/dev/null && (exec 3<>"/dev/tcp/127.0.0.1/$(sed -n 's/^port=//p' "$state")") 2>/dev/null
}
inner_runs() { kill -0 "$inner" 2>/dev/null || fail "the after_run case ended by itself: $(cat "$work/ended$row.out")"; }
# The case's work goes to /var/tmp, as below a checkout too deep for CONFIG.INI, whatever the depth
# of this run's own folder: there a killed case's folder is the suite's cleanup to remove.
deep=$work/uma-pasta-funda-como-a-de-um-checkout-em-area-de-trabalho-projetos-tarvondo
mkdir "$deep"
row=0
while read -r signal moment; do
  row=$((row + 1)); list=$work/clones$row
  (TV_AFTER_RUN_CLONES="$list" TV_SCRIPT_WORK="$deep" exec bash "$src/tests/tools/ostravelkin_sample_test.sh" "$app" "$tool" after_run) \
    > "$work/ended$row.out" 2>&1 &
  inner=$!
  wait_until 120 "row $row: no checkout made" eval 'inner_runs && made'
  server_pid=
  if [ "$moment" = server ]; then
    wait_until 180 "row $row: no server listening in $checkout" eval 'inner_runs && serving'
    server_pid=$(sed -n 's/^pid=//p' "$checkout/build/sample/ostravelkin/servidor/state")
  fi
  mark "row $row: $signal with the $moment"
  if [ "$signal" = TERM ]; then
    kill -TERM "$inner"
    wait "$inner" 2>/dev/null && fail "row $row: the case passed after a TERM" || true; inner=
  else
    kill_tree "$inner"
    wait "$inner" 2>/dev/null || true; inner=
    [ -d "$checkout" ] || fail "row $row: the checkout went with the case's KILL"
    bash "$src/tests/tools/after_run_leftovers.sh" "$list" >> "$work/ended$row.out" 2>&1 ||
      fail "row $row: the cleanup failed: $(cat "$work/ended$row.out")"
  fi
  [ ! -e "$checkout" ] || fail "row $row ($signal with the $moment): $checkout is left"
  inner_work=$(sed -n 's/^\[[0-9]*s\] work //p' "$work/ended$row.out" | head -n 1)
  case "$inner_work" in /var/tmp/ostravelkin.??????) ;; *) fail "row $row: the case worked in ${inner_work:-no folder named}, not in /var/tmp" ;; esac
  [ ! -e "$inner_work" ] || fail "row $row ($signal with the $moment): the case's folder $inner_work is left"
  [ ! -e "$list" ] || fail "row $row: the list of checkouts to clean up is left: $(cat "$list")"
  [ -z "$server_pid" ] || wait_until 30 "row $row: the sample's server ($server_pid) is left running" gone "$server_pid"
  # A process of the case ending as it ends (a script's log writer) may take a moment.
  deadline=$((SECONDS + 30))
  while pgrep -f "$checkout" >/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  ! pgrep -f "$checkout" >/dev/null || fail "row $row: left running: $(pgrep -af "$checkout" | paste -sd'|')"
done <<EOF2
TERM checkout
TERM server
KILL server
EOF2
[ -d "$clone" ] || fail "a checkout that the case did not make was removed"
fi
echo "1 passed, 0 failed"
