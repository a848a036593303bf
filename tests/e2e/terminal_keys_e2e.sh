#!/usr/bin/env bash
# Keys with Shift, Ctrl and Alt from a real terminal give their own DOS scan codes, never the
# plain key (Shift+F1 opens no help); Alt as an Esc before a key is one key; a lone Esc waits
# ESCDELAY; in a window larger than 80x25 a click beside the picture is nothing.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux

key() {  # description, what row 7 must show, keys for send-keys...
  local what=$1 want=$2
  shift 2
  tm send-keys -t 0 "$@"
  expect_screen "$what" "Taste: $want " 2
}
expect_absent() {  # description, text
  if screen | grep -qF -- "$2"; then fail "$1: \"$2\" is on the screen"; else ok "$1"; fi
}
# Each key is followed by 'a', so that a key that gives nothing cannot pass on the last one.
modified() {  # description, scan code, keys...
  local what=$1 scan=$2
  shift 2
  key "$what: reset" "97 'a'" a
  key "$what" "0 Scan 0x$scan" "$@"
}

for term in screen xterm-256color; do
  e2e_start LANG=C.UTF-8 TERM=$term "$build/tests/uidemo"
  expect_screen "$term: the program is up" "Taste: -"
  modified "$term: Shift+F1" 54 S-F1
  modified "$term: Ctrl+F1" 5E C-F1
  modified "$term: Alt+F1" 68 M-F1
  modified "$term: Shift+F5" 58 S-F5
  modified "$term: Ctrl+F10" 67 C-F10
  modified "$term: Alt+F4" 6B M-F4
  modified "$term: Ctrl+Left" 73 C-Left
  modified "$term: Ctrl+Right" 74 C-Right
  modified "$term: Ctrl+Home" 77 C-Home
  modified "$term: Ctrl+End" 75 C-End
  modified "$term: Ctrl+PgUp" 84 C-PPage
  modified "$term: Ctrl+PgDn" 76 C-NPage
  modified "$term: Ctrl+Up" 8D C-Up
  modified "$term: Alt+Down" A0 M-Down
  modified "$term: Alt+PgDn" A1 M-NPage
  modified "$term: Shift+Up is Up" 48 S-Up
  tm send-keys -t 0 x
  check "$term: ends with its status" "$(exit_status)" 7
done

# rxvt sends Alt with a special key as Esc before the key's sequence.
e2e_start LANG=C.UTF-8 TERM=rxvt "$build/tests/uidemo"
expect_screen "rxvt: the program is up" "Taste: -"
modified "rxvt: Esc Esc [ A is Alt+Up" 98 -l $'\e\e[A'
modified "rxvt: Esc Esc [ 11 ~ is Alt+F1" 68 -l $'\e\e[11~'
modified "rxvt: Esc [ 11 ^ is Ctrl+F1" 5E -l $'\e[11^'
modified "rxvt: Esc [ 25 ~ is Shift+F3" 56 -l $'\e[25~'
key "rxvt: Esc Esc is Esc twice" "27 '?'" -l $'\e\e'
tm send-keys -t 0 x
check "rxvt: ends with its status" "$(exit_status)" 7

# A lone Esc waits 100 ms for the rest of a sequence; ESCDELAY sets the wait.
e2e_start LANG=C.UTF-8 TERM=screen "$build/tests/uidemo"
expect_screen "the program is up again" "Taste: -"
key "Esc alone is Esc" "27 '?'" Escape
key "reset" "97 'a'" a
tm send-keys -t 0 -l $'\e'
sleep 0.03
tm send-keys -t 0 -l '['
sleep 0.03
key "an arrow with its bytes 30 ms apart is the arrow" "0 Scan 0x48" -l A
tm send-keys -t 0 x
check "ends with its status" "$(exit_status)" 7
e2e_start LANG=C.UTF-8 TERM=screen ESCDELAY=1000 "$build/tests/uidemo"
expect_screen "ESCDELAY=1000: the program is up" "Taste: -"
tm send-keys -t 0 -l $'\e'
sleep 0.3
key "ESCDELAY=1000: an arrow with its bytes 300 ms apart is the arrow" "0 Scan 0x50" -l '[B'
# The wait is a second: give the screen a few more under load.
tm send-keys -t 0 Escape
expect_screen "ESCDELAY=1000: Esc alone is still Esc, after the wait" "Taste: 27 '?' " 5
tm send-keys -t 0 x
check "ESCDELAY=1000: ends with its status" "$(exit_status)" 7

