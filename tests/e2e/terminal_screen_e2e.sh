#!/usr/bin/env bash
# The terminal shows the cell buffer: desktop, empty status row, frames, glyphs and colours
# on an 8-colour and a 16-colour terminal, NO_COLOR as a monochrome display, the line-drawing
# set outside a UTF-8 locale until the terminal says it decodes UTF-8, the old VT terminals (their padding never written), and the
# mouse pointer drawn inverted.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux
demo="$build/tests/uidemo"

desk="80*░|34|47|"

# 8 colours: the bright half as bold.
e2e_start LANG=C.UTF-8 TERM=screen "$demo"
expect_screen "screen, 8 colours: the program is up" "Grüße aus dem Testprogramm"
parse_cells
check "row 1: blanks in the desktop colours" "$(row_cells 1)" "80* |34|47|"
check "row 2: the desktop pattern" "$(row_cells 2)" "$desk"
check "row 24: the desktop pattern" "$(row_cells 24)" "$desk"
check "row 25: the empty status row" "$(row_cells 25)" "80* |34|47|"
check "row 5: the window's double frame" "$(row_cells 5)" \
  "11*░|34|47| 1*╔|30|46| 55*═|30|46| 1*╗|30|46| 12*░|34|47|"
check "row 6: code page 437 letters as UTF-8" "$(screen_text 6 10 16)" "░░║ Grüße aus de"
check "row 15: the shadow, dark grey as bold black" "$(row_cells 15)" \
  "13*░|34|47| 57*░|30|40|b 10*░|34|47|"
check "the mouse pointer's cell is inverted" "$(row_cells 13 40 42)" \
  "1* |30|46| 1* |37|41| 1* |30|46|"
check "the pointer shows: every motion is asked for" "$(pane_flag mouse_all_flag)" 1
tm send-keys -t 0 -l $'\e[<35;5;3M'
expect_screen "motion without a button moves the pointer" "Maus: 5,3 Tasten 0"
sleep 0.1
parse_cells
check "the pointer's cell follows the mouse" "$(row_cells 3 4 6)" "1*░|34|47| 1*░|33|40| 1*░|34|47|"
check "its old cell is shown as it is" "$(row_cells 13 40 42)" "3* |30|46|"
tm send-keys -t 0 s
expect_screen "a status text on row 25" "Statuszeile"
parse_cells
check "row 25: the status line colours" "$(row_cells 25 1 12)" "12* |30|47|"
tm send-keys -t 0 x
check "ends with its status" "$(exit_status)" 7

# 16 colours: bright colours as such, no bold.
e2e_start LANG=C.UTF-8 TERM=xterm-256color "$demo"
expect_screen "xterm-256color: the program is up" "Grüße aus dem Testprogramm"
parse_cells
check "row 2: the desktop pattern" "$(row_cells 2)" "$desk"
check "row 15: the shadow in dark grey" "$(row_cells 15)" \
  "13*░|34|47| 57*░|90|40| 10*░|34|47|"
tm send-keys -t 0 x
check "ends with its status" "$(exit_status)" 7

# NO_COLOR: the monochrome scheme, shown as a monochrome display shows it.
e2e_start LANG=C.UTF-8 TERM=xterm-256color NO_COLOR=1 "$demo"
expect_screen "NO_COLOR: the program is up" "Grüße aus dem Testprogramm"
parse_cells
check "row 1: the desktop in reverse video" "$(row_cells 1)" "80* |d|d|r"
check "row 2: the desktop pattern in reverse video" "$(row_cells 2)" "80*░|d|d|r"
check "row 5: the frame in normal video" "$(row_cells 5)" \
  "11*░|d|d|r 1*╔|d|d| 55*═|d|d| 1*╗|d|d| 12*░|d|d|r"
colours=$(tm capture-pane -p -e -t 0 | grep -cE $'\e\\[[0-9;]*(3[0-7]|4[0-7]|9[0-7])m')
check "no colour sequences at all" "$colours" 0
tm send-keys -t 0 x
check "ends with its status" "$(exit_status)" 7

# LANG=C: the first screen is drawn at once by the locale, frames in the terminal's
# line-drawing set and letters as plain stand-ins; tmux then answers the start-up probe as a
# terminal that decodes UTF-8, and the screen is painted anew in Unicode. The bytes are
# caught before tmux decodes them (the program starts a moment after the catching does).
# The program waits for the file "caught", made once the pane's output is piped (a fixed
# sleep lost that race on a busy machine).
# shellcheck disable=SC2016 # "$0" is the inner shell's
e2e_start LANG=C LC_ALL= TERM=screen sh -c 'until [ -e caught ]; do sleep 0.02; done; exec "$0"' "$demo"
tm pipe-pane -t 0 -o "cat >> $E2E_TMP/raw"
touch "$E2E_TMP/caught"
expect_screen "LANG=C: the program is up, in Unicode after the probe" "Grüße aus dem Testprogramm"
raw=$(od -An -tx1 -v "$E2E_TMP/raw" | tr -d ' \n')
first=${raw%%"$(printf '\xe2\x95\x94' | od -An -tx1 | tr -d ' \n')"*}
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
if [[ "$first" == *"$(hex "$(tput -T screen smacs)")"*6c7171717171* ]]; then
  ok "LANG=C: the first screen's frame in the line-drawing set"
