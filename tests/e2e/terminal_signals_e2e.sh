#!/usr/bin/env bash
# Resizing and job control: below 80x25 a notice instead of a broken picture, the screen
# again once large enough, the top-left corner of a larger terminal; SIGTSTP gives the
# terminal back and stops, SIGCONT puts raw mode back and repaints the whole screen.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"

tty_modes() { stty -a -F "$(pane_flag pane_tty)" | tr -s ' \n' '  '; }
has_mode() { [[ " $(tty_modes) " == *" $1 "* ]]; }
# wait_mode MODE: until stty shows the mode (the handlers act asynchronously).
wait_mode() {
  local deadline=$((SECONDS + 5))
  while [ $SECONDS -lt $deadline ]; do
    has_mode "$1" && return 0
    sleep 0.05
  done
  return 1
}

DESK_ROW=$(printf '░%.0s' $(seq 80))
# wait_row ROW TEXT: until the row shows the text (trailing blanks aside); false after 5 s.
wait_row() {
  local deadline=$((SECONDS + 5))
  while [ $SECONDS -lt $deadline ]; do
    [ "$(screen_row "$1")" == "$2" ] && return 0
    sleep 0.05
  done
  return 1
}
# resize_repainted WIDTH HEIGHT: resizes and waits until the program has painted its screen
# anew, as it does after every resize: text written to the terminal behind its back just
# before is gone then, and the desktop's row 24 is drawn.
resize_repainted() {
  printf '\033[HXXXX stale XXXX' >"$(pane_flag pane_tty)"
  wait_for "XXXX stale" 5 || fail "${1}x$2: the stale text never showed"
  tm resize-window -t 0 -x "$1" -y "$2"
  local deadline=$((SECONDS + 5))
  while [ $SECONDS -lt $deadline ]; do
    if ! screen | grep -qF "XXXX stale" && [ "$(screen_row 24)" == "$DESK_ROW" ]; then
      ok "${1}x$2: painted anew"
      return 0
    fi
    sleep 0.05
  done
  fail "${1}x$2: not painted anew"
  return 1
}

e2e_start LANG=C.UTF-8 TERM=screen "$build/tests/uidemo"
expect_screen "the program is up" "Taste: -"

tm resize-window -t 0 -x 60 -y 20
expect_screen "60x20: the notice" "Bitte das Fenster auf mindestens 80x25 Zeichen vergrößern."
expect_screen "60x20: the notice tells the size" "Das Fenster hat jetzt 60x20 Zeichen."
expect_screen "60x20: the notice tells the way out" "Strg+C beendet das Programm."
if screen | grep -q "Testprogramm"; then fail "60x20: the screen is not drawn"; else ok "60x20: the screen is not drawn"; fi
tm send-keys -t 0 b
tm send-keys -t 0 -l $'\e[<0;5;5M\e[<0;5;5m'
sleep 0.2
tm resize-window -t 0 -x 70 -y 24
expect_screen "70x24: the notice follows the size" "Das Fenster hat jetzt 70x24 Zeichen."
tm resize-window -t 0 -x 80 -y 25
expect_screen "80x25 again: the screen is back" "Grüße aus dem Testprogramm"
wait_row 24 "$DESK_ROW" || fail "80x25 again: row 24 not drawn"
check "80x25 again: a key typed while small did nothing" "$(screen_text 7 14 10)" "Taste: -  "
check "80x25 again: a click while small did nothing" "$(screen_text 9 14 10)" "Klick: -  "
tm send-keys -t 0 a
expect_screen "80x25 again: keys act again" "Taste: 97 'a'"
parse_cells
check "80x25 again: row 2 whole" "$(row_cells 2)" "80*░|34|47|"
check "80x25 again: row 25 whole" "$(row_cells 25)" "80* |34|47|"

resize_repainted 100 30
tm send-keys -t 0 c
expect_screen "100x30: still working" "Taste: 99 'c'"
parse_cells
row2=$(screen_row 2)
check "100x30: the screen at the top left, nothing right of it" "${#row2} $(row_cells 2 79 80)" \
  "80 2*░|34|47|"
check "100x30: nothing below it" "$(screen_row 26)" ""
resize_repainted 80 25

pid=$(program_pid)
kill -TSTP "$pid"
if wait_mode icanon && has_mode echo; then ok "SIGTSTP: line mode and echo are back"; else
  fail "SIGTSTP: stty: $(tty_modes)"
fi
check "SIGTSTP: the program is stopped" "$(ps -o stat= -p "$pid" | cut -c1)" T
check "SIGTSTP: mouse reporting off, cursor visible" \
  "$(pane_flag mouse_button_flag)$(pane_flag cursor_flag)" "01"
printf '\033[2J\033[HXXXX garbage XXXX' >"$(pane_flag pane_tty)"
expect_screen "SIGTSTP: something else writes to the terminal" "XXXX garbage"
kill -CONT "$pid"
if wait_mode -icanon && has_mode -echo; then ok "SIGCONT: raw mode again"; else
  fail "SIGCONT: stty: $(tty_modes)"
fi
expect_screen "SIGCONT: the screen is painted anew" "Grüße aus dem Testprogramm"
tm send-keys -t 0 d
expect_screen "SIGCONT: keys work again" "Taste: 100 'd'"
if screen | grep -q "garbage"; then fail "SIGCONT: the garbage is gone"; else ok "SIGCONT: the garbage is gone"; fi
parse_cells
check "SIGCONT: row 1 whole" "$(row_cells 1)" "80* |34|47|"
check "SIGCONT: mouse reporting on again (every motion: the pointer shows)" \
  "$(pane_flag mouse_any_flag)" 1

tm send-keys -t 0 x
check "ends with its status" "$(exit_status)" 7

e2e_finish