# The installer: Shift, Ctrl or Alt with F1 at the drive menu is no help; F1 alone is.
make_medium "$build" 3000 1000 2048 0 || exit 1
start_installer "$MEDIUM/installer"
expect_screen "installer: the drive menu" "Bitte wählen Sie das Ziellaufwerk aus"
tm send-keys -t 0 S-F1
tm send-keys -t 0 C-F1
tm send-keys -t 0 M-F1
sleep 0.5
expect_absent "installer: Shift+F1, Ctrl+F1 and Alt+F1 open no help" "Hilfe:"
tm send-keys -t 0 F1
expect_screen "installer: F1 opens the help" "Hilfe: Installation von TAVOREN V3.0"
tm send-keys -t 0 Escape
expect_screen "installer: Esc closes it" "Bitte wählen Sie das Ziellaufwerk aus"
tm send-keys -t 0 Down
sleep 0.1
tm send-keys -t 0 Enter
expect_screen "installer: the confirmation" "nach: D:\\T3"
# Alt+Up as rxvt sends it is no Esc: the confirmation stays.
tm send-keys -t 0 -l $'\e\e[A'
sleep 0.5
check "installer: Esc Esc [ A does not cancel" "$(cat "$E2E_TMP/status" 2>/dev/null)" ""
expect_screen "installer: the confirmation is still there" "nach: D:\\T3" 1
tm send-keys -t 0 Escape
check "installer: Esc alone cancels" "$(exit_status)" "0"

# A window larger than the picture: clicks beside it do nothing, clicks on it act.
start_installer "$MEDIUM/installer"
tm resize-window -t 0 -x 120 -y 40
expect_screen "120x40: the drive menu" "Bitte wählen Sie das Ziellaufwerk aus"
sleep 0.2
click 65 30  # below " D: ", outside the picture
click 100 16  # right of " D: "
sleep 0.3
expect_absent "120x40: clicks below and beside the drive menu choose nothing" "nach: D:"
click 65 16  # " D: " itself
expect_screen "120x40: a click on D: chooses it" "nach: D:\\T3"
click 95 1  # beside row 1, which as a click on row 1 would cancel
sleep 0.3
check "120x40: a click right of row 1 does not cancel" "$(cat "$E2E_TMP/status" 2>/dev/null)" ""
tm send-keys -t 0 F1
expect_screen "120x40: the help" "Querverweise:"
row=$(screen | grep -n "1 - Wahl des Ziellaufwerks" | cut -d: -f1)
click 100 "$row"  # far right of the first cross reference
sleep 0.3
expect_screen "120x40: a click beside a cross reference follows nothing" \
  "Hilfe: Installation von TAVOREN V3.0" 1
click 10 "$row"  # on it
sleep 0.3
expect_absent "120x40: a click on the cross reference follows it" \
  "Hilfe: Installation von TAVOREN V3.0"
tm send-keys -t 0 Escape
expect_screen "120x40: the confirmation again" "nach: D:\\T3"
click 60 19  # " Installieren "
expect_screen "120x40: the completion window" "Festplatte im Verzeichnis D:\\T3 installiert." 20
click 64 20  # " Okay "
check "120x40: exit status" "$(exit_status)" "1"
expect_copied "$DISK_D/T3"

e2e_finish
