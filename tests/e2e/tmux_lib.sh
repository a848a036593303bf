# shellcheck shell=bash
# Helpers for the end-to-end tests of the terminal backend in tmux (sourced, not run).
# A session per test on a socket of its own, 80x25; the program runs under a wrapper that
# writes its pid and exit status to files, then the tty's modes (stty -a), then a marker
# where the shell prompt would come. A test says what it needs first: e2e_require tmux ...
set -u
# shellcheck source=require_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/require_lib.sh"
export LC_ALL=C.UTF-8

E2E_FAILS=0
E2E_RUN=0
E2E_SOCK="e2e-$$-$RANDOM-0"
# The scratch files in memory (/dev/shm where this user may write it): the runs test the
# program, not the disk (a failing writeback is injected at the call), and should not wear it.
E2E_TMP=
if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && [ -w /dev/shm ]; then
  E2E_TMP=$(mktemp -d -p /dev/shm)
fi
[ -n "$E2E_TMP" ] || E2E_TMP=$(mktemp -d)
e2e_cleanup() {
  tmux -L "$E2E_SOCK" kill-server 2>/dev/null
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT
trap 'exit 2' INT TERM

tm() { tmux -L "$E2E_SOCK" "$@"; }

ok() { echo "ok   $*"; }
fail() {
  echo "FAIL $*"
  E2E_FAILS=$((E2E_FAILS + 1))
}
check() {  # description, actual, expected
  if [ "$2" == "$3" ]; then ok "$1"; else fail "$1: got [$2], want [$3]"; fi
}
e2e_finish() {
  [ "$E2E_FAILS" -eq 0 ] && echo "all passed" || echo "$E2E_FAILS failed"
  [ "$E2E_FAILS" -eq 0 ]
}

# e2e_start NAME=VALUE... PROGRAM: a fresh session running the program with that environment,
# in a pane of E2E_WIDTH x E2E_HEIGHT (80x25 unless set).
e2e_start() {
  # A server of its own for each run: a new one on a socket still closing would fail.
  tm kill-server 2>/dev/null
  E2E_RUN=$((E2E_RUN + 1))
  E2E_SOCK="e2e-$$-$RANDOM-$E2E_RUN"
  rm -f "$E2E_TMP"/pid "$E2E_TMP"/status "$E2E_TMP"/stty
  local args="" a
  for a in "$@"; do args+=" $(printf '%q' "$a")"; done
  tm -f /dev/null new-session -d -x "${E2E_WIDTH:-80}" -y "${E2E_HEIGHT:-25}" \
    "cd $E2E_TMP; sh -c 'echo \$\$ > pid; exec \"\$@\"' run env$args; echo \$? > status; stty -a > stty; printf '[PROMPT]'; sleep 600"
  tm set-option -g status off >/dev/null
}

# The pane as text (rows 1..25), and with attributes.
screen() { tm capture-pane -p -N -t 0; }
screen_row() { screen | sed -n "${1}p" | sed "s/ *$//"; }
# screen_text ROW COLUMN LENGTH: part of a row (counted in characters, from 1).
screen_text() {
  local r
  r=$(screen_row "$1")
  echo "${r:$(($2 - 1)):$3}"
}

# wait_gone TEXT [SECONDS]: until the screen no longer shows the text.
wait_gone() {
  local deadline=$((SECONDS + ${2:-5}))
  while [ $SECONDS -lt $deadline ]; do
    screen | grep -qF -- "$1" || return 0
    sleep 0.05
  done
  return 1
}

# wait_for TEXT [SECONDS]: until the screen shows the text; false after the deadline.
wait_for() {
  local deadline=$((SECONDS + ${2:-5}))
  while [ $SECONDS -lt $deadline ]; do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}
# wait_file NAME [SECONDS]
wait_file() {
  local deadline=$((SECONDS + ${2:-5}))
  while [ $SECONDS -lt $deadline ]; do
    [ -s "$E2E_TMP/$1" ] && return 0
    sleep 0.05
  done
  return 1
}
expect_screen() {  # description, text
  if wait_for "$2" "${3:-5}"; then ok "$1"; else
    fail "$1: \"$2\" not on the screen:"
    screen | sed 's/^/    |/'
  fi
}
exit_status() { wait_file status 5 && cat "$E2E_TMP/status"; }
program_pid() { wait_file pid 5 && cat "$E2E_TMP/pid"; }
pane_flag() { tm display -p -t 0 "#{$1}"; }

# Parses the pane with its attributes into CELL[row,column] = "glyph|fg|bg|flags", where fg
# and bg are SGR colour numbers (d: the default) and flags hold b bold, u underline, k blink,
# r reverse, a line-drawing set.
declare -A CELL
parse_cells() {
  CELL=()
  local fg=d bg=d bold="" ul="" blink="" rev="" acs="" row=0 line i c col seq p
  local esc=$'\e' so=$'\x0e' si=$'\x0f'
  while IFS= read -r line; do
    row=$((row + 1))
    col=0
    for ((i = 0; i < ${#line}; i++)); do
      c=${line:i:1}
      if [ "$c" == "$esc" ] && [ "${line:i+1:1}" == "[" ]; then
        seq=""
        i=$((i + 2))
        while [ $i -lt ${#line} ] && [[ "${line:i:1}" =~ [0-9\;] ]]; do
          seq+=${line:i:1}
          i=$((i + 1))
        done
        [ "${line:i:1}" == "m" ] || continue
        [ -z "$seq" ] && seq=0
        IFS=';' read -ra ps <<<"$seq"
        for p in "${ps[@]}"; do
          case $p in
            0) fg=d bg=d bold="" ul="" blink="" rev="" ;;
            1) bold=b ;; 4) ul=u ;; 5) blink=k ;; 7) rev=r ;;
            22) bold="" ;; 24) ul="" ;; 25) blink="" ;; 27) rev="" ;;
            3[0-7] | 9[0-7]) fg=$p ;; 39) fg=d ;;
            4[0-7] | 10[0-7]) bg=$p ;; 49) bg=d ;;
          esac
        done
      elif [ "$c" == "$so" ]; then
        acs=a
      elif [ "$c" == "$si" ]; then
        acs=""
      else
        col=$((col + 1))
        CELL[$row,$col]="$c|$fg|$bg|$bold$ul$blink$rev$acs"
      fi
    done
  done < <(tm capture-pane -p -e -N -t 0)
}

# The cells of a row from column a to b as one string of "glyph|fg|bg|flags" joined by spaces,
# with runs of the same cell written once as "N*cell".
row_cells() {
  local row=$1 from=${2:-1} to=${3:-80} out="" prev="" n=0 c col
  for ((col = from; col <= to; col++)); do
    c=${CELL[$row,$col]:-}
    if [ "$c" == "$prev" ]; then
      n=$((n + 1))
    else
      [ $n -gt 0 ] && out+="$n*$prev "
      prev=$c
      n=1
    fi
  done
  out+="$n*$prev"
  echo "$out"
}
