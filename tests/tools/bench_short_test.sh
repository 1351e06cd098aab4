#!/usr/bin/env bash
# One benchmark program in its short form (each benchmark timed once, TV_BENCH_CURTO=1), as `make
# bench` runs it but quickly: it must run to its end and give a figure for every benchmark it
# registers, none ending in an error, and leave nothing in its temporary folder. Nothing is asserted
# about time. Its temporary files (a private server's folder and databases among them) go under a
# folder whose name has spaces and accents.
#   bench_short_test.sh PROGRAM WORK_DIR
set -euo pipefail

program=$1
name=$(basename "$program")
# A benchmark names a lock folder of its own for the engine: the engine's own (/tmp/firebird, where
# none is named) is, on many machines, the engine's account's, and no other user may write it. Root
# writes anywhere: for root the program runs where /tmp is read-only, so that /tmp/firebird takes no
# file (nor can be made), and everything else in /tmp is seen as it is (a build folder there among
# it); this run's temporary folder and WORK_DIR are written as ever.
if [ "$(id -u)" = 0 ] && [ -z "${TV_BENCH_TMP_DA_VEZ:-}" ]; then
  (umask 022 && mkdir -p "$2")
  curta=$(mktemp -d "${TMPDIR:-/tmp}/tv-bench.XXXXXX")
  trap 'rm -rf "$curta"' EXIT
  rc=0
  TV_BENCH_TMP_DA_VEZ=$curta unshare --mount --propagation private bash -c \
    'mount --rbind /tmp /tmp && mount --bind "$1" "$1" && mount --bind "$2" "$2" &&
     mount -o remount,bind,ro /tmp && exec bash "$3" "${@:4}"' _ "$curta" "$2" "$0" "$@" || rc=$?
  exit "$rc"
fi
rm -rf "$2/$name"
# Its temporary folder: the mail program's CONFIG.INI, which the mail benchmarks write, holds 100
# characters a value, and the databases' path with the server's address must fit. Passable by the
# engine's account, which a private server started by root runs as.
(umask 022 && mkdir -p "$2/$name")
if [[ "${TV_BENCH_TMP_DA_VEZ:-}" == /* ]] && [ "$(id -u)" = 0 ]; then curta=$TV_BENCH_TMP_DA_VEZ
else curta=$(mktemp -d "${TMPDIR:-/tmp}/tv-bench.XXXXXX"); trap 'rm -rf "$curta"' EXIT; fi
chmod 711 "$curta"
work="$curta/Área de Trabalho"
(umask 066 && mkdir -p "$work/tmp")
out="$2/$name/resultado.json"
# The test programs' locale: file names beyond ASCII reach the database engine whole.
export LC_ALL=C.UTF-8 TMPDIR="$work/tmp" TV_BENCH_CURTO=1

# Its output read to its end: whatever still holds it (the program's watcher, which removes its
# folders however it ended) is done by then.
set +e
(cd "$work" && exec "$program" --benchmark_min_time=0.000001 \
   --benchmark_out="$out" --benchmark_out_format=json) 2>&1 | cat
rc=${PIPESTATUS[0]}
set -e
if [ "$rc" -ne 0 ]; then
  echo "bench-short: $name ended with status $rc" >&2; exit 1
fi
[ -s "$out" ] || { echo "bench-short: $name wrote no results" >&2; exit 1; }
# Its servers stopped and its folders gone once it returned.
if [ -n "$(ls -A "$work/tmp")" ]; then
  echo "bench-short: $name left in its temporary folder: $(ls -A "$work/tmp")" >&2; exit 1
fi

# Every benchmark it registers has a figure: each ran at least once, none ended in an error.
python3 - "$out" "$name" <<'PY'
import json, math, sys
out, name = sys.argv[1], sys.argv[2]
with open(out) as f:
    results = json.load(f)["benchmarks"]
bad = []
for r in results:
    if r.get("run_type", "iteration") != "iteration":
        continue
    t = r.get("real_time")
    if r.get("error_occurred"):
        bad.append("%s: error: %s" % (r["run_name"], r.get("error_message", "")))
    elif not (isinstance(t, (int, float)) and math.isfinite(t) and t >= 0 and r.get("iterations", 0) > 0):
        bad.append("%s: no figure" % r["run_name"])
if not results:
    bad.append("no benchmark ran")
for b in bad:
    print("bench-short: %s: %s" % (name, b), file=sys.stderr)
sys.exit(1 if bad else 0)
PY
