#!/usr/bin/env bash
# Run as root: the sample runs its server as the engine's account (firebird), which must pass every
# folder on the way to FOLDER. A folder of root's that it cannot pass (root's home, 0700) lets it pass,
# and only pass: an ACL entry of x for that account alone, so nothing there is listed and no file's
# own mode is changed, nor the ACL's mask (an entry the mask closes stays closed: then the account is
# refused). Each grant is said. With --while PID the entries made are taken back once that process
# ended, however it ended, by a watcher of their own; without it they stay, said with the command
# that takes each back.
# With --everyone nothing is granted: the suite runs programs as accounts of its own making too, which
# no entry can name ahead. Given a COMMAND, where folders of root's stop them, the COMMAND runs in a
# mount namespace of its own in which each such folder holds nothing but the way on and lets everyone
# pass: nothing on disk changes, and nothing stays once the COMMAND and what it started ended. A
# folder of anyone else's that stops them (or, without a COMMAND, any) is named with the chmod that
# opens it, and the run ends.
# The way is walked as the kernel walks it, and a link of another account's on it is refused: it
# could lead anywhere of root's.
# As any other user nothing is done (the COMMAND runs): its servers and programs run as itself.
#   root-passage.sh [--while PID] FOLDER ACCOUNT...
#   root-passage.sh --everyone FOLDER [-- COMMAND...]
set -euo pipefail
everyone=0 watch=
while :; do
  case "${1:-}" in
    --everyone) everyone=1; shift ;;
    --while) watch=$2; shift 2 ;;
    *) break ;;
  esac
done
given=$1; shift
command=()
if (( everyone )); then
  [ "${1:-}" != -- ] || { shift; command=("$@"); }
  set --