else
  fail "LANG=C: the first screen's frame in the line-drawing set: not in what was written first"
fi
if [[ "$first" == *"$(hex "Gruse aus")"* ]]; then
  ok "LANG=C: the first screen's letters as plain stand-ins"
else
  fail "LANG=C: the first screen's letters as plain stand-ins: not in what was written first"
fi
parse_cells
check "row 5: the repainted frame and shade in Unicode" "$(row_cells 5)" \
  "11*░|34|47| 1*╔|30|46| 55*═|30|46| 1*╗|30|46| 12*░|34|47|"
check "row 6: the repainted sides and letters" "$(row_cells 6 12 16)" \
  "1*║|30|46| 1* |30|46| 1*G|30|46| 1*r|30|46| 1*ü|30|46|"
tm send-keys -t 0 -l ä
expect_screen "LANG=C: ä typed in the UTF-8 that tmux sends" "Taste: 132 'ä'" 2
tm send-keys -t 0 x
check "ends with its status" "$(exit_status)" 7

# VT100 and VT220 descriptions carry padding ("$<5>"): none of it may reach the screen.
for term in vt100 vt102; do
  e2e_start LANG=C.UTF-8 TERM=$term "$demo"
  expect_screen "$term: the program is up" "Grüße aus dem Testprogramm"
  check "$term: no padding on the screen" "$(screen | grep -c '\$<')" 0
  parse_cells
  check "$term: row 5, the frame in place (monochrome)" "$(row_cells 5)" \
    "11*░|d|d|r 1*╔|d|d| 55*═|d|d| 1*╗|d|d| 12*░|d|d|r"
  tm send-keys -t 0 x
  check "$term: ends with its status" "$(exit_status)" 7
done
# ansi wraps as soon as its last column is written and cannot hide its cursor: the last cell
# is painted all the same, the screen does not scroll, and the cursor waits on the status
# line's last cell.
e2e_start LANG=C.UTF-8 TERM=ansi "$demo"
expect_screen "ansi: the program is up" "Grüße aus dem Testprogramm"
tm send-keys -t 0 a
expect_screen "ansi: a key" "Taste: 97 'a'"
parse_cells
check "ansi: row 1, nothing scrolled" "$(row_cells 1)" "80* |34|47|"
check "ansi: row 25 whole, its last cell in the status line's colours" "$(row_cells 25)" \
  "80* |34|47|"
check "ansi: the cursor on the status line's last cell" \
  "$(pane_flag cursor_x),$(pane_flag cursor_y)" "79,24"
tm send-keys -t 0 x
check "ansi: ends with its status" "$(exit_status)" 7

# ansi with LANG=C: its line-drawing table is code page 437 bytes, which ASCII lacks and a
# UTF-8 terminal drops. tmux answers the start-up probe as a terminal that decodes UTF-8, and
# ansi says nothing of the mouse, so the answer is waited for before the first screen: the
# frames come in Unicode at once, every row in place. (A terminal that does not answer gets
# them from ASCII: the glyph tests.)
e2e_start LANG=C LC_ALL= TERM=ansi "$demo"
expect_screen "ansi, LANG=C: the program is up" "Grüße aus dem Testprogramm"
parse_cells
check "ansi, LANG=C: row 5, the frame in place" "$(row_cells 5)" \
  "11*░|34|47| 1*╔|30|46| 55*═|30|46| 1*╗|30|46| 12*░|34|47|"
check "ansi, LANG=C: row 6, the text in place" "$(screen_text 6 12 16)" "║ Grüße aus dem "
tm send-keys -t 0 x
check "ansi, LANG=C: ends with its status" "$(exit_status)" 7
# The installer's welcome window there: its title where it belongs, not moved left.
make_medium "$build" 3000 1000 2048 0 || exit 1
start_installer LANG=C LC_ALL= TERM=ansi "$MEDIUM/installer"
expect_screen "ansi, LANG=C: the welcome window" "Installationsprogramm"
check "ansi, LANG=C: the title from column 21" "$(screen_text 4 1 28)" \
  "░░░░░░║             Installa"
tm send-keys -t 0 Escape

# vt220 says nothing of the mouse either: the first screen comes in Unicode at once.
e2e_start LANG=C LC_ALL= TERM=vt220 "$demo"
expect_screen "vt220, LANG=C: the program is up" "Grüße aus dem Testprogramm"
check "vt220, LANG=C: no padding on the screen" "$(screen | grep -c '\$<')" 0
parse_cells
check "vt220, LANG=C: row 5, the frame in place" "$(row_cells 5)" \
  "11*░|d|d|r 1*╔|d|d| 55*═|d|d| 1*╗|d|d| 12*░|d|d|r"
check "vt220, LANG=C: row 6, the text in place" "$(screen_text 6 12 16)" "║ Grüße aus dem "
tm send-keys -t 0 x
check "vt220, LANG=C: ends with its status" "$(exit_status)" 7

e2e_finish
