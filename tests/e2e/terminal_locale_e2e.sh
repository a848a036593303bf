#!/usr/bin/env bash
# The locale's code set decides what the terminal gets: UTF-8 where the C library says so,
# and where the locale is missing on this machine (as ssh often brings one), the name's code
# set; in a Latin-1 locale the umlauts as their Latin-1 bytes and the frames in the
# line-drawing set, and typed Latin-1 letters taken as such.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
e2e_require tmux
demo="$build/tests/uidemo"

if locale -a 2>/dev/null | grep -qi '^de_DE'; then
  echo "note: this machine has a de_DE locale; the missing-locale runs test the C library's answer"
fi

unicode_run() {  # description, environment...
  local what=$1
  shift
  e2e_start "$@" TERM=screen "$demo"
  expect_screen "$what: umlauts as Unicode" "Grüße aus dem Testprogramm"
  parse_cells
  check "$what: the double frame as Unicode" "$(row_cells 5 12 14)" "1*╔|30|46| 2*═|30|46|"
  check "$what: the shade as Unicode" "$(row_cells 5 1 1)" "1*░|34|47|"
  tm send-keys -t 0 -l ä
  expect_screen "$what: ä typed as UTF-8" "Taste: 132 'ä'" 2
  tm send-keys -t 0 x
  check "$what: ends with its status" "$(exit_status)" 7
}
unicode_run "LANG=de_DE.UTF-8, missing here" LC_ALL= LC_CTYPE= LANG=de_DE.UTF-8
unicode_run "LC_ALL=de_DE.UTF-8 over LANG=C" LC_ALL=de_DE.UTF-8 LANG=C
unicode_run "LC_CTYPE=C.UTF-8, which exists" LC_ALL= LC_CTYPE=C.UTF-8 LANG=

# Latin-1: the bytes the program writes, caught before the terminal decodes them as UTF-8
# (the program starts a moment after the catching does).
# shellcheck disable=SC2016 # "$0" is the inner shell's
e2e_start LC_ALL= LANG=de_DE.ISO-8859-1 TERM=screen sh -c 'sleep 0.5; exec "$0"' "$demo"
tm pipe-pane -t 0 -o "cat >> $E2E_TMP/raw"
expect_screen "Latin-1: the program is up" "Taste: -"
sleep 0.2
raw=$(od -An -tx1 -v "$E2E_TMP/raw" | tr -d ' \n')
has() {  # description, hex bytes
  if [[ "$raw" == *"$2"* ]]; then ok "$1"; else fail "$1: no $2 in what was written"; fi
}
lacks() {
  if [[ "$raw" == *"$2"* ]]; then fail "$1: $2 in what was written"; else ok "$1"; fi
}
has "Latin-1: Grüße as Latin-1 bytes" "$(printf 'Gr\xfc\xdfe aus' | od -An -tx1 | tr -d ' \n')"
lacks "Latin-1: no UTF-8 ü" "c3bc"
lacks "Latin-1: no UTF-8 frame" "e29594"
# Line-drawing letters: the set is switched on once and the letters follow (stand-ins would
# be '+', '=' and '#').
has "Latin-1: the line-drawing set is used" "$(tput -T screen smacs | od -An -tx1 | tr -d ' \n')"
has "Latin-1: the frame's corner and line as line-drawing letters" "6c7171717171"
has "Latin-1: the shade as the checkerboard" "6161616161"
tm send-keys -t 0 -H e4
expect_screen "Latin-1: ä typed as its Latin-1 byte" "Taste: 132 '" 2
tm send-keys -t 0 x
check "Latin-1: ends with its status" "$(exit_status)" 7

e2e_finish
