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
e2e_require tmux tar flock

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

# The medium's checksum list checks the whole medium, as xxh128sum -c reads it.
if command -v xxh128sum >/dev/null; then
  if (cd "$med" && xxh128sum -c --quiet TAVOREN3.SUM); then ok "xxh128sum -c TAVOREN3.SUM passes"
  else fail "xxh128sum -c TAVOREN3.SUM fails on a fresh medium"; fi
fi

# install_changed DESCRIPTION: the installation onto D: of the medium as it is now, up to the
# installer's end, confirmed wherever it asks.
install_changed() {
  start_launcher
  expect_screen "$1: the drive menu" "Bitte wählen Sie das Ziellaufwerk aus"
  tm send-keys -t 0 d
  expect_screen "$1: the confirmation" "nach: D:\T3"
  tm send-keys -t 0 i
}

# With the list, an archive cut short and one with a byte changed (the same length) are read
# errors of the archive: the copy's report, the installer's 0, nothing unpacked.
for change in cut byte; do
  fresh_medium "Medium $change"
  if [ $change = cut ]; then
    truncate -s 1000 "$med/TAVOREN3.002"
  else
    printf 'X' | dd of="$med/TAVOREN3.002" bs=1 seek=40000 conv=notrunc status=none
  fi
  install_changed "$change"
  expect_screen "$change: the read error of the archive" "Fehler beim Lesen der Datei A:\TAVOREN3.002" 30
  check "$change: launcher status" "$(exit_status)" "1"
  expect_screen "$change: nothing unpacked" "Die Installation wurde abgebrochen oder ist fehlgeschlagen"
  check "$change: no product" "$(listing "$disk_d/T3" | grep -c T3DATA)" "0"
done

# Without the list nothing can tell an archive cut short: the installation completes, tar fails
# on it, and the launcher names it and keeps every archive.
fresh_medium "Medium 2"
truncate -s 1000 "$med/TAVOREN3.002"
rm "$med/TAVOREN3.SUM"
install_changed "no list"
expect_screen "the completion window" "Festplatte im Verzeichnis D:\T3 installiert." 30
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

