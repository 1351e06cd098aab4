#!/usr/bin/env bash
# `make run` on a machine without settings: the script starts the sample backend and the program on
# it; a user (xdotool on a virtual X display) signs in with the login the script prints and accepts
# the terms; the download of the catalogue runs to its end and the main window stays. On a later
# start the user signs in again and sends an order and asks for its status (sample_order), or
# changes the password (sample_password). After the script is stopped no process of it is left, and
# the sample's local file holds the catalogue and the order as the backend took it.
# With a backend in the settings the program starts on them and no sample is made.
# That program ends by itself on TERM, INT or HUP.
#   tarvondo_sample_test.sh APP_TARVONDO SAMPLE_BACKEND
#                           sample|sample_order|sample_password|configured_term|configured_int|configured_hup
set -euo pipefail
app=$(readlink -f "$1"); backend=$(readlink -f "$2"); case_name=$3
src=$(cd "$(dirname "$0")/../.." && pwd)
# On disk, as the README's command keeps its sample: in the folder the suite gives (its build folder),
# else the temporary folder.
work=$(mktemp -d -p "${TV_SCRIPT_WORK:-${TMPDIR:-/tmp}}" tarvondo.XXXXXX)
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
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT
. "$src/tests/tools/display.sh"
t0=$SECONDS; mark() { echo "[$((SECONDS - t0))s] $*" >&2; }
fail() {
  echo "FAIL: $*" >&2; display_state >&2; echo "--- script output:" >&2; cat "$work"/*.out >&2 2>/dev/null || true
  # What the program itself got to, for a failure seen only once.
  local log
  for log in "$work"/sample/programa/LoggerAPP.TARVONDO.log "$work"/*/LoggerAPP.TARVONDO.log; do
    [ -f "$log" ] && { echo "--- end of $log:" >&2; tail -n 40 "$log" >&2; }
  done
  exit 1
}

# The suite's files lie where the suite keeps them, on its disk, not in memory: there a synchronous
# write is instant and a start that races its own writes would pass unseen.
[ -z "${TV_SCRIPT_WORK:-}" ] || [ "$(stat -f -c %T "$work")" = "$(stat -f -c %T "$TV_SCRIPT_WORK")" ] ||
  fail "the test's folder $work is on $(stat -f -c %T "$work"), the suite's on $(stat -f -c %T "$TV_SCRIPT_WORK")"
start_display "$work" || fail "no virtual display"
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
# Clicks into a text field and types once the field shows the focus (its frame at DY above the
# point in the colour given): the keys go where the focus is. A click lost is given again.
type_into() {
  click_showing "$1" "$2" "$3" "$4" "$5" "the focus in the field"
  xdotool type --delay 5 "$6"
}
# The frames of a focused field (the Fusion style's, which display.sh gives the programs): the
# login's, the other windows'.
login_focus=cdd9df
field_focus=26709e
# The grids: the current record of the customers; the current cell of a product grid that has the
# focus; the products' header, below the open order's line.
customer_current=0078d7
cell_focus=008080
header_below_order=8a8a8a
# Picks a record of a grid with a click and opens it with Return, once the record shows as the
# current one with the focus there (its colour at DY above the point), clicked again if it does not.
open_record() {
  click_showing "$1" "$2" "$3" "$4" "$5" "the record clicked as the current one"
  xdotool key Return
}
size_of() { windows | awk -v id="$1" '$1 == id { print $2, $3 }'; }
# Opens a drop-down box with a click at x,y; prints the id of its list (of the width given).
open_list() {
  click "$1" "$2" "$3"
  wait_window App.Tarvondo "$4"
}
# Picks the row at x,y of a shown list; the list closes. A release within the double-click time
# and a few pixels of the click that opened the list ends that click and picks nothing (the list
# lies over its box), so a list is opened away from the row to be picked.
pick() {
  click "$1" "$2" "$3"
  wait_gone "$1"
}

main_title="Tarvondo"

# ---- no backend in the settings: the sample ----
# The first start (sign-in, terms, the catalogue's download) runs once per suite in the sample case,
# which leaves its sample folder for the order and password cases (TV_TARVONDO_AMOSTRA, marked
# PRONTO); they start the script again on a copy of it, as a user does on a later day. Run alone
# without it, they make their own first.
amostra=${TV_TARVONDO_AMOSTRA:-}
if [[ "$case_name" == sample* ]]; then
export XDG_CONFIG_HOME="$work/config-sem-backend"

