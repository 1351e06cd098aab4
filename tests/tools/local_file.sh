# Checks on a database file that no server holds, read through isql's embedded engine. Sourced;
# needs `fail` and LOCAL_FILE_LOCK (a lock folder of the test's own).

# The answers of the file to the queries given, one line each (the rows of an answer joined by a
# space): one session for all, as each opening of a file costs about a second on a loaded machine.
# isql names the file in the locale's characters: UTF-8 ones, whatever the user's, for a checkout
# with accented letters.
file_answers() {
  local file=$1 q
  shift
  for q in "$@"; do echo "$q; SELECT '~~' FROM RDB\$DATABASE;"; done |
    { echo "SET HEADING OFF;"; cat; } |
    FIREBIRD_LOCK="$LOCAL_FILE_LOCK" LC_ALL=C.UTF-8 isql-fb -q -ch UTF8 -user SYSDBA "$file" |
    awk '{ gsub(/[ \t]+/, " "); sub(/^ /, ""); sub(/ $/, "") }
         $0 == "~~" { print v; v = ""; next }
         $0 != "" { v = v == "" ? $0 : v " " $0 }'
}

# check_file FILE, lines "expected^query^query whose answer tells what went wrong" on the standard
# input: each query answers the expected text.
check_file() {
  local file=$1 expected=() sql=() detail=() e q d got i=0
  while IFS='^' read -r e q d; do expected+=("$e"); sql+=("$q"); detail+=("${d:-$q}"); done
  while IFS= read -r got; do
    [ "$got" = "${expected[$i]}" ] ||
      fail "$(basename "$file"): ${sql[$i]}: $got, not ${expected[$i]}; $(file_answers "$file" "${detail[$i]}")"
    i=$((i + 1))
  done < <(file_answers "$file" "${sql[@]}")
  [ "$i" = "${#sql[@]}" ] || fail "$(basename "$file"): $i answers to ${#sql[@]} queries"
}
