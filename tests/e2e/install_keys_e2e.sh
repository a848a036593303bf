#!/usr/bin/env bash
# A complete installation with the keyboard in a real terminal: the drive menu (Down, Enter),
# Install, the copy, Okay on the completion window; exit status 1, the closing text on the
# plain screen, every file copied to D:\T3 byte for byte.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux

make_medium "$build" 3000000 1000000 2048 0 || exit 1
start_installer "$MEDIUM/installer"
expect_screen "the welcome window" "Installationsprogramm für TAVOREN V3.0"
expect_screen "the drive menu offers C: and D:" "Bitte wählen Sie das Ziellaufwerk aus"
check "drive menu, C:" "$(screen_text 15 63 6)" "│ C: │"
check "drive menu, D:" "$(screen_text 16 63 6)" "│ D: │"
tm send-keys -t 0 Down
sleep 0.1
tm send-keys -t 0 Enter
expect_screen "the confirmation names D:\\T3" "nach: D:\\T3"
check "confirmation, source" "$(screen_text 16 9 10)" "von : A:\\ "
tm send-keys -t 0 i
expect_screen "the completion window" "Festplatte im Verzeichnis D:\\T3 installiert." 20
check "completion, drive" "$(screen_text 20 9 27)" "D:                  <ENTER>"
check "completion, directory" "$(screen_text 21 9 27)" "CD \\T3              <ENTER>"
tm send-keys -t 0 Enter
check "exit status" "$(exit_status)" "1"
expect_closing_text
expect_copied "$DISK_D/T3"
check "nothing on C:" "$(ls -A "$DISK_C")" ""
e2e_finish