# The script on the sample folder, up to the login window; the login it prints, its two processes.
start_script() {
  TV_SAMPLE_DIR="$work/sample" bash "$src/scripts/tarvondo.sh" "$app" "$backend" > "$work/sample.out" 2>&1 &
  script=$!; scripts+=("$script")
  login=$(wait_window "$main_title" 600 120); mark login
  grep -qx "sample data, lives in $work/sample" "$work/sample.out" || fail "no line naming the sample folder"
  sample_login=$(sed -n 's/^tarvondo: sample login: e-mail \(.*\), password \(.*\)$/\1 \2/p' "$work/sample.out")
  read -r email password <<< "$sample_login"
  [ -n "$password" ] || fail "no sample login printed"
  app_pid=$(xdotool getwindowpid "$login")
  backend_pid=$(ps -o pid= --ppid "$script" | tr -d ' ' | grep -vx "$app_pid" | head -n1)
  [ -n "$backend_pid" ] && grep -q sample-backend "/proc/$backend_pid/cmdline" || fail "the sample backend is not running"
}
main_window() {
  main=$(wait_window "$main_title" 1024); mark main
  [ "$(xdotool getwindowpid "$main")" = "$app_pid" ] || fail "the main window is not the sample program's"
}

# The first start builds the local file before the login shows. The user types the login and
# presses "Acessar"; accepts the terms; the first download runs to its end.
first_start() {
  start_script
  xdotool windowfocus --sync "$login"
  type_into "$login" 300 141 14 "$login_focus" "$email"
  type_into "$login" 300 211 14 "$login_focus" "$password"
  # "Acessar" comes once both are filled.
  look "$login" 300 310 0078d7 '"Acessar"'
  click "$login" 300 322
  wait_gone "$login"

  # Terms of use: ticks "Eu li e concordo..." and presses "Aceitar".
  terms=$(wait_window "Tarvondo - Termo de Uso"); mark terms
  read -r w h < <(size_of "$terms")
  click "$terms" 16 $((h - 21)); press "$terms" $((w - 49)) $((h - 21))
  wait_gone "$terms"

  # The first download runs; its end is announced and the progress window closed.
  done_msg=$(wait_window "Atualização terminou"); mark download
  read -r w h < <(size_of "$done_msg")
  press "$done_msg" $((w - 52)) $((h - 22))
  progress=$(wait_window "Andamento da atualização")
  read -r w h < <(size_of "$progress")
  look "$progress" $((w - 150)) 6 008000 "the green closing button"
  click "$progress" $((w - 150)) 18
  wait_gone "$progress"
  main_window
  # Then the main window reloads its lists from the new data, disabled meanwhile: a click there is
  # lost. Over: the products listed (the first one current) and the bar's icons enabled again.
  look "$main" 650 192 a6caf0 "the products downloaded"
  look "$main" 95 34 232629 "the bar enabled"
}

# A later start on a copy of the suite's sample: the login window offers the saved e-mail; the
# user types the password and presses "Acessar" (the backend is a new one on a new port).
again_start() {
  cp -a "$amostra" "$work/sample"
  rm "$work/sample/PRONTO"
  start_script
  xdotool windowfocus --sync "$login"
  type_into "$login" 300 211 14 "$login_focus" "$password"
  look "$login" 300 310 0078d7 '"Acessar"'
  click "$login" 300 322
  wait_gone "$login"
  main_window
}
start_sample() {
  if [ -n "$amostra" ] && [ -e "$amostra/PRONTO" ]; then again_start; else first_start; fi
}