fi
if [ "$(id -u)" -ne 0 ]; then
  (( ${#command[@]} == 0 )) || exec "${command[@]}"
  exit 0
fi

# The real path, each link on the way followed only where it is root's.
rest=$given
[[ "$rest" == /* ]] || rest=$PWD/$rest
real='' hops=0
while [ -n "$rest" ]; do
  part=${rest%%/*}
  if [ "$part" = "$rest" ]; then rest=; else rest=${rest#*/}; fi
  case "$part" in
    ''|.) continue ;;
    ..) real=${real%/*}; continue ;;
  esac
  if [ -L "$real/$part" ]; then
    owner=$(stat -c %u -- "$real/$part")
    if [ "$owner" != 0 ]; then
      echo "root-passage: $real/$part, on the way to $given, is a link of another account's" \
           "($(stat -c %U -- "$real/$part")), which could lead to any folder of root's: it is not followed;" \
           "name the folder it leads to" >&2
      exit 1
    fi
    hops=$((hops + 1))
    (( hops <= 40 )) || { echo "root-passage: too many links on the way to $given" >&2; exit 1; }
    link=$(readlink -- "$real/$part")
    [[ "$link" != /* ]] || real=
    rest=$link${rest:+/$rest}
    continue
  fi
  real=$real/$part
done
target=${real:-/}
[ -d "$target" ] || { echo "root-passage: $given is no folder" >&2; exit 1; }
IFS=/ read -r -a parts <<< "${target#/}"

if (( everyone )); then
  # A number no account or group has, in no group: any account of the suite's making.
  n=47000
  while getent passwd "$n" >/dev/null || getent group "$n" >/dev/null; do n=$((n + 1)); done
  closed=()
  f=
  for part in "${parts[@]}"; do
    [ -n "$part" ] || continue
    f=$f/$part
    # Below a folder that stops them, the folder's own rights for others tell.
    if (( ${#closed[@]} )); then (( 8#$(stat -c %a -- "$f") & 1 )) && continue
    else setpriv --reuid="$n" --regid="$n" --clear-groups test -x "$f" 2>/dev/null && continue; fi
    # Root's own folders above the checkout are passed in the run's namespace; never the checkout's
    # own, which the suite writes in.
    if (( ${#command[@]} )) && [ "$f" != "$target" ] && [ "$(stat -c %u -- "$f")" = 0 ]; then
      closed+=("$f"); continue
    fi
    echo "root-passage: as root the tests run programs as other accounts, some of their own making, which cannot" \
         "pass $f on the way to $target; let every account pass it (chmod o+x '$f': nothing in it is listed)," \
         "or run the suite from a checkout they can reach" >&2
    exit 1
  done
  (( ${#command[@]} )) || exit 0
  (( ${#closed[@]} )) || exec "${command[@]}"
  echo "root-passage: ${closed[*]} cannot be passed by the accounts the tests run programs as: the run sees" \
       "there only the way to $target, which they may pass; nothing on disk is changed" >&2
  # Outermost first: each closed folder covered by an empty one that lets everyone pass, the way on
  # put back in it, held open across the cover.
  exec unshare --mount --propagation private bash -c '
    set -e
    target=$1; n=$2; shift 2
    while [ "$1" != -- ]; do
      f=$1; shift
      next=${target#"$f"/}; next=$f/${next%%/*}
      exec 9<"$next"
      mount -t tmpfs -o mode=0711,uid=0,gid=0 tv-passagem "$f"
      mkdir "$next"
      mount --no-canonicalize --bind /proc/self/fd/9 "$next"
      exec 9<&-
    done
    shift
    setpriv --reuid="$n" --regid="$n" --clear-groups test -x "$target" ||
      { echo "root-passage: $target cannot be passed in the run'\''s namespace either" >&2; exit 1; }
    cd -- "$PWD"
    exec "$@"' _ "$target" "$n" "${closed[@]}" -- "${command[@]}"
fi

made=()
for account in "$@"; do
  id -u "$account" >/dev/null 2>&1 || continue
  f=
  for part in "${parts[@]}"; do
    [ -n "$part" ] || continue
    f=$f/$part
    runuser -u "$account" -- test -x "$f" 2>/dev/null && continue
    granted=0
    if [ "$(stat -c %u -- "$f")" = 0 ] && command -v setfacl >/dev/null; then
      # The mask kept: where there is none yet the group's own rights with x, which opens nothing more.
      acl=$(getfacl -cp -- "$f")
      if grep -q '^mask::' <<< "$acl"; then extra=; else
        g=$(sed -n 's/^group::\(...\).*/\1/p' <<< "$acl"); extra=,m::${g:0:2}x
      fi
      if setfacl -n -m "u:$account:x$extra" -- "$f"; then
        if runuser -u "$account" -- test -x "$f" 2>/dev/null; then granted=1; made+=("$account" "$f" "$extra")
        else
          # Closed by the mask: the entry goes, the folder as it was.
          setfacl -n -x "u:$account" -- "$f"
          [ -z "$extra" ] || setfacl -n -x m:: -- "$f"
          echo "root-passage: the ACL's mask of $f closes an entry for $account; the mask is left as it is" >&2
        fi
      fi
    fi
    if (( granted )); then
      if [ -n "$watch" ]; then
        echo "root-passage: $account, which runs root's servers, may now pass $f" \
             "(an ACL entry, taken back when this run ends)"
      else
        echo "root-passage: $account, which runs root's servers, may now pass $f" \
             "(an ACL entry: setfacl -x u:$account '$f' takes it back)"
      fi
    else
      echo "root-passage: $account, which runs root's servers, cannot pass $f on the way" \
           "to $target; let it pass (setfacl -m u:$account:x '$f'), or work in a folder it can reach" >&2
      exit 1
    fi
  done
done
if [ -n "$watch" ] && (( ${#made[@]} )); then
  # The watcher: its own session, so nothing aimed at the run reaches it; a TERM takes back at once.
  setsid bash -c '
    pid=$1; shift
    back() {
      while (( $# >= 3 )); do
        if getfacl -cp -- "$2" 2>/dev/null | grep -qx "user:$1:--x"; then
          setfacl -n -x "u:$1" -- "$2" || true
          # The mask this grant made goes with it, where no other entry needs one.
          if [ -n "$3" ] && ! getfacl -cp -- "$2" | grep -q -e "^user:[^:]" -e "^group:[^:]"; then
            setfacl -n -x m:: -- "$2" || true
          fi
        fi
        shift 3
      done
    }
    tail --pid="$pid" -f /dev/null &
    trap "kill \$! 2>/dev/null; back \"\$@\"; exit 0" TERM
    wait $! || true
    back "$@"' _ "$watch" "${made[@]}" </dev/null >/dev/null 2>&1 &
fi
