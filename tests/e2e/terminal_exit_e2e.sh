#!/usr/bin/env bash
# Every way out leaves the terminal in its normal state (line mode and echo on, cursor
# visible, mouse reporting off, no alternate screen), the last screen visible, and the shell
# prompt where the console cursor stood: a normal end, the fatal error report, Ctrl-C
# (status 255), SIGTERM, SIGHUP, SIGQUIT and SIGINT from outside (status 255), and faults.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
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
check "fatal error: white on black (bright as bold)" "${CELL[1,1]}" "F|37|40|b"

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

e2e_finish