# "Sair" in the main window's bar: the program ends and its script with it; nothing of it is left.
sign_out() {
  look "$main" 678 20 da4453 '"Sair"'
  click "$main" 678 32
  wait "$script" || fail "the script ended with status $?"; mark stopped
  for p in "$app_pid" "$backend_pid"; do
    ! kill -0 "$p" 2>/dev/null || fail "process $p left running"
  done
  [ ! -e "$XDG_CONFIG_HOME/App.Tarvondo" ] || fail "the user's own settings were touched"
}
. "$src/tests/tools/local_file.sh"
export LOCAL_FILE_LOCK="$work/lock"
mkdir -p "$LOCAL_FILE_LOCK"
local_file="$work/sample/programa/tarvondo.dat"
# A call to the sample's backend: expect STATUS TEXT-IN-ANSWER CURL-ARGUMENTS...
expect() {
  local status=$1 fragment=$2 got; shift 2
  got=$(curl -s -o "$work/body" -w '%{http_code}' "$@")
  [ "$got" = "$status" ] && { [ -z "$fragment" ] || grep -qaF -- "$fragment" "$work/body"; } ||
    fail "curl $*: $got $(head -c 300 "$work/body")"
}
backend_url() { sed -n 's/^Backend=//p' "$work/sample/config/App.Tarvondo/App.Tarvondo.ini"; }
# What the sample backend "mailed" (a line of the script's output matching the sed expression given,
# the last one): it reaches the output through a pipe, after the answer to the request that sent it.
mailed() {
  local got deadline=$((SECONDS + 30))
  while :; do
    got=$(sed -n "$1" "$work/sample.out" | tail -n1)
    if [ -n "$got" ] || [ $SECONDS -ge $deadline ]; then echo "$got"; return; fi
    sleep 0.1
  done
}
fi

if [ "$case_name" = sample ]; then
[ -z "$amostra" ] || rm -rf "$amostra" "$amostra.new"
first_start

# The routes of the item and reservation windows, on the backend the sample's settings name: a
# reservation booked, found, written off; stock as the catalogue has it.
url=$(backend_url)
consult='/reservaProduto/consultar?proCodigo=1002&venCodigo=34&cliCodigo=501'
while IFS='|' read -r method path body status fragment; do
  args=(-X "$method" "$url/tarvondo$path")
  [ -z "$body" ] || args+=(-H 'Content-Type: application/json' --data "$body")
  expect "$status" "$fragment" "${args[@]}"
done <<EOF2
GET|/consultaSaldoEstoque/consultar?proCodigo=1001||200|"estoquedisponivel":40.0
POST|/reservaProduto/reservar|{"cliCodigo":501,"proCodigo":1002,"venCodigo":34,"qtdeReserva":2}|201|QTDERESERVADA
GET|$consult||200|"qtdereservada":2.0
GET|/reservaProduto/consultar||200|RESERVADO
POST|/reservaProduto/baixar|{"controle":1,"venCodigo":34}|200|
GET|$consult||200|[]
POST|/reservaProduto/baixar|{"controle":9,"venCodigo":34}|404|Reserva não encontrada
EOF2
sign_out

# The catalogue is in the sample's local file, every step of the download succeeded.
check_file "$local_file" <<EOF2
8^SELECT COUNT(*) FROM PRO
0^SELECT COUNT(*) FROM SINCRONISMOS WHERE STATUS <> 'Sucesso'^SELECT NOMETABELA || ': ' || DETALHE_STATUS FROM SINCRONISMOS WHERE STATUS <> 'Sucesso'
NAO^SELECT ULT_ATU_ERRO FROM PAR
$email SIM^SELECT EMAIL || ' ' || ACEITOU_TERMOS FROM USUARIO
EOF2

# Left for the suite's later cases: the mark last, once the copy is whole. The program itself is
# copied in by the script on every start.
if [ -n "$amostra" ]; then
  cp -a "$work/sample" "$amostra.new"
  rm -f "$amostra.new/programa/App.Tarvondo"
  find "$amostra.new/lock" -mindepth 1 -delete
  touch "$amostra.new/PRONTO"
  mv "$amostra.new" "$amostra"
fi
fi

