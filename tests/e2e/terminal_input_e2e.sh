#!/usr/bin/env bash
# Keys and mouse reports from a real terminal reach the program as the keyboard service and
# the mouse driver give them: extended keys, Enter, Esc, Tab, Backspace, Alt+letter, UTF-8
# letters as code page 437, SGR and classic mouse reports with left, right and both buttons,
# a drag, and a menu of the library chosen by click, by drag and by keys.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
e2e_require tmux

e2e_start LANG=C.UTF-8 TERM=screen "$build/tests/uidemo"
expect_screen "the program is up" "Taste: -"

key() {  # description, what row 7 must show, keys for send-keys...
  local what=$1 want=$2
  shift 2
  tm send-keys -t 0 "$@"
  expect_screen "$what" "Taste: $want " 2
}
key "a letter" "97 'a'" a
key "ä typed as UTF-8 is 0x84" "132 'ä'" -l ä
key "ß typed as UTF-8 is 0xE1" "225 'ß'" -l ß
key "Up" "0 Scan 0x48" Up
key "Down" "0 Scan 0x50" Down
key "Left" "0 Scan 0x4B" Left
key "Right" "0 Scan 0x4D" Right
key "Home" "0 Scan 0x47" Home
key "End" "0 Scan 0x4F" End
key "PgUp" "0 Scan 0x49" PPage
key "PgDn" "0 Scan 0x51" NPage
key "Ins" "0 Scan 0x52" IC
key "Del" "0 Scan 0x53" DC
for n in 1 2 3 4 5 6 7 8 9 10; do
  key "F$n" "0 Scan 0x$(printf '%02X' $((0x3A + n)))" "F$n"
done
key "Enter" "13 '?'" Enter
key "Tab" "9 '?'" Tab
key "Backspace" "8 '?'" BSpace
key "a lone Esc" "27 '?'" Escape
key "Alt+A" "0 Scan 0x1E" M-a
key "Alt+Z" "0 Scan 0x2C" M-z
key "Alt+X" "0 Scan 0x2D" M-x
key "Alt+S, upper case" "0 Scan 0x1F" M-S

mouse() {  # description, what row 8 or 9 must show, bytes
  tm send-keys -t 0 -l "$3"
  expect_screen "$1" "$2" 2
}
mouse "SGR: left press" "Klick: 20,3 Tasten 1" $'\e[<0;20;3M'
mouse "SGR: left release" "Maus: 20,3 Tasten 0" $'\e[<0;20;3m'
parse_cells
check "the pointer is drawn inverted where the mouse is" "$(row_cells 3 19 21)" \
  "1*░|34|47| 1*░|33|40| 1*░|34|47|"
check "the old pointer cell is back" "$(row_cells 13 41 41)" "1* |30|46|"
mouse "SGR: right press" "Klick: 30,4 Tasten 2" $'\e[<2;30;4M'
mouse "SGR: both buttons" "Maus: 30,4 Tasten 3" $'\e[<0;30;4M'
mouse "SGR: right released, left held" "Maus: 30,4 Tasten 1" $'\e[<2;30;4m'
mouse "SGR: all released" "Maus: 30,4 Tasten 0" $'\e[<0;30;4m'
mouse "drag: press" "Klick: 10,2 Tasten 1" $'\e[<0;10;2M'
mouse "drag: motion with the button held" "Maus: 15,8 Tasten 1" $'\e[<32;15;8M'
mouse "drag: release" "Maus: 15,8 Tasten 0" $'\e[<0;15;8m'
tm send-keys -t 0 -l $'\e[<0;95;40M'
mouse "a release beyond the screen is at its edge" "Maus: 80,25 Tasten 0" $'\e[<0;95;40m'
expect_screen "a press beyond the screen was no click" "Klick: 10,2 Tasten 1" 1
tm send-keys -t 0 -H 1b 5b 4d 20 2a 25
expect_screen "classic: left press" "Klick: 10,5 Tasten 1" 2
tm send-keys -t 0 -H 1b 5b 4d 23 2a 25
expect_screen "classic: release" "Maus: 10,5 Tasten 0" 2
# A menu of the library (items " Eins ", " Zwei ", " Drei " on rows 17 to 19, columns 31 to 36).
tm send-keys -t 0 m
expect_screen "menu: shown" "│ Zwei │"
tm send-keys -t 0 -l $'\e[<0;32;18M'
mouse "menu: a click on an item chooses it (after the release)" "Wahl: 2" $'\e[<0;32;18m'
tm send-keys -t 0 m
expect_screen "menu: shown again" "│ Zwei │"
tm send-keys -t 0 -l $'\e[<0;5;22M'
tm send-keys -t 0 -l $'\e[<32;20;19M'
tm send-keys -t 0 -l $'\e[<32;33;19M'
mouse "menu: dragging onto an item chooses it" "Wahl: 3" $'\e[<0;33;19m'
tm send-keys -t 0 m
expect_screen "menu: shown a third time" "│ Zwei │"
tm send-keys -t 0 Up Enter
expect_screen "menu: Up and Enter choose the item above the last choice" "Wahl: 2" 2

# The pointer shows: every motion is reported, so that it follows the mouse.
check "mouse reporting is on while the program runs" \
  "$(pane_flag mouse_all_flag)$(pane_flag mouse_sgr_flag)" "11"

tm send-keys -t 0 x
check "ends with its status" "$(exit_status)" 7
check "mouse reporting is off afterwards" \
  "$(pane_flag mouse_any_flag)$(pane_flag mouse_button_flag)$(pane_flag mouse_sgr_flag)" "000"

e2e_finish
