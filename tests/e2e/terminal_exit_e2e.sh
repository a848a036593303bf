#!/usr/bin/env bash
# Every way out leaves the terminal in its normal state (line mode and echo on, cursor
# visible, mouse reporting off, no alternate screen), the last screen visible, and the shell
# prompt where the console cursor stood: a normal end, the fatal error report, Ctrl-C
# (status 255), SIGTERM, SIGHUP, SIGQUIT and SIGINT from outside (status 255, the prompt
# below the screen), faults and the other signals that end a process. No colour and no
# pointer cell stays behind; a stalled terminal does not keep the program from ending; a
# terminal too small at the end gets the last screen's text as lines.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux
demo="$build/tests/uidemo"

# After the end: the tty's modes as stty showed them, and the pane's flags.
terminal_is_normal() {  # context
  wait_file stty 5
  local modes
  modes=$(tr -s ' \n' '  ' <"$E2E_TMP/stty")
  if [[ " $modes " == *" icanon "* && " $modes " == *" echo "* && " $modes " == *" isig "* ]]; then
    ok "$1: stty shows icanon, echo and isig again"
  else
    fail "$1: stty -a: $modes"
  fi
  check "$1: cursor visible, mouse off, no alternate screen" \
    "$(pane_flag cursor_flag) $(pane_flag mouse_any_flag)$(pane_flag mouse_button_flag)$(pane_flag mouse_sgr_flag) $(pane_flag alternate_on)" \
    "1 000 0"
}

e2e_start LANG=C.UTF-8 TERM=screen "$demo"
expect_screen "normal end: the program is up" "Taste: -"
tm send-keys -t 0 x
check "normal end: status" "$(exit_status)" 7
terminal_is_normal "normal end"
expect_screen "normal end: the prompt comes on the row after the last text" "[PROMPT]"
check "normal end: row 1" "$(screen_row 1)" "Ende."
check "normal end: row 2 holds the prompt" "$(screen_row 2)" "[PROMPT]"
parse_cells
check "normal end: the plain screen in the terminal's own colours" "$(row_cells 1 1 6)" \
  "1*E|d|d|b 1*n|d|d|b 1*d|d|d|b 1*e|d|d|b 1*.|d|d|b 1* |d|d|b"

e2e_start LANG=C.UTF-8 TERM=screen "$demo"
expect_screen "fatal error: the program is up" "Taste: -"
tm send-keys -t 0 f
check "fatal error: status" "$(exit_status)" 0
terminal_is_normal "fatal error"
expect_screen "fatal error: the prompt comes" "[PROMPT]"
check "fatal error: row 1" "$(screen_row 1)" "Folgender Fehler ist aufgetreten:"
check "fatal error: row 3" "$(screen_row 3)" "Testfehler"
check "fatal error: row 5" "$(screen_row 5)" \
  "Die Installation wurde nicht ordnungsgemäß beendet. Das Programm ist nicht"
check "fatal error: row 6" "$(screen_row 6)" "installiert."
check "fatal error: row 7 holds the prompt" "$(screen_row 7)" "[PROMPT]"
parse_cells
check "fatal error: white on black in the terminal's own colours, bright as bold" \
  "${CELL[1,1]}" "F|d|d|b"

e2e_start LANG=C.UTF-8 TERM=screen "$demo"
expect_screen "Ctrl-C: the program is up" "Taste: -"
tm send-keys -t 0 C-c
check "Ctrl-C: status 255" "$(exit_status)" 255
terminal_is_normal "Ctrl-C"
expect_screen "Ctrl-C: the last screen stays" "Grüße aus dem Testprogramm"

