#!/usr/bin/env bash
# scripts/ostravelkin.sh writes the sample's CONFIG.INI as the program reads it: in the ERP's code page
# (CP1252, one byte a character), its values at most 100 of them. A folder with accented letters is
# written so; one too long for the 100, counted in those bytes, and one with a character the code page
# lacks are refused with a message naming TV_SAMPLE_DIR, before anything is started. A folder with
# accented letters is taken under the C locale too: the programs name it in UTF-8 whatever the
# locale. Stand-ins of the program and of sample-erp (which copies
# the CONFIG.INI it finds) keep each row short; the sample's server is the script's own.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
# Where a newcomer keeps a checkout: the suite's build folder may be deeper than CONFIG.INI can name.
work=$(mktemp -d -p /var/tmp ostravelkin-ini.XXXXXX)
# The sample's server may run as its own user: it must reach the sample folders.
chmod 711 "$work"
# A row's run of the script, in the background so that a signal to this test is acted on at once: it
# is asked to end (its own trap stops its server) and waited for before its folder goes.
child=
cleanup() {
  if [ -n "$child" ]; then kill -TERM "$child" 2>/dev/null || true; wait "$child" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
failures=0
fail() { echo "FAIL [$row]: $*" >&2; failures=$((failures + 1)); }

printf '#!/bin/sh\nexit 0\n' > "$work/program"
# The tool stand-in: keeps the CONFIG.INI the script wrote and gives the six parameters.
printf '#!/bin/sh\ncp CONFIG.INI "%s/found.ini"\nprintf "1\\nAMOSTRA\\nsenha\\nVENDAS\\n001\\nbanco\\n"\n' "$work" > "$work/tool"
chmod 755 "$work/program" "$work/tool"

# A folder name of n CP1252 characters, accented ones among them (two bytes each in UTF-8).
named() { python3 -c 'import sys; n = int(sys.argv[1]); print(("é" * n)[:n])' "$1"; }
# The sample folders, each right below a folder of its own: what the databases' place adds to the
# folder's name is 23 characters ("127.0.0.1/65535:" and "/dados/").
base="$work/rows"
mkdir -m 711 "$base"
room=$((100 - 23 - ${#base} - 1))
accented="$base/joão/Área de Trabalho"
at_limit="$base/$(named "$room")"
over="$base/$(named $((room + 1)))"
lacking="$base/Łódź"

# Runs the script on the sample folder $1 under the locale $2: its status, and its messages in $work/out.
run() {
  local rc=0
  rm -f "$work/found.ini"
  (cd "$work" && unset OSTRAVELKIN_DIR && LC_ALL=$2 TV_SAMPLE_DIR=$1 \
     exec env --default-signal=INT,QUIT bash "$src/scripts/ostravelkin.sh" "$work/program" "$work/tool") > "$work/out" 2>&1 &
  child=$!
  wait "$child" || rc=$?
  child=
  return "$rc"
}
# CONFIG.INI as the script wrote it: its lines, the folder in CP1252 bytes, nothing else.
config_is() {
  python3 - "$work/found.ini" "$1" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
d = sys.argv[2].encode("cp1252")
port = re.search(rb"BDADOSPATH 127\.0\.0\.1/([0-9]+):", data)
want = (b"001      BDADOS     ERP.FDB\r\n" +
        b"001      BDADOSPATH 127.0.0.1/" + (port.group(1) if port else b"?") + b":" + d + b"/dados/\r\n" +
        b"001      TERMINAL   T00\r\n" +
        b"001      PASTASRV   " + d + b"/programa/SRV/\r\n" +
        b"001      PASTATMP   " + d + b"/programa/TMP/\r\n")
if data != want:
    print("CONFIG.INI:", data, "\nwanted:    ", want)
    sys.exit(1)
PY
}

# Rows: locale | sample folder | what the script does (ok: starts; else the refusal's reason).
ascii="$base/Area de Trabalho"
rows=(
  "C.UTF-8|$accented|ok"
  "C.UTF-8|$at_limit|ok"
  "C.UTF-8|$over|long"
  "C.UTF-8|$lacking|cp1252"
  "C|$ascii|ok"
  "C|$accented|ok"
  "C|$lacking|cp1252"
)
for r in "${rows[@]}"; do
  IFS='|' read -r locale folder expect <<< "$r"
  row="$locale, ${folder#"$base"/}"
  rm -rf "$folder"
  if [ "$expect" = ok ]; then
    if ! run "$folder" "$locale"; then fail "refused: $(cat "$work/out")"; continue; fi
    [ -e "$work/found.ini" ] || { fail "the tool found no CONFIG.INI: $(cat "$work/out")"; continue; }
    config_is "$folder" || fail "CONFIG.INI is not the folder's in CP1252"
    grep -qxF "sample data, lives in $folder" "$work/out" || fail "no line naming the sample folder: $(cat "$work/out")"
    continue
  fi
  if run "$folder" "$locale"; then fail "taken: $(cat "$work/out")"; continue; fi
  case "$expect" in
    long) said="ostravelkin: the sample folder $folder is too long for CONFIG.INI, whose values hold 100 characters; name a shorter one (at most $((100 - 23)) characters) in TV_SAMPLE_DIR" ;;
    cp1252) said="ostravelkin: the sample folder $folder has characters that CONFIG.INI, written in the ERP's code page (CP1252), cannot hold; name another in TV_SAMPLE_DIR" ;;
  esac
  [ "$(cat "$work/out")" = "$said" ] || fail "said: $(cat "$work/out")"
  [ ! -e "$folder/servidor" ] && [ ! -e "$work/found.ini" ] || fail "something was started for the refused folder"
done
if [ "$failures" -ne 0 ]; then echo "$failures failed" >&2; exit 1; fi
echo "every row passed"