# An order: "Novo pedido" leads to the customers, the first (AUTO CENTRO MODELO, 502) gets a new
# order, two parts go in (15 of the second, which has 12 in stock), and the order is sent with a
# payment form and "Retirar na loja".
if [ "$case_name" = sample_order ]; then
start_sample
# The orders page, its "Novo pedido" (by the button's frame: the products page has a text there).
click "$main" 101 31
look "$main" 816 76 ababab '"Novo pedido"'
click "$main" 816 88
# The customers listed, the first one current.
look "$main" 900 150 "$customer_current" "the customers"
open_record "$main" 300 170 12 "$customer_current"
order=$(wait_window "Pedido")
read -r w h < <(size_of "$order")
# "Novo pedido" fills the order's kind and terms; "Confirmar" is enabled then.
press "$order" 68 390; press "$order" $((w - 192)) 535
wait_gone "$order"
for item in "226 3" "256 15"; do
  read -r row quantity <<< "$item"
  # The products, under the line of the order just opened.
  look "$main" 650 203 "$header_below_order" "the products below the open order"
  # The click on the second part is lost, as under load: it is given again.
  [ "$row" = 226 ] || lose_next_click "$work/lost-click"
  open_record "$main" 300 "$row" 12 "$cell_focus"
  [ "$row" = 226 ] || grep -qx "took a click" "$work/lost-click" || fail "no click was lost"
  window=$(wait_window "Itens do Pedido")
  type_into "$window" 68 208 12 "$field_focus" "$quantity"; press "$window" 447 443
  wait_gone "$window"
done
# "Enviar" of the first order: on its number's line, the row being narrow at 1024.
click "$main" 101 31
look "$main" 345 183 0078d7 '"Enviar" of the order'
click "$main" 345 195
finish=$(wait_window "Finalização do Pedido")
pick "$(open_list "$finish" 500 70 300)" 150 12
pick "$(open_list "$finish" 240 118 260)" 90 11
press "$finish" 350 321
sent=$(wait_window "Pedido enviado"); mark order sent
read -r w h < <(size_of "$sent")
press "$sent" $((w - 52)) $((h - 22))
wait_gone "$sent"
# "Enviados", then "Atualizar pedidos", which is there for the orders sent: the backend tells the
# order's next status.
click "$main" 130 116
look "$main" 686 76 ababab '"Atualizar pedidos"'
click "$main" 686 88

# The order routes, as the program calls them; the program's order went first.
url=$(backend_url)
order_file() {  # order_file NUMBER CUSTOMER PRODUCT QUANTITY PRICE: an order of one item
  local n; n=$(printf '%06d' "$1")
  printf 'PED_NUM    %s : %s\r\nPED_VEN    %s : 034\r\nPED_CLI    %s : %s\r\n' "$n" "$1" "$n" "$n" "$2"
  printf 'IPED_KITCOD%s : \r\nIPED_COD   %s : %s\r\nIPED_QTD   %s : %s\r\nIPED_PDI   %s : %s\r\n*\r\n' \
    "$n" "$n" "$3" "$n" "$4" "$n" "$5"
}
order_file 77 501 1005 10 212,5 > "$work/order77"
order_file 78 999 1001 1 89,9 > "$work/order78"
head -c 60 "$work/order77" > "$work/order-cut"
file=(-H 'fileName: r0340000077.PED' -H 'Content-Type: text/plain')
expect 400 'fileName' --data-binary @"$work/order77" "$url/tarvondo/pedido"
expect 400 'Arquivo de pedido inválido' "${file[@]}" --data-binary @"$work/order-cut" "$url/tarvondo/pedido"
expect 200 '"itensAtendidos":[{"proCodigo":1005,"qtdeAtendida":8.0}]' "${file[@]}" --data-binary @"$work/order77" "$url/tarvondo/pedido"
expect 200 '"mvscontrole":9002' "${file[@]}" --data-binary @"$work/order77" "$url/tarvondo/pedido"
expect 200 '"jaImportadoAnteriormente":true' "${file[@]}" --data-binary @"$work/order77" "$url/tarvondo/pedido"
expect 200 '"mvscontrole":0' "${file[@]}" --data-binary @"$work/order78" "$url/tarvondo/pedido"
expect 200 '"status":"Conferido"' "$url/tarvondo/pedido/9001/status"
expect 404 '' "$url/tarvondo/pedido/9999/status"
order_file 79 503 1003 2 19,9 > "$work/order79"
expect 200 '{"protocolo":1}' "${file[@]}" --data-binary @"$work/order79" "$url/tarvondo/pedidoAssincrono"
expect 200 '"importadoComSucesso":true' "$url/tarvondo/pedidoAssincrono/1/status"
expect 404 '' "$url/tarvondo/pedidoAssincrono/2/status"
sign_out

