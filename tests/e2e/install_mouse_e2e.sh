#!/usr/bin/env bash
# A complete installation with the mouse alone in a real terminal: a click on D: in the drive
# menu, on " Installieren ", on " Okay "; exit status 1 and every file copied byte for byte.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux

make_medium "$build" 2000000 500000 100000 4097 || exit 1
start_installer "$MEDIUM/installer"
expect_screen "the drive menu" "Bitte wählen Sie das Ziellaufwerk aus"
click 65 16  # " D: " in the drive menu at column 63, row 14
expect_screen "the confirmation names D:\\T3" "nach: D:\\T3"
click 60 19  # " Installieren " in the menu at column 53, row 18
expect_screen "the completion window" "Festplatte im Verzeichnis D:\\T3 installiert." 20
click 64 20  # " Okay " at column 61, row 19
check "exit status" "$(exit_status)" "1"
expect_closing_text
expect_copied "$DISK_D/T3"
e2e_finish
