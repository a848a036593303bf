#!/usr/bin/env bash
# Resizing and job control: below 80x25 a notice instead of a broken picture (input does
# nothing behind it), the screen again once large enough, the top-left corner of a larger
# terminal; SIGTSTP gives the terminal back and stops, SIGCONT puts raw mode back and repaints
# the whole screen; Ctrl+Z suspends under a shell with job control and does nothing where
# nobody could continue the program; the interrupt character is the terminal's own.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux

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

# A press whose release never came (lost at a resize): no button counts as held after it.
tm send-keys -t 0 -l $'\e[<0;20;8M'
expect_screen "a press" "Klick: 20,8 Tasten 1"
resize_repainted 100 30
expect_screen "after a resize no button is held" "Maus: 20,8 Tasten 0"
tm send-keys -t 0 c
expect_screen "100x30: still working" "Taste: 99 'c'"
parse_cells
row2=$(screen_row 2)
check "100x30: the screen at the top left, nothing right of it" "${#row2} $(row_cells 2 79 80)" \
  "80 2*░|34|47|"
check "100x30: nothing below it" "$(screen_row 26)" ""
resize_repainted 80 25

pid=$(program_pid)
tm send-keys -t 0 -l $'\e[<0;30;9M'
expect_screen "a press before the stop" "Klick: 30,9 Tasten 1"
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
expect_screen "SIGCONT: no button is held any more" "Maus: 30,9 Tasten 0"
tm send-keys -t 0 d
expect_screen "SIGCONT: keys work again" "Taste: 100 'd'"
if screen | grep -q "garbage"; then fail "SIGCONT: the garbage is gone"; else ok "SIGCONT: the garbage is gone"; fi
parse_cells
check "SIGCONT: row 1 whole" "$(row_cells 1)" "80* |34|47|"
check "SIGCONT: mouse reporting on again (every motion: the pointer shows)" \
  "$(pane_flag mouse_all_flag)" 1

tm send-keys -t 0 x
check "ends with its status" "$(exit_status)" 7

# Started directly by the terminal: no shell could continue it, so Ctrl+Z does nothing.
e2e_start LANG=C.UTF-8 TERM=screen "$build/tests/uidemo"
expect_screen "started directly: the program is up" "Taste: -"
pid=$(program_pid)
tm send-keys -t 0 C-z
sleep 0.3
check "started directly: Ctrl+Z does not stop it" "$(ps -o stat= -p "$pid" | cut -c1)" S
check "started directly: Ctrl+Z is no key either" "$(screen_text 7 14 10)" "Taste: -  "
tm send-keys -t 0 a
expect_screen "started directly: keys still work" "Taste: 97 'a'"
tm send-keys -t 0 x
check "started directly: ends with its status" "$(exit_status)" 7

# Under an interactive shell: Ctrl+Z suspends, fg continues with the screen painted again.
tm kill-server 2>/dev/null
E2E_SOCK="e2e-$$-$RANDOM-shell"
tm -f /dev/null new-session -d -x 80 -y 25 \
  "cd $E2E_TMP; env PS1='[SHELL] ' LANG=C.UTF-8 TERM=screen bash --norc --noprofile -i"
tm set-option -g status off >/dev/null
expect_screen "shell: the prompt" "[SHELL]"
tm send-keys -t 0 "clear; $build/tests/uidemo" Enter
expect_screen "shell: the program is up" "Taste: -"
tm send-keys -t 0 C-z
expect_screen "shell: Ctrl+Z stops the program" "Stopped"
expect_screen "shell: the shell takes over" "[SHELL]"
if screen | grep -q "Taste: 26"; then fail "shell: Ctrl+Z was a key"; else ok "shell: Ctrl+Z was no key"; fi
check "shell: mouse reporting off while stopped" "$(pane_flag mouse_any_flag)$(pane_flag mouse_button_flag)" 00
tm send-keys -t 0 "fg" Enter
expect_screen "shell: fg paints the screen again" "Grüße aus dem Testprogramm"
sleep 0.2
if screen | grep -q "SHELL"; then fail "shell: nothing of the shell left"; else ok "shell: nothing of the shell left"; fi
tm send-keys -t 0 b
expect_screen "shell: keys work after fg" "Taste: 98 'b'"
tm send-keys -t 0 x
expect_screen "shell: the program ends" "Ende."
tm send-keys -t 0 'echo "status=$?"' Enter
expect_screen "shell: with its status" "status=7"

# Another interrupt character: it plays Ctrl-Break, and Ctrl+C is a key.
tm send-keys -t 0 "stty intr ^G; clear; $build/tests/uidemo" Enter
expect_screen "intr ^G: the program is up" "Taste: -"
tm send-keys -t 0 C-c
expect_screen "intr ^G: Ctrl+C is the key 3" "Taste: 3 '?'"
tm send-keys -t 0 C-g
expect_screen "intr ^G: Ctrl+G ends the program" "^C"
tm send-keys -t 0 'echo "status=$?"; stty intr ^C' Enter
expect_screen "intr ^G: with status 255" "status=255"

# The installer in the 80x24 window that many terminals open: nothing happens until the
# window is large enough, then the installation goes as usual.
make_medium "$build" 3000 1000 2048 0 || exit 1
E2E_HEIGHT=24 start_installer "$MEDIUM/installer"
expect_screen "80x24: the notice" "Das Fenster hat jetzt 80x24 Zeichen."
tm send-keys -t 0 Enter
tm send-keys -t 0 Down Enter i
tm send-keys -t 0 -l $'\e[<0;10;10M\e[<0;10;10m'
sleep 0.5
check "80x24: the keys did nothing" "$(find "$DISK_C" "$DISK_D" -mindepth 1 | head -1)" ""
check "80x24: still running" "$(cat "$E2E_TMP/status" 2>/dev/null)" ""
tm resize-window -t 0 -x 80 -y 25
expect_screen "80x25: the drive menu" "Bitte wählen Sie das Ziellaufwerk aus"
tm send-keys -t 0 Down
sleep 0.1
tm send-keys -t 0 Enter
expect_screen "80x25: the confirmation names D:\\T3" "nach: D:\\T3"
tm send-keys -t 0 i
expect_screen "80x25: the completion window" "Festplatte im Verzeichnis D:\\T3 installiert." 20
tm send-keys -t 0 Enter
check "80x25: exit status" "$(exit_status)" "1"
expect_closing_text
expect_copied "$DISK_D/T3"

e2e_finish
