#!/usr/bin/env bash
# The locale's code set decides what the terminal gets: UTF-8 where the C library says so,
# and where the locale is missing on this machine (as ssh often brings one), the name's code
# set; in a Latin-1 locale the umlauts as their Latin-1 bytes and the frames in the
# line-drawing set, until the terminal says that it decodes UTF-8.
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
# (the program starts a moment after the catching does). The first screen is drawn at once
# for a Latin-1 terminal; tmux then answers the start-up probe as one that decodes UTF-8, and
# the screen is painted anew in Unicode.
# The program waits for the file "caught", made once the pane's output is piped (a fixed
# sleep lost that race on a busy machine).
# shellcheck disable=SC2016 # "$0" is the inner shell's
e2e_start LC_ALL= LANG=de_DE.ISO-8859-1 TERM=screen sh -c 'until [ -e caught ]; do sleep 0.02; done; exec "$0"' "$demo"
tm pipe-pane -t 0 -o "cat >> $E2E_TMP/raw"
touch "$E2E_TMP/caught"
expect_screen "Latin-1: the program is up" "Taste: -"
expect_screen "Latin-1: repainted in Unicode after the probe" "Grüße aus dem Testprogramm"
sleep 0.2
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
raw=$(od -An -tx1 -v "$E2E_TMP/raw" | tr -d ' \n')
# What came before the first Unicode frame character is the first screen.
first=${raw%%"$(hex '╔')"*}
has() {  # description, hex bytes
  if [[ "$first" == *"$2"* ]]; then ok "$1"; else fail "$1: no $2 in the first screen"; fi
}
lacks() {
  if [[ "$first" == *"$2"* ]]; then fail "$1: $2 in the first screen"; else ok "$1"; fi
}
has "Latin-1: Grüße as Latin-1 bytes" "$(printf 'Gr\xfc\xdfe aus' | od -An -tx1 | tr -d ' \n')"
lacks "Latin-1: no UTF-8 ü" "c3bc"
# Line-drawing letters: the set is switched on once and the letters follow (stand-ins would
# be '+', '=' and '#').
has "Latin-1: the line-drawing set is used" "$(hex "$(tput -T screen smacs)")"
has "Latin-1: the frame's corner and line as line-drawing letters" "6c7171717171"
has "Latin-1: the shade as the checkerboard" "6161616161"
if [[ "$raw" == *"$(hex '╔═══')"* ]]; then
  ok "Latin-1: the repaint's frame in UTF-8"
else
  fail "Latin-1: the repaint's frame in UTF-8: not written"
fi
tm send-keys -t 0 -l ä
expect_screen "Latin-1: ä typed in the UTF-8 that tmux sends" "Taste: 132 'ä'" 2
tm send-keys -t 0 x
check "Latin-1: ends with its status" "$(exit_status)" 7

e2e_finish
