#!/usr/bin/env bash
# The medium's launcher in a real terminal: install.sh started from another directory, from a
# medium whose path holds a space and an umlaut, onto a drive whose path does too; F1 at the
# drive menu; the unpacking lines; the archives gone; T3 in the target starts and ends with Esc
# or its close box. Then the other endings: a cancel (1), an archive cut short (2), the
# installer not executable or killed (3), SIGTERM to the launcher (255, passed on), and the
# temporary files in TMPDIR.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux tar

media="$E2E_TMP/Medien für T3"
# fresh_medium NAME: a new medium of real archives at $media/NAME, and empty disks.
fresh_medium() {
  make_medium --archives "$build" 1048576 65536 65536 65536 || exit 1
  mkdir -p "$media"
  rm -rf "${media:?}/$1"
  mv "$MEDIUM" "$media/$1"
  med="$media/$1"
}
start_launcher() {  # [NAME=VALUE...]: install.sh with C: and "D ö" as disks
  disk_d="$E2E_TMP/d ö"
  rm -rf "$disk_d"
  mkdir -p "$disk_d"
  e2e_start LANG=C.UTF-8 TERM=screen "DOS_DRIVES=C=$DISK_C;D=$disk_d" \
    "DOS_FREE=C=50000000;D=50000000" "$@" "$med/install.sh"
}
listing() { (cd "$1" 2>/dev/null && for f in *; do [ -e "$f" ] && printf '%s ' "$f"; done); }

# The whole way, from a fresh medium.
fresh_medium "Medium 1"
start_launcher
expect_screen "the drive menu" "Bitte wählen Sie das Ziellaufwerk aus"
tm send-keys -t 0 F1
expect_screen "F1 at the drive menu shows help from the medium" "Wahl des Ziellaufwerks"
tm send-keys -t 0 Escape
if wait_gone "Wahl des Ziellaufwerks" 5; then ok "Esc closes the help"; else fail "the help stays"; fi
tm send-keys -t 0 d
expect_screen "the confirmation names D:\\T3" "nach: D:\\T3"
tm send-keys -t 0 i
expect_screen "the completion window" "Festplatte im Verzeichnis D:\\T3 installiert." 30
tm send-keys -t 0 Enter
check "launcher status: installed and unpacked" "$(exit_status)" "0"
target="$disk_d/T3"
check "closing text, row 5" "$(screen_row 5)" \
  "Bitte warten Sie noch einige Sekunden, die Dateien werden nun entpackt..."
for i in 1 2 3 4; do
  check "unpacking line $i" "$(screen_row $((5 + i)))" "FILE$i.EXE wird entpackt ..."
done
check "done line" "$(screen_row 10)" "TAVOREN V3.0 ist installiert und entpackt."
check "the start command, shell-quoted, with the real path" "$(screen_row 11)" \
  "Zum Start: cd '$target' && ./T3"
check "the archives are gone, the product is there" "$(listing "$target")" \
  "BESTELL.DOC T3 T3DATA.001 T3DATA.002 T3DATA.003 T3DATA.004 "
if cmp -s "$med/BESTELL.DOC" "$target/BESTELL.DOC"; then ok "BESTELL.DOC copied"; else fail "BESTELL.DOC"; fi

# T3 starts, shows its window over the desktop, and ends with Esc or its close box.
for way in Esc click; do
  # shellcheck disable=SC2016 # "$1" is the inner shell's
  e2e_start LANG=C.UTF-8 TERM=screen sh -c 'cd "$1" && exec ./T3' T3 "$target"
  expect_screen "T3 shows its window ($way)" "TAVOREN V3.0 ═"
  check "T3's title row" "$(screen_text 7 16 49)" \
    "╔═[■]════════════ TAVOREN V3.0 ═════════════════╗"
  check "T3 over the desktop" "$(screen_text 6 1 3)" "░░░"
  if [ $way = Esc ]; then tm send-keys -t 0 Escape; else click 19 7; fi
  check "T3 ends with status 0 ($way)" "$(exit_status)" "0"
done