# The order sent: the backend's control number, the status it told later, what it served.
check_file "$local_file" <<EOF2
1 9001 EmSeparacao^SELECT PED_NUM || ' ' || MVSCONTROLE || ' ' || PED_STATUS FROM PED WHERE PED_DATENV IS NOT NULL^SELECT PED_NUM || ' ' || COALESCE(MVSCONTROLE, '-') || ' ' || COALESCE(PED_STATUS, '-') || ' ' || COALESCE(MSG_STATUS, '-') FROM PED
1001:3:3 1002:15:12^SELECT PROCODIGO || ':' || CAST(PED_QTD AS INTEGER) || ':' || CAST(QTDE_ATENDIDA AS INTEGER) FROM PEDI ORDER BY PROCODIGO^SELECT PROCODIGO || ':' || PED_QTD || ':' || COALESCE(QTDE_ATENDIDA, '-') FROM PEDI ORDER BY PROCODIGO
EOF2
fi

# The password changed in "Configurações", "Alterar Senha Sistema"; then the account routes as the
# program and a user's mail reader call them.
if [ "$case_name" = sample_password ]; then
start_sample
click "$main" 613 32
settings=$(wait_window "Configurações")
press "$settings" 593 315
change=$(wait_window "$main_title" 506)
new_password=nova-senha
type_into "$change" 238 116 12 "$field_focus" "$password"
# The click into the next field is lost, as under load: it is given again.
lose_next_click "$work/lost-click"
type_into "$change" 238 186 12 "$field_focus" "$new_password"
grep -qx "took a click" "$work/lost-click" || fail "no click was lost"
type_into "$change" 238 256 12 "$field_focus" "$new_password"
look "$change" 253 369 0078d7 '"Confirmar"'
click "$change" 253 381
changed=$(wait_window "Senha alterada"); mark password changed
read -r w h < <(size_of "$changed")
press "$changed" $((w - 52)) $((h - 22))
wait_gone "$change"
look "$settings" 688 445 0078d7 '"Fechar"'
click "$settings" 688 457
wait_gone "$settings"

url=$(backend_url)
json=(-H 'Content-Type: application/json')
login() { printf '{"email":"%s","senha":"%s"}' "$1" "$2"; }
expect 200 '"token"' "${json[@]}" -d "$(login "$email" "$new_password")" "$url/auth/login"
expect 401 '' "${json[@]}" -d "$(login "$email" "$password")" "$url/auth/login"
# Recovery: the code goes by "mail", that is to the script's output.
expect 404 '' "${json[@]}" -d '{"email":"ninguem@exemplo.com.br"}' "$url/auth/recoveryPassword"
expect 200 '' "${json[@]}" -d "{\"email\":\"$email\"}" "$url/auth/recoveryPassword"
code=$(mailed "s/^sample-backend: mail to $email: password recovery code \([0-9]*\)$/\1/p")
[ -n "$code" ] || fail "no recovery code mailed"
expect 400 'Código de verificação inválido' "${json[@]}" -d "{\"email\":\"$email\",\"senha\":\"outra1\",\"otp\":1}" "$url/auth/reset-password"
expect 200 '' "${json[@]}" -d "{\"email\":\"$email\",\"senha\":\"outra1\",\"otp\":$code}" "$url/auth/reset-password"
expect 200 '"token"' "${json[@]}" -d "$(login "$email" outra1)" "$url/auth/login"
token=$(sed -n 's/.*"token":"\([^"]*\)".*/\1/p' "$work/body")