for sig in TERM HUP QUIT INT; do
  e2e_start LANG=C.UTF-8 TERM=screen "$demo"
  expect_screen "SIG$sig: the program is up" "Taste: -"
  kill -"$sig" "$(program_pid)"
  check "SIG$sig: status 255" "$(exit_status)" 255
  terminal_is_normal "SIG$sig"
  expect_screen "SIG$sig: the last screen stays" "Grüße aus dem Testprogramm"
  expect_screen "SIG$sig: the prompt comes" "[PROMPT]"
  check "SIG$sig: the prompt below the screen" "$(screen_row 25)" "[PROMPT]"
  # The screen moved up for the prompt: one row, two for the caret and its line end (SIGINT).
  pointer_row=12
  [ "$sig" == INT ] && pointer_row=11
  parse_cells
  check "SIG$sig: the pointer's cell is no longer inverted" "$(row_cells $pointer_row 40 42)" \
    "3* |30|46|"
done

# Ctrl-C while a button is held in a menu (it waits for the release): still the end.
e2e_start LANG=C.UTF-8 TERM=screen "$demo"
expect_screen "Ctrl-C, button held: the program is up" "Taste: -"
tm send-keys -t 0 m
expect_screen "Ctrl-C, button held: the menu" "│ Zwei │"
tm send-keys -t 0 -l $'\e[<0;32;18M'
sleep 0.2
tm send-keys -t 0 C-c
check "Ctrl-C, button held: status 255" "$(exit_status)" 255
terminal_is_normal "Ctrl-C, button held"

# Ctrl-C at the installer's drive menu: the caret row and the shell's row in plain colours.
make_medium "$build" 3000 1000 2048 0 || exit 1
start_installer "$MEDIUM/installer"
expect_screen "Ctrl-C at a menu: the drive menu" "Bitte wählen Sie das Ziellaufwerk aus"
tm send-keys -t 0 C-c
check "Ctrl-C at a menu: status 255" "$(exit_status)" 255
expect_screen "Ctrl-C at a menu: the prompt comes" "[PROMPT]"
check "Ctrl-C at a menu: the caret on row 24" "$(screen_row 24)" "^C"
check "Ctrl-C at a menu: the prompt on row 25" "$(screen_row 25)" "[PROMPT]"
parse_cells
check "Ctrl-C at a menu: the caret row without colours" "$(row_cells 24)" \
  "1*^|d|d| 1*C|d|d| 78* |d|d|"
check "Ctrl-C at a menu: the prompt row without colours" "$(row_cells 25 9 80)" "72* |d|d|"

# Ended from outside in the middle of console writes: the prompt below the screen, not inside
# the window that was being written.
e2e_start LANG=C.UTF-8 TERM=screen "$demo"
expect_screen "SIGTERM while drawing: the program is up" "Taste: -"
tm send-keys -t 0 pppppppppppppppppppppppppppppppppppppppp
sleep 0.3
kill -TERM "$(program_pid)"
check "SIGTERM while drawing: status 255" "$(exit_status)" 255
expect_screen "SIGTERM while drawing: the prompt comes" "[PROMPT]"
check "SIGTERM while drawing: the prompt below the screen" "$(screen_row 25)" "[PROMPT]"
terminal_is_normal "SIGTERM while drawing"

# A terminal that takes no output (its reader stopped): a second SIGTERM still ends the
# program, though the first one finds it waiting to write.
e2e_start LANG=C.UTF-8 TERM=screen "$demo"
expect_screen "stalled terminal: the program is up" "Taste: -"
pid=$(program_pid)
server=$(tm display -p '#{pid}')
kill -STOP "$server"
# Each continue repaints the whole screen, until the terminal's buffer is full.
for _ in $(seq 40); do
  kill -CONT "$pid"
  sleep 0.02
done
kill -TERM "$pid"
sleep 0.2
kill -TERM "$pid" 2>/dev/null
ended=no
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || { ended=yes; break; }
  sleep 0.05
done
kill -CONT "$server"
check "stalled terminal: a second SIGTERM ends the program" "$ended" yes
check "stalled terminal: status 255" "$(exit_status)" 255
# The modes are back; the leave bytes could not reach a terminal that took nothing.
wait_file stty 5
modes=$(tr -s ' \n' '  ' <"$E2E_TMP/stty")
if [[ " $modes " == *" icanon "* && " $modes " == *" echo "* ]]; then
  ok "stalled terminal: stty shows icanon and echo again"