# A cancel at the confirmation: the installer's 0 is the launcher's 1, nothing is unpacked.
rm -rf "${DISK_C:?}"/*
e2e_start LANG=C.UTF-8 TERM=screen "DOS_DRIVES=C=$DISK_C" "DOS_FREE=C=50000000" \
  "$med/install.sh"
expect_screen "the confirmation" "nach: C:\\T3"
tm send-keys -t 0 a
check "launcher status after a cancel" "$(exit_status)" "1"
check "says nothing was unpacked" "$(screen_row 1)$(screen_row 2)" \
  "Die Installation wurde abgebrochen oder ist fehlgeschlagen; es wurde nichts entpackt."
check "no target directory" "$(listing "$DISK_C")" ""

# An archive cut short (without a checksum list the copy cannot tell): tar fails on it, the
# launcher names it and keeps every archive.
fresh_medium "Medium 2"
truncate -s 1000 "$med/TAVOREN3.002"
start_launcher
expect_screen "the drive menu" "Bitte wählen Sie das Ziellaufwerk aus"
tm send-keys -t 0 d
expect_screen "the confirmation" "nach: D:\\T3"
tm send-keys -t 0 i
expect_screen "the completion window" "Festplatte im Verzeichnis D:\\T3 installiert." 30
tm send-keys -t 0 Enter
check "launcher status: an unpacking failed" "$(exit_status)" "2"
expect_screen "names the archive and the reason" "FILE2.EXE konnte nicht entpackt werden: tar:"
expect_screen "says the archives are kept" "install.sh: Die Archive bleiben im Zielverzeichnis."
check "the archives are kept" "$(listing "$disk_d/T3" | tr ' ' '\n' | grep -c '^FILE.\.EXE$')" "4"

# SIGTERM to the launcher while the installer shows its menu: passed on, waited for; the
# installer gives the terminal back and ends with 255, and so does the launcher.
fresh_medium "Medium 3"
mkdir -p "$E2E_TMP/tmpd"
start_launcher "TMPDIR=$E2E_TMP/tmpd"
expect_screen "the drive menu" "Bitte wählen Sie das Ziellaufwerk aus"
check "the temporary directory is in TMPDIR" "$(listing "$E2E_TMP/tmpd" | sed 's/\..*//')" "tavoren"
kill -TERM "$(program_pid)"
check "launcher status after SIGTERM" "$(exit_status)" "255"
if grep -q ' icanon ' "$E2E_TMP/stty" && grep -q ' echo ' "$E2E_TMP/stty"; then
  ok "the terminal is restored when the launcher ends"
else
  fail "stty: $(cat "$E2E_TMP/stty")"
fi
expect_screen "says it was interrupted" "Die Installation wurde unterbrochen; es wurde nichts entpackt."
check "TMPDIR is left empty" "$(ls -A "$E2E_TMP/tmpd")" ""
check "nothing installed" "$(listing "$disk_d")" ""

# The installer killed outright: the launcher names the signal (3).
start_launcher
expect_screen "the drive menu" "Bitte wählen Sie das Ziellaufwerk aus"
child=$(ps -o pid= --ppid "$(program_pid)" | tr -d ' ')
kill -KILL "$child"
check "launcher status after the installer was killed" "$(exit_status)" "3"
expect_screen "names the signal" "./installer wurde durch das Signal KILL beendet (Status 137)"

# Not executable (as on a medium mounted noexec): 3 with the cause, in ASCII for the C locale.
chmod a-x "$med/installer"
e2e_start LANG=C LC_ALL=C TERM=screen "DOS_DRIVES=C=$DISK_C" "$med/install.sh"
check "launcher status when the installer cannot be run" "$(exit_status)" "3"
cause=$(screen | head -3 | tr -d '\n' | tr -s ' ')
case $cause in
  "install.sh: ./installer kann nicht ausgefuehrt werden: Ist das Medium mit noexec eingehaengt? Die Einhaengeoption user schliesst noexec ein;"*)
    ok "names the cause, spelt in ASCII" ;;
  *) fail "the cause: [$cause]" ;;
esac

# --help: the launcher's own, with the table of both statuses; nothing is started.
"$med/install.sh" --help >"$E2E_TMP/help" 2>&1
check "install.sh --help: status" "$?" "0"
check "install.sh --help: first line" "$(head -1 "$E2E_TMP/help")" \
  "Usage: install.sh [--help | -h] [installer options]"
if grep -q "^  2    an unpacking failed" "$E2E_TMP/help"; then ok "the help has the status table"; else
  fail "the help lacks the status table"
fi
e2e_finish