# --- Without a screen: no terminal, the output into files (or nowhere).
fresh_medium "Medium 4"
answers="$E2E_TMP/answers.txt"
printf 'drive = C\nexisting-directory = install\n' >"$answers"
out="$E2E_TMP/plain.out"
err="$E2E_TMP/plain.err"
# plain [NAME=VALUE...] COMMAND...: an unattended run onto C: with its environment.
plain() { env "DOS_DRIVES=C=$DISK_C" "DOS_FREE=C=50000000" "$@"; }
# The launcher started as from an interactive shell, SIGINT and SIGQUIT at their defaults, as
# the one process whose pid $! is.
interactive=(env "--default-signal=INT,QUIT" "DOS_DRIVES=C=$DISK_C" "DOS_FREE=C=50000000")
unpacked() { listing "$DISK_C/T3"; }
product="BESTELL.DOC T3 T3DATA.001 T3DATA.002 T3DATA.003 T3DATA.004 "
# ended_within SECONDS PID: waits for a background run; its status in $status, or fails.
ended_within() {
  local n=0 st
  status=
  while kill -0 "$2" 2>/dev/null && [ $n -lt $(($1 * 10)) ]; do sleep 0.1; n=$((n + 1)); done
  if kill -0 "$2" 2>/dev/null; then
    status=running
    kill -KILL "$2"
  fi
  wait "$2"
  st=$?
  [ "$status" = running ] || status=$st
}
# wait_file_in FILE: until it is there (10 s at most).
wait_file_in() { local n=0; while [ ! -e "$1" ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done; }

# A reader of standard output that goes away (| head), or none at all, does not stop the
# unpacking; the launcher's own lines then fail quietly, the installer says so once.
rm -rf "$DISK_C/T3"
plain "$med/install.sh" --answers "$answers" --no-screen </dev/null 2>"$err" | head -c 1 >/dev/null
check "reader gone: status" "${PIPESTATUS[0]}" "0"
check "reader gone: the product unpacked" "$(unpacked)" "$product"
check "reader gone: no error of the launcher's writes" "$(grep -v '^installer: writing to standard output failed: Broken pipe$' "$err")" ""
rm -rf "$DISK_C/T3"
plain "$med/install.sh" --answers "$answers" --no-screen </dev/null >&- 2>"$err"
check "output closed: status" "$?" "0"
check "output closed: the product unpacked" "$(unpacked)" "$product"
check "output closed: one note, the installer's" "$(cat "$err")" \
  "installer: writing to standard output failed: Bad file descriptor"
# A closed standard input is read as an empty one; a TMPDIR that cannot be used is left for
# /tmp.
for case in "input closed" "TMPDIR missing"; do
  rm -rf "$DISK_C/T3"
  if [ "$case" = "input closed" ]; then
    plain "$med/install.sh" --answers "$answers" --no-screen <&- >"$out" 2>"$err"
  else
    plain TMPDIR="$E2E_TMP/no such dir" "$med/install.sh" --answers "$answers" --no-screen </dev/null >"$out" 2>"$err"
  fi
  check "$case: status" "$?" "0"
  check "$case: the product unpacked" "$(unpacked)" "$product"
  check "$case: nothing on standard error" "$(cat "$err")" ""
done

# Through a chain of symbolic links, relative and absolute, found in PATH: the medium is where
# they lead.
mkdir -p "$E2E_TMP/bin" "$E2E_TMP/links"
ln -sf "$med/install.sh" "$E2E_TMP/links/t3-install"
ln -sf ../links/t3-install "$E2E_TMP/bin/t3"
rm -rf "$DISK_C/T3"
(cd / && plain PATH="$E2E_TMP/bin:$PATH" t3 --answers "$answers" --no-screen </dev/null >"$out" 2>"$err")
check "through links: status" "$?" "0"
check "through links: the product unpacked" "$(unpacked)" "$product"
check "through links: the start command" "$(tail -1 "$out")" "Zum Start: cd $DISK_C/T3 && ./T3"

# Stand-ins that wait until they are ended: an installer, and a tar for the unpacking. Started
# as a script starts its background commands, they ignore SIGINT and SIGQUIT; the launcher
# must stop them all the same, at once, and end with 255.
stub="$E2E_TMP/stub"
mkdir -p "$stub/bin"
cp -a "$med" "$med.stub"
cat >"$med.stub/installer" <<EOF
#!/bin/sh
trap 'echo TERM >"$stub/got"; kill "\$pid"; exit 255' TERM
sleep 30 &
pid=\$!
echo \$\$ >"$stub/pid"
wait
EOF
cat >"$stub/bin/tar" <<EOF
#!/bin/sh
: >"$stub/tar"
exec sleep 30
EOF
chmod +x "$med.stub/installer" "$stub/bin/tar"
for sig in INT QUIT TERM; do
  rm -f "$stub/pid" "$stub/got"
  "${interactive[@]}" "$med.stub/install.sh" --no-screen </dev/null >"$out" 2>"$err" &
  launcher=$!
  wait_file_in "$stub/pid"
  installer=$(cat "$stub/pid" 2>/dev/null)
  kill -s "$sig" "$launcher"
  ended_within 10 "$launcher"
  check "SIG$sig during the copy: the launcher's status" "$status" "255"
  check "SIG$sig during the copy: the installer was ended with SIGTERM" "$(cat "$stub/got" 2>/dev/null)" "TERM"
  if [ -n "$installer" ] && ! kill -0 "$installer" 2>/dev/null; then ok "SIG$sig: no installer left"; else
    fail "SIG$sig: the installer ${installer:-never started} is left"
    [ -z "$installer" ] || kill -KILL "$installer"
  fi
  check "SIG$sig: says it was interrupted" "$(cat "$out")" "Die Installation wurde unterbrochen; es wurde nichts entpackt."
done
rm -rf "$DISK_C/T3"
rm -f "$stub/tar"
"${interactive[@]}" PATH="$stub/bin:$PATH" "$med/install.sh" --answers "$answers" --no-screen \
  </dev/null >"$out" 2>"$err" &
launcher=$!
wait_file_in "$stub/tar"
kill -INT "$launcher"
ended_within 10 "$launcher"
check "SIGINT while unpacking: the launcher's status" "$status" "255"
check "SIGINT while unpacking: says so" "$(tail -1 "$out")" \
  "Das Entpacken wurde unterbrochen (SIGINT); die Archive bleiben im Zielverzeichnis."
check "SIGINT while unpacking: the archives kept" "$(listing "$DISK_C/T3" | tr ' ' '\n' | grep -c '^FILE.\.EXE$')" "4"

# A second installation into the target while the first unpacks: the target stays locked
# until the first has unpacked and removed its archives, so the second's installer finds it
# held and copies nothing, and the first completes.
real_tar=$(command -v tar)
cat >"$stub/bin/tar" <<EOF
#!/bin/sh
if ! [ -e "$stub/go" ]; then
  : >"$stub/tar"
  n=0
  while ! [ -e "$stub/go" ] && [ \$n -lt 100 ]; do sleep 0.1; n=\$((n + 1)); done
fi
exec "$real_tar" "\$@"
EOF
rm -rf "$DISK_C/T3"
rm -f "$stub/tar" "$stub/go"
plain PATH="$stub/bin:$PATH" "$med/install.sh" --answers "$answers" --no-screen </dev/null >"$out" 2>"$err" &
first=$!
wait_file_in "$stub/tar"
plain "$med/install.sh" --answers "$answers" --no-screen </dev/null >"$out.2" 2>"$err.2"
check "the second run: status" "$?" "1"
if grep -qF 'Fehler beim Schreiben der Datei FILE1.EXE' "$out.2"; then ok "the second run finds the target held"; else
  fail "the second run: $(cat "$out.2" "$err.2")"
fi
: >"$stub/go"
ended_within 20 "$first"
check "the first run: status" "$status" "0"
check "the first run: the product unpacked" "$(unpacked)" "$product"
check "the first run: nothing on standard error" "$(cat "$err")" ""

# A stand-in installer that names the target as the real one does after a completion: what
# the launcher finds there once it holds the lock decides. It waits for the lock (held here by
# flock for a moment); then archives that another run unpacked and removed meanwhile are
# no failure, and archives missing otherwise are named, never said to be kept.
cp -a "$med.stub" "$med.named"
cat >"$med.named/installer" <<EOF
#!/bin/sh
printf '%s\n' "$DISK_C/T3" >&3
exit 1
EOF
for case in unpacked partial; do
  rm -rf "$DISK_C/T3"
  mkdir -p "$DISK_C/T3"
  : >"$DISK_C/T3/T3"
  [ $case = unpacked ] || : >"$DISK_C/T3/FILE1.EXE"
  flock "$DISK_C/T3" sleep 2 &
  holder=$!
  sleep 0.3
  plain "$med.named/install.sh" </dev/null >"$out" 2>"$err" &
  launcher=$!
  sleep 1
  if kill -0 "$launcher" 2>/dev/null; then ok "$case: waits for the lock"; else fail "$case: did not wait for the lock"; fi
  ended_within 10 "$launcher"
  wait "$holder"
  if [ $case = unpacked ]; then
    check "$case: status" "$status" "0"
    check "$case: says so" "$(head -1 "$out")" \
      "TAVOREN V3.0 ist installiert und entpackt (von einer anderen Installation in dasselbe Verzeichnis)."
  else
    check "$case: status" "$status" "2"
    check "$case: names the missing archives, nothing else" "$(cat "$err")" \
      "install.sh: Im Zielverzeichnis fehlt FILE2.EXE FILE3.EXE FILE4.EXE; es wurde nichts entpackt."
  fi
done

# --help: the launcher's own, with the table of both statuses; nothing is started.
"$med/install.sh" --help >"$E2E_TMP/help" 2>&1
check "install.sh --help: status" "$?" "0"
"$med/install.sh" --help >/dev/full 2>/dev/null
check "install.sh --help that cannot be written: status" "$?" "2"
check "install.sh --help: first line" "$(head -1 "$E2E_TMP/help")" \
  "Usage: install.sh [--help | -h] [installer options]"
if grep -q "^  2    an unpacking failed" "$E2E_TMP/help"; then ok "the help has the status table"; else
  fail "the help lacks the status table"
fi
e2e_finish
