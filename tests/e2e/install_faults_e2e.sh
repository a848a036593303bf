#!/usr/bin/env bash
# The installer's answers to real faults in a real terminal: a disk that fills up (a file-size
# limit), a missing source (the diskette prompt), a source that opens but cannot be read (a
# directory), a file named T3 where the directory should be, and an existing target directory.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux

expect_report() {  # description, message
  expect_screen "$1" "Folgender Fehler ist aufgetreten:" 20
  check "$1: message on row 3" "$(screen_row 3)" "$2"
  check "$1: row 5" "$(screen_row 5)" \
    "Die Installation wurde nicht ordnungsgemäß beendet. Das Programm ist nicht"
  check "$1: row 6" "$(screen_row 6)" "installiert."
  check "$1: exit status" "$(exit_status)" "0"
  wait_for "[PROMPT]" 5
  check "$1: the shell goes on at row 7" "$(screen_row 7)" "[PROMPT]"
}

echo "-- a disk that fills up: 1 MiB file-size limit, the third archive 3 MB"
make_medium "$build" 300000 200000 3000000 5000 || exit 1
# shellcheck disable=SC2016 # "$0" is the inner shell's
start_on_c bash -c 'ulimit -f 1024; exec "$0"' "$MEDIUM/installer"
expect_screen "the confirmation" "nach: C:\\T3"
tm send-keys -t 0 i
expect_report "disk full" "Fehler beim Schreiben der Datei FILE3.EXE"
if cmp -s "$MEDIUM/TAVOREN3.001" "$DISK_C/T3/FILE1.EXE"; then ok "FILE1.EXE intact"; else fail "FILE1.EXE"; fi
if cmp -s "$MEDIUM/TAVOREN3.002" "$DISK_C/T3/FILE2.EXE"; then ok "FILE2.EXE intact"; else fail "FILE2.EXE"; fi
if [ ! -e "$DISK_C/T3/FILE4.EXE" ]; then ok "nothing copied after the failure"; else fail "FILE4.EXE exists"; fi

echo "-- a missing source: the diskette prompt until it is there"
make_medium "$build" 100000 100000 100000 100000 || exit 1
mv "$MEDIUM/TAVOREN3.002" "$E2E_TMP/saved.002"
start_on_c "$MEDIUM/installer"
expect_screen "the confirmation" "nach: C:\\T3"
tm send-keys -t 0 i
expect_screen "the diskette prompt" "Bitte die Diskette \"TAVOREN Disk 1\" in Laufwerk"
check "prompt, line 1" "$(screen_text 12 10 47)" "Bitte die Diskette \"TAVOREN Disk 1\" in Laufwerk"
check "prompt, line 2" "$(screen_text 13 10 45)" "$(printf '%45s' '')"
check "prompt, line 3" "$(screen_text 14 10 41)" "A: einlegen und die Eingabetaste drücken."
tm send-keys -t 0 Enter
# The screen looks the same whether the prompt came back or the program went on without one,
# so the prompt must answer: F1 there asks for the help, which the target directory, now the
# current one, does not have. A key typed before the new prompt waits is dropped with the old
# one's, so F1 is pressed until the answer shows.
asked_again() {
  local _
  for _ in 1 2 3 4 5; do
    tm send-keys -t 0 F1
    wait_for "Hilfestellung kann nicht gegeben werden." 1 && return 0
  done
  return 1
}
if asked_again; then ok "asked again while it is missing"; else
  fail "asked again while it is missing: no prompt answers F1"
  screen | sed 's/^/    |/'
fi
tm send-keys -t 0 Enter
if wait_gone "Hilfestellung kann nicht"; then ok "the help's answer closes"; else
  fail "the help's answer stays"
fi
expect_screen "the prompt after the help" "Bitte die Diskette \"TAVOREN Disk 1\""
mv "$E2E_TMP/saved.002" "$MEDIUM/TAVOREN3.002"
tm send-keys -t 0 Enter
expect_screen "the copy goes on" "Festplatte im Verzeichnis C:\\T3 installiert." 20
tm send-keys -t 0 Enter
check "exit status" "$(exit_status)" "1"
expect_copied "$DISK_C/T3"

echo "-- a source that opens but cannot be read"
make_medium "$build" 10000 10000 10000 10000 || exit 1
rm "$MEDIUM/TAVOREN3.003" && mkdir "$MEDIUM/TAVOREN3.003"
start_on_c "$MEDIUM/installer"
expect_screen "the confirmation" "nach: C:\\T3"
tm send-keys -t 0 i
expect_report "read error" "Fehler beim Lesen der Datei A:\\TAVOREN3.003"
rmdir "$MEDIUM/TAVOREN3.003"  # the medium script leaves directories it did not make alone

echo "-- a file named T3 where the directory should be"
make_medium "$build" 10000 10000 10000 10000 || exit 1
echo "a file" >"$DISK_C/T3"
start_on_c "$MEDIUM/installer"
expect_screen "the confirmation" "nach: C:\\T3"
tm send-keys -t 0 i
expect_screen "the not-created screen" "Verzeichnis C:\\T3 konnte nicht angelegt werden."
tm send-keys -t 0 Enter
check "exit status" "$(exit_status)" "0"
check "T3 is still the file" "$(cat "$DISK_C/T3")" "a file"

echo "-- an existing target directory: Enter at once cancels"
make_medium "$build" 10000 10000 10000 10000 || exit 1
mkdir "$DISK_C/T3" && echo mine >"$DISK_C/T3/MINE.TXT"
start_on_c "$MEDIUM/installer"
expect_screen "the confirmation" "nach: C:\\T3"
tm send-keys -t 0 i
expect_screen "the warning" "ACHTUNG! Ein Verzeichnis \\T3 existiert bereits auf"
tm send-keys -t 0 Enter
check "exit status" "$(exit_status)" "0"
check "nothing copied" "$(ls "$DISK_C/T3")" "MINE.TXT"
e2e_finish
