#!/usr/bin/env bash
# F1 inside the diskette prompt in a real terminal: C:\T3 holds no help files, so the help's
# message box opens over the prompt; after Enter the prompt is back cell for cell (glyphs and
# colours) and still works: with the file put back, Enter goes on with the copy to the end.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux

make_medium "$build" 100000 100000 100000 100000 || exit 1
mv "$MEDIUM/TAVOREN3.001" "$E2E_TMP/saved.001"
start_on_c "$MEDIUM/installer"
expect_screen "the confirmation" "nach: C:\\T3"
tm send-keys -t 0 i
expect_screen "the diskette prompt" "Bitte die Diskette \"TAVOREN Disk 2\" in Laufwerk"
sleep 0.3
parse_cells
declare -a before
for r in $(seq 1 25); do before[r]=$(row_cells "$r"); done
check "prompt, Okay" "$(screen_text 13 61 8)" "  Okay  "

tm send-keys -t 0 F1
expect_screen "the help's message over the prompt" "Hilfedatei HELP.HIX nicht gefunden."
check "message, line 3" "$(screen_text 14 14 40)" "Hilfestellung kann nicht gegeben werden."
tm send-keys -t 0 Enter
if wait_gone "Hilfedatei HELP.HIX" 5; then ok "the message is gone"; else fail "the message stays"; fi
sleep 0.3
parse_cells
for r in $(seq 1 25); do
  now=$(row_cells "$r")
  if [ "$now" == "${before[$r]}" ]; then ok "row $r as before F1"; else
    fail "row $r after the message: [$now], before F1: [${before[$r]}]"
  fi
done

mv "$E2E_TMP/saved.001" "$MEDIUM/TAVOREN3.001"
tm send-keys -t 0 Enter
expect_screen "the copy goes on" "Festplatte im Verzeichnis C:\\T3 installiert." 20
tm send-keys -t 0 Enter
check "exit status" "$(exit_status)" "1"
expect_closing_text
expect_copied "$DISK_C/T3"
e2e_finish