# Sign-up of a company the public look-up knows, through the registration service; the new user
# confirms the mailed link; the company comes with the next download of customers.
registry=(-u 'QuvaPordax:Kelp##4719!')
expect 401 '' "$url/registroTarvondo/cliente/cnpj/22333444000181"
expect 200 'AUTO CENTRO MODELO LTDA' "${registry[@]}" "$url/registroTarvondo/cliente/cnpj/22333444000181"
expect 404 '' "${registry[@]}" "$url/registroTarvondo/cliente/cnpj/44555666000181"
expect 200 'NOVA AUTOPECAS EXEMPLO LTDA' "$url/v1/cnpj/44555666000181"
signup='{"cnpj":"44.555.666/0001-81","ie":"ISENTO","razao_social":"NOVA AUTOPECAS EXEMPLO LTDA","cidade":"CIDADE EXEMPLO","uf":"SP","ddd1":"11","telefone_1":"31112222","ddd_cel":"","celular":"","email":"contato@nova.exemplo.com.br","cpf_usuario":"98765432100","nome_usuario":"COMPRADOR EXEMPLO","email_usuario":"compras@nova.exemplo.com.br","senha":"abcde"}'
expect 201 '' "${registry[@]}" "${json[@]}" -d "$signup" "$url/registroTarvondo/cliente"
expect 400 'já cadastrado' "${registry[@]}" "${json[@]}" -d "$signup" "$url/registroTarvondo/cliente"
expect 200 'NOVA AUTOPECAS EXEMPLO LTDA' "${registry[@]}" "$url/registroTarvondo/cliente/cnpj/44555666000181"
expect 200 'compras@nova.exemplo.com.br' "${registry[@]}" "$url/registroTarvondo/cliente/cnpj/44555666000181/usuarios/98765432100"
expect 404 '' "${registry[@]}" "$url/registroTarvondo/cliente/cnpj/44555666000181/usuarios/12345678909"
link=$(mailed 's/^sample-backend: mail to compras@nova.exemplo.com.br: confirm the address at //p')
[ -n "$link" ] || fail "no confirmation link mailed"
expect 200 'E-mail confirmado' "$link"
expect 404 '' "$link"
expect 200 'NOVA AUTOPECAS EXEMPLO LTDA' "$url/tarvondo/clientes"
# A further user of the seller's company, added by the logged-in seller.
user='{"cpf":"52998224725","cnpj":"11.222.333/0001-81","nome_usuario":"AJUDANTE","email":"ajudante@exemplo.com.br","senha":"abcde"}'
expect 401 '' "${json[@]}" -d "$user" "$url/tarvondo/cliente/criarUsuario"
expect 201 '"nomerazao"' -H "Authorization: Bearer $token" "${json[@]}" -d "$user" "$url/tarvondo/cliente/criarUsuario"
sign_out
fi

# ---- a backend in the settings: the program as it is, no sample ----
if [[ "$case_name" == configured_* ]]; then
signal=${case_name#configured_}; signal=${signal^^}
export XDG_CONFIG_HOME="$work/config-com-backend"
mkdir -p "$XDG_CONFIG_HOME/App.Tarvondo"
printf '[Servicos]\nBackend=http://127.0.0.1:9\n' > "$XDG_CONFIG_HOME/App.Tarvondo/App.Tarvondo.ini"
mkdir -p "$work/real" && cp "$app" "$work/real/App.Tarvondo"
# A logout, `kill` or Ctrl+C: the program closes its windows and ends by itself, with status 0, and
# leaves neither its instance lock nor its socket behind.
(cd "$work/real" && TV_SAMPLE_DIR="$work/sample2" exec bash "$src/scripts/tarvondo.sh" "$work/real/App.Tarvondo" "$backend") \
  > "$work/real.out" 2>&1 &
script=$!; pids+=("$script")
login=$(wait_window "$main_title" 600 120); mark "login ($signal)"
[ "$(xdotool getwindowpid "$login")" = "$script" ] || fail "the program did not start in place of the script"
! grep -q "sample" "$work/real.out" || fail "a sample was announced with a backend configured"
[ ! -e "$work/sample2" ] || fail "a sample folder was made with a backend configured"

held=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 \( -type s -o -name '*lock*' \) -printf '%f\n')
[ -n "$held" ] || fail "no instance lock or socket in the runtime folder"
kill -"$signal" "$script"
deadline=$((SECONDS + 60))
while kill -0 "$script" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
kill -0 "$script" 2>/dev/null && fail "the program did not end on $signal"
status=0; wait "$script" || status=$?
[ "$status" = 0 ] || fail "the program ended on $signal with status $status"
left=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 \( -type s -o -name '*lock*' \) -printf '%f\n')
[ -z "$left" ] || fail "left behind after $signal: $left"
wait_gone "$login"
mark stopped
fi
echo "1 passed, 0 failed"