else
  fail "stalled terminal: stty -a: $modes"
fi

# Too small at the end: the closing text as lines below the notice, readable.
e2e_start LANG=C.UTF-8 TERM=screen "$demo"
expect_screen "small at the end: the program is up" "Taste: -"
tm send-keys -t 0 w
sleep 0.3
tm resize-window -t 0 -x 70 -y 20
expect_screen "small at the end: the notice" "Das Fenster hat jetzt 70x20 Zeichen."
check "small at the end: exit status" "$(exit_status)" 7
expect_screen "small at the end: the prompt comes" "[PROMPT]"
check "small at the end: row 4" "$(screen_row 4)" "Das Testprogramm ist zu Ende."
check "small at the end: rows 5 and 6, broken between words" "$(screen_row 5)|$(screen_row 6)" \
  "Diese Zeile ist lang genug, um in einem Fenster von siebzig Spalten|umzubrechen."
check "small at the end: the prompt after the text" "$(screen_row 7)" "[PROMPT]"

# Ctrl-C behind the notice: it still ends the program, and the window's text is given, not
# the desktop's pattern.
E2E_WIDTH=70 E2E_HEIGHT=20 e2e_start LANG=C.UTF-8 TERM=screen "$demo"
expect_screen "Ctrl-C while small: the notice" "Strg+C beendet das Programm."
tm send-keys -t 0 C-c
check "Ctrl-C while small: status 255" "$(exit_status)" 255
expect_screen "Ctrl-C while small: the prompt comes" "[PROMPT]"
expect_screen "Ctrl-C while small: the window's text" "║ Grüße aus dem Testprogramm"
check "Ctrl-C while small: no row of the desktop's pattern" "$(screen | grep -c '░░░░')" 0
terminal_is_normal "Ctrl-C while small"
terminal_is_normal "small at the end"

# A signal that ends the program behind the notice: the window's text as at any end.
for sig in USR1 SEGV; do
  E2E_WIDTH=70 E2E_HEIGHT=20 e2e_start LANG=C.UTF-8 TERM=screen "$demo"
  expect_screen "SIG$sig while small: the notice" "Strg+C beendet das Programm."
  kill -"$sig" "$(program_pid)"
  status=$(exit_status)
  [ "$sig" == SEGV ] && [ "$status" == 1 ] && status=$((128 + $(kill -l SEGV)))
  check "SIG$sig while small: ended by the signal" "$status" $((128 + $(kill -l "$sig")))
  expect_screen "SIG$sig while small: the window's text" "║ Grüße aus dem Testprogramm"
  check "SIG$sig while small: no row of the desktop's pattern" "$(screen | grep -c '░░░░')" 0
  terminal_is_normal "SIG$sig while small"
done

# A fault: the terminal is restored, then the signal acts as it would have.
for sig in SEGV ABRT; do
  e2e_start LANG=C.UTF-8 TERM=screen "$demo"
  expect_screen "SIG$sig: the program is up" "Taste: -"
  kill -"$sig" "$(program_pid)"
  status=$(exit_status)
  # Under the address sanitizer its own handler reports the fault and exits with 1.
  [ "$sig" == SEGV ] && [ "$status" == 1 ] && status=$((128 + $(kill -l SEGV)))
  check "SIG$sig: ended by the signal" "$status" $((128 + $(kill -l "$sig")))
  terminal_is_normal "SIG$sig"
done

# Signals whose default ends the process without a fault: the same, the real-time ones too.
for sig in USR1 USR2 ALRM VTALRM PROF XCPU PIPE IO PWR SYS TRAP RTMIN RTMAX; do
  e2e_start LANG=C.UTF-8 TERM=screen "$demo"
  expect_screen "SIG$sig: the program is up" "Taste: -"
  kill -"$sig" "$(program_pid)"
  check "SIG$sig: ended by the signal" "$(exit_status)" $((128 + $(kill -l "$sig")))
  terminal_is_normal "SIG$sig"
done

e2e_finish
