#!/usr/bin/env bash
# The medium's launcher in a real terminal: install.sh started from another directory, from a
# medium whose path holds a space and an umlaut, onto a drive whose path does too; F1 at the
# drive menu; the unpacking lines; the archives gone; T3 in the target starts and ends with Esc
# or its close box. Then the other endings: a cancel (1), an archive cut short (2), the
# installer not executable or killed (3), SIGTERM to the launcher (255, passed on), and the
# temporary files in TMPDIR. Without a screen: a reader that goes away, closed output and
# input, a missing TMPDIR, links to the launcher, SIGINT/SIGQUIT/SIGTERM during the copy and
# the unpacking, and the target's lock against a second installation; those runs under dash,
# bash, busybox sh and zsh. The launcher's lines in the log: of a whole run, of a failed
# unpacking, and none where the log is no longer the installer's. The branches only a
# stand-in installer reaches: a signal while it ends with 1, a target line cut short.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux tar flock busybox zsh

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
check "says nothing was unpacked, broken between words at 79 columns" \
  "$(screen_row 1)|$(screen_row 2)" \
  "Die Installation wurde abgebrochen oder ist fehlgeschlagen; es wurde nichts|  entpackt."
# What a run that ends as it should leaves: the terminal's modes and flags, to compare with.
tty_normal=$(cat "$E2E_TMP/stty")
tty_flags() {
  echo "cursor=$(pane_flag cursor_flag) mouse=$(pane_flag mouse_any_flag)$(pane_flag mouse_button_flag)$(pane_flag mouse_all_flag)$(pane_flag mouse_sgr_flag) keypad=$(pane_flag keypad_cursor_flag)$(pane_flag keypad_flag)"
}
flags_normal=$(tty_flags)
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
expect_screen "names the archive and tar's failure" \
  "FILE2.EXE konnte nicht entpackt werden: tar: Unexpected EOF in"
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
check "after SIGKILL: the terminal's modes as before" "$(cat "$E2E_TMP/stty")" "$tty_normal"
check "after SIGKILL: cursor, mouse and keypad as before" "$(tty_flags)" "$flags_normal"
check "the complaint starts a line of its own" "$(screen | grep -c '^install.sh: ./installer wurde durch das Signal KILL')" "1"

# Without an execute bit (as copied from a FAT image): 3 with the cause and the fix, in ASCII
# for the C locale. (A medium mounted noexec: install_sh_mounts_e2e.sh.)
chmod a-x "$med/installer"
e2e_start LANG=C LC_ALL=C TERM=screen "DOS_DRIVES=C=$DISK_C" "$med/install.sh"
check "launcher status when the installer cannot be run" "$(exit_status)" "3"
cause=$(screen | sed '/^$/d' | head -4 | tr -d '\n' | tr -s ' ')
case $cause in
  "install.sh: ./installer kann nicht ausgefuehrt werden: Der Datei fehlt das Ausfuehrungsrecht (etwa nach dem Kopieren von einem FAT-Abbild). Abhilfe: chmod a+x '$med/installer'"*)
    ok "names the missing execute bit and the fix, spelt in ASCII" ;;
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

# Stand-ins that wait until they are ended: an installer, and a tar for the unpacking. Started
# as a script starts its background commands, they ignore SIGINT and SIGQUIT; the launcher
# must stop them all the same, at once, and end with 255.
stub="$E2E_TMP/stub"
mkdir -p "$stub/bin" "$stub/wait"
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
# A tar that waits for $stub/go the first time it runs.
real_tar=$(command -v tar)
cat >"$stub/wait/tar" <<EOF
#!/bin/sh
if ! [ -e "$stub/go" ]; then
  : >"$stub/tar"
  n=0
  while ! [ -e "$stub/go" ] && [ \$n -lt 100 ]; do sleep 0.1; n=\$((n + 1)); done
fi
exec "$real_tar" "\$@"
EOF
chmod +x "$med.stub/installer" "$stub/bin/tar" "$stub/wait/tar"
# A stand-in installer that names the target as the real one does after a completion.
cp -a "$med.stub" "$med.named"
cat >"$med.named/installer" <<EOF
#!/bin/sh
printf '%s\n' "$DISK_C/T3" >&3
exit 1
EOF

# without_screen SHELL...: the runs without a terminal, the launcher started by that shell.
without_screen() {
  local sh=("$@") case sig launcher installer first holder
  local at="(${sh[*]})"
  # A reader of standard output that goes away (| head), or none at all, does not stop the
  # unpacking; the launcher's own lines then fail quietly, the installer says so once.
  rm -rf "$DISK_C/T3"
  plain "${sh[@]}" "$med/install.sh" --answers "$answers" --no-screen </dev/null 2>"$err" | head -c 1 >/dev/null
  check "$at reader gone: status" "${PIPESTATUS[0]}" "0"
  check "$at reader gone: the product unpacked" "$(unpacked)" "$product"
  check "$at reader gone: no error of the launcher's writes" "$(grep -v '^installer: writing to standard output failed: Broken pipe$' "$err")" ""
  rm -rf "$DISK_C/T3"
  plain "${sh[@]}" "$med/install.sh" --answers "$answers" --no-screen </dev/null >&- 2>"$err"
  check "$at output closed: status" "$?" "0"
  check "$at output closed: the product unpacked" "$(unpacked)" "$product"
  check "$at output closed: one note, the installer's" "$(cat "$err")" \
    "installer: writing to standard output failed: Bad file descriptor"
  # A closed standard input is read as an empty one; a TMPDIR that cannot be used is left for
  # /tmp.
  for case in "input closed" "TMPDIR missing"; do
    rm -rf "$DISK_C/T3"
    if [ "$case" = "input closed" ]; then
      plain "${sh[@]}" "$med/install.sh" --answers "$answers" --no-screen <&- >"$out" 2>"$err"
    else
      plain TMPDIR="$E2E_TMP/no such dir" "${sh[@]}" "$med/install.sh" --answers "$answers" --no-screen </dev/null >"$out" 2>"$err"
    fi
    check "$at $case: status" "$?" "0"
    check "$at $case: the product unpacked" "$(unpacked)" "$product"
    check "$at $case: nothing on standard error" "$(cat "$err")" ""
  done

  # The log of a whole run: the installer's lines, then the launcher's, in the same format,
  # its last line the outcome of the whole run. (A relative --log is the caller's.)
  rm -rf "$DISK_C/T3" "$E2E_TMP/run.log"
  (cd "$E2E_TMP" && plain "${sh[@]}" "$med/install.sh" --answers "$answers" --log run.log \
    </dev/null >"$out" 2>"$err")
  check "$at the log: status" "$?" "0"
  local free
  free=$(sed -n 's/.* unpack room .* free=\([0-9]*\) .*/\1/p' "$E2E_TMP/run.log")
  check "$at the log: the launcher's lines after the installer's" \
    "$(sed -n '/ result status=1 installed$/,$p' "$E2E_TMP/run.log" | sed -E 's/^[^ ]+ pid=[0-9]+ //')" \
    "result status=1 installed
install.sh unpack room host=\"$DISK_C/T3\" needed=1245184 free=$free fits=yes
install.sh unpacked FILE1.EXE host=\"$DISK_C/T3\" files=2
install.sh unpacked FILE2.EXE host=\"$DISK_C/T3\" files=1
install.sh unpacked FILE3.EXE host=\"$DISK_C/T3\" files=1
install.sh unpacked FILE4.EXE host=\"$DISK_C/T3\" files=1
install.sh removed FILE1.EXE FILE2.EXE FILE3.EXE FILE4.EXE host=\"$DISK_C/T3\"
install.sh status=0 installed and unpacked host=\"$DISK_C/T3\""
  if grep -vqE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}[+-][0-9]{2}:[0-9]{2} pid=[0-9]+ ' "$E2E_TMP/run.log"; then
    fail "$at the log: a line without the time and pid: $(cat "$E2E_TMP/run.log")"
  else ok "$at the log: every line starts with the time and a pid"; fi
  check "$at the log: two pids, the installer's, then the launcher's" \
    "$(grep -oE ' pid=[0-9]+ ' "$E2E_TMP/run.log" | uniq | wc -l)" "2"

  for sig in INT QUIT TERM; do
    rm -f "$stub/pid" "$stub/got"
    "${interactive[@]}" "${sh[@]}" "$med.stub/install.sh" --no-screen </dev/null >"$out" 2>"$err" &
    launcher=$!
    wait_file_in "$stub/pid"
    installer=$(cat "$stub/pid" 2>/dev/null)
    kill -s "$sig" "$launcher"
    ended_within 10 "$launcher"
    check "$at SIG$sig during the copy: the launcher's status" "$status" "255"
    check "$at SIG$sig during the copy: the installer was ended with SIGTERM" "$(cat "$stub/got" 2>/dev/null)" "TERM"
    if [ -n "$installer" ] && ! kill -0 "$installer" 2>/dev/null; then ok "$at SIG$sig: no installer left"; else
      fail "$at SIG$sig: the installer ${installer:-never started} is left"
      [ -z "$installer" ] || kill -KILL "$installer"
    fi
    check "$at SIG$sig: says it was interrupted" "$(cat "$out")" "Die Installation wurde unterbrochen; es wurde nichts entpackt."
  done
  rm -rf "$DISK_C/T3"
  rm -f "$stub/tar"
  "${interactive[@]}" PATH="$stub/bin:$PATH" "${sh[@]}" "$med/install.sh" --answers "$answers" --no-screen \
    </dev/null >"$out" 2>"$err" &
  launcher=$!
  wait_file_in "$stub/tar"
  kill -INT "$launcher"
  ended_within 10 "$launcher"
  check "$at SIGINT while unpacking: the launcher's status" "$status" "255"
  check "$at SIGINT while unpacking: says so" "$(tail -2 "$out")" \
    "Das Entpacken wurde unterbrochen (SIGINT); die Archive bleiben im
  Zielverzeichnis."
  check "$at SIGINT while unpacking: the archives kept" "$(listing "$DISK_C/T3" | tr ' ' '\n' | grep -c '^FILE.\.EXE$')" "4"

  # A second installation into the target while the first unpacks: the target stays locked
  # until the first has unpacked and removed its archives, so the second's installer finds it
  # held and copies nothing, and the first completes.
  rm -rf "$DISK_C/T3"
  rm -f "$stub/tar" "$stub/go"
  plain PATH="$stub/wait:$PATH" "${sh[@]}" "$med/install.sh" --answers "$answers" --no-screen </dev/null >"$out" 2>"$err" &
  first=$!
  wait_file_in "$stub/tar"
  plain "${sh[@]}" "$med/install.sh" --answers "$answers" --no-screen </dev/null >"$out.2" 2>"$err.2"
  check "$at the second run: status" "$?" "1"
  if grep -qF 'Fehler beim Schreiben der Datei FILE1.EXE' "$out.2"; then ok "$at the second run finds the target held"; else
    fail "$at the second run: $(cat "$out.2" "$err.2")"
  fi
  : >"$stub/go"
  ended_within 20 "$first"
  check "$at the first run: status" "$status" "0"
  check "$at the first run: the product unpacked" "$(unpacked)" "$product"
  check "$at the first run: nothing on standard error" "$(cat "$err")" ""

  # What the launcher finds in the target once it holds the lock decides. It waits for the lock
  # (held here by flock for a moment); then archives that another run unpacked and removed
  # meanwhile are no failure, and archives missing otherwise are named, never said to be kept.
  for case in unpacked partial; do
    rm -rf "$DISK_C/T3"
    mkdir -p "$DISK_C/T3"
    : >"$DISK_C/T3/T3"
    [ $case = unpacked ] || : >"$DISK_C/T3/FILE1.EXE"
    flock "$DISK_C/T3" sleep 2 &
    holder=$!
    sleep 0.3
    plain "${sh[@]}" "$med.named/install.sh" </dev/null >"$out" 2>"$err" &
    launcher=$!
    sleep 1
    if kill -0 "$launcher" 2>/dev/null; then ok "$at $case: waits for the lock"; else fail "$at $case: did not wait for the lock"; fi
    ended_within 10 "$launcher"
    wait "$holder"
    if [ $case = unpacked ]; then
      check "$at $case: status" "$status" "0"
      check "$at $case: says so" "$(head -2 "$out")" \
        "TAVOREN V3.0 ist installiert und entpackt (von einer anderen Installation in
  dasselbe Verzeichnis)."
    else
      check "$at $case: status" "$status" "2"
      check "$at $case: names the missing archives, nothing else" "$(cat "$err")" \
        "install.sh: Im Zielverzeichnis fehlt FILE2.EXE FILE3.EXE FILE4.EXE; es wurde
  nichts entpackt."
    fi
  done
}
for sh in dash bash "busybox sh" zsh; do
  # shellcheck disable=SC2086 # "busybox sh" is two words
  without_screen $sh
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

# The launcher writes only into the log the installer wrote to: a stand-in installer writes
# its line (as into a log it accepted) and then has the path replaced by another file or a
# link; or writes none (a log it refused). The log is one that earlier runs wrote to. The
# installer names the log it accepted ("log=DEV:INO" on --output-fd), or, as an older one,
# does not (then its lines tell).
cp -a "$med.stub" "$med.log"
cat >"$med.log/installer" <<EOF
#!/bin/sh
log=\$2
[ "\$LOG_CASE" = refused ] || printf '2027-01-01T00:00:00.000+00:00 pid=%s result status=0 not installed reason=held\n' \$\$ >>"\$log"
[ "\$LOG_CASE" = refused ] || [ -z "\$LOG_NAMED" ] || printf 'log=%s\n' "\$(stat -L -c %d:%i "\$log")" >&3
case \$LOG_CASE in
  replaced) mv "\$log" "\$log.old" && : >"\$log" ;;
  link) mv "\$log" "\$log.old" && : >"$E2E_TMP/other" && ln -s "$E2E_TMP/other" "\$log" ;;
esac
exit 0
EOF
for case in same replaced link refused "named same" "named replaced" "named link" \
  "named new, replaced"; do
  rm -f "$E2E_TMP/s.log.old" "$E2E_TMP/other"
  echo "an earlier run" >"$E2E_TMP/s.log"
  named=
  [ "${case#named }" = "$case" ] || named=1
  # A log the installer makes, replaced by another file: only its name tells.
  if [ "$case" = "named new, replaced" ]; then
    rm "$E2E_TMP/s.log"
    case="named replaced"
  fi
  plain LOG_CASE="${case#named }" LOG_NAMED=$named "$med.log/install.sh" --log "$E2E_TMP/s.log" \
    </dev/null >"$out" 2>"$err"
  check "log $case: status" "$?" "1"
  case ${case#named } in
    same)
      check "log $case: the launcher's last line" "$(tail -1 "$E2E_TMP/s.log" | sed -E 's/^[^ ]+ pid=[0-9]+ //')" \
        "install.sh status=1 not installed installer-status=0 reason=held"
      check "log $case: nothing on standard error" "$(cat "$err")" "" ;;
    refused)
      check "log $case: nothing written" "$(cat "$E2E_TMP/s.log")" "an earlier run"
      check "log $case: nothing said" "$(cat "$err")" "" ;;
    *)
      check "log $case: nothing written into the new file" "$(cat "$E2E_TMP/s.log")" ""
      check "log $case: the installer's log ends with its line" "$(tail -1 "$E2E_TMP/s.log.old" | cut -d' ' -f3-)" \
        "result status=0 not installed reason=held"
      # Its lines are broken at 79 columns, wherever the path's length puts the break.
      if tr -s ' \n' '  ' <"$err" | grep -q "^install.sh: Das Protokoll $E2E_TMP/s.log ist nicht mehr die Datei"; then
        ok "log $case: says so"; else fail "log $case: says [$(cat "$err")]"; fi ;;
  esac
done

# --check passed on: the installer's 1 (it would install) is the launcher's 0, its 0 (it
# would stop) the launcher's 1, with the reason word of the installer's line; nothing is
# unpacked, even where a target is named. (A stand-in that answers as the installer does.)
cp -a "$med.stub" "$med.check"
cat >"$med.check/installer" <<EOF
#!/bin/sh
[ "\$1" = --check ] || exit 3
: >>"\$CHECK_LOG"
printf 'log=%s\n%s\n' "\$(stat -L -c %d:%i "\$CHECK_LOG")" "$DISK_C/T3" >&3
if [ "\$CHECK_CASE" = stop ]; then
  printf '2027-01-01T00:00:00.000+00:00 pid=%s result status=0 check=would-stop reason=held\n' \$\$ >>"\$CHECK_LOG"
  exit 0
fi
printf '2027-01-01T00:00:00.000+00:00 pid=%s result status=1 check=would-install\n' \$\$ >>"\$CHECK_LOG"
exit 1
EOF
for case in install stop; do
  rm -rf "$DISK_C/T3" "$E2E_TMP/check.log"
  mkdir -p "$DISK_C/T3"
  for i in 1 2 3 4; do cp "$med/TAVOREN3.00$i" "$DISK_C/T3/FILE$i.EXE"; done
  plain CHECK_CASE=$case CHECK_LOG="$E2E_TMP/check.log" "$med.check/install.sh" --check \
    --log "$E2E_TMP/check.log" </dev/null >"$out" 2>"$err"
  st=$?
  if [ $case = install ]; then
    check "--check, would install: status" "$st" "0"
    check "--check, would install: the log's last line" "$(tail -1 "$E2E_TMP/check.log" | cut -d' ' -f3-)" \
      "install.sh status=0 check=would-install installer-status=1"
  else
    check "--check, would stop: status" "$st" "1"
    check "--check, would stop: the log's last line, with the reason" \
      "$(tail -1 "$E2E_TMP/check.log" | cut -d' ' -f3-)" \
      "install.sh status=1 check=would-stop installer-status=0 reason=held"
  fi
  check "--check, would $case: nothing unpacked" "$(listing "$DISK_C/T3")" \
    "FILE1.EXE FILE2.EXE FILE3.EXE FILE4.EXE "
done

# The real installer's --check through the launcher: it would install; nothing is written on
# the drive, and the log ends with the launcher's line.
rm -rf "${DISK_C:?}"/* "$E2E_TMP/check.log"
plain "$med/install.sh" --check --answers "$answers" --log "$E2E_TMP/check.log" </dev/null >"$out" 2>"$err"
check "the installer's --check: status" "$?" "0"
check "the installer's --check: nothing on the drive" "$(listing "$DISK_C")" ""
check "the installer's --check: the log's last lines" \
  "$(tail -2 "$E2E_TMP/check.log" | cut -d' ' -f3-)" \
  "result status=1 check=would-install
install.sh status=0 check=would-install installer-status=1"

# Branches only a stand-in installer reaches: SIGINT arriving while the installer ends with
# 1 (the target named), and a target line cut short (no line end). Nothing is unpacked.
cp -a "$med.stub" "$med.late"
cat >"$med.late/installer" <<EOF
#!/bin/sh
trap '' TERM
if [ "\$LATE_CASE" = signal ]; then
  printf '%s\n' "$DISK_C/T3" >&3
  kill -INT \$PPID
  sleep 0.5
else
  printf '%s' "$DISK_C/T3" >&3
fi
exit 1
EOF
for case in signal cut; do
  rm -rf "$DISK_C/T3"
  mkdir -p "$DISK_C/T3"
  for i in 1 2 3 4; do cp "$med/TAVOREN3.00$i" "$DISK_C/T3/FILE$i.EXE"; done
  "${interactive[@]}" LATE_CASE=$case "$med.late/install.sh" </dev/null >"$out" 2>"$err" &
  ended_within 10 $!
  if [ $case = signal ]; then
    check "a signal as the installer ends with 1: status" "$status" "255"
    check "a signal as the installer ends with 1: says so" "$(cat "$out")" \
      "Die Installation wurde unterbrochen (SIGINT); es wurde nichts entpackt."
  else
    check "a target line cut short: status" "$status" "1"
    check "a target line cut short: says so" "$(head -1 "$out")" \
      "Das Installationsprogramm nannte das Zielverzeichnis nicht vollständig (die"
  fi
  check "$case: nothing unpacked, the archives there" "$(listing "$DISK_C/T3")" \
    "FILE1.EXE FILE2.EXE FILE3.EXE FILE4.EXE "
done

# The log of a failed unpacking: an archive (without the list, so that it is installed) whose
# first member's leading "/" tar takes off with a warning, cut short after it. The failure
# named is tar's, not the warning; the log says which archive, why, what it left, and last
# whose status it is.
fresh_medium "Medium 5"
rm "$med/TAVOREN3.SUM"
mkdir -p "$E2E_TMP/w"
head -c 200000 /dev/urandom >"$E2E_TMP/w/big"
tar -cPf "$med/TAVOREN3.002" "$E2E_TMP/w/big"
truncate -s 65536 "$med/TAVOREN3.002"
rm -rf "$DISK_C/T3" "$E2E_TMP/fail.log"
plain "$med/install.sh" --answers "$answers" --log "$E2E_TMP/fail.log" </dev/null >"$out" 2>"$err"
check "failed unpacking: status" "$?" "2"
check "failed unpacking: tar's failure, not its warning" "$(head -2 "$err")" \
  "install.sh: FILE2.EXE konnte nicht entpackt werden: tar: Unexpected EOF in
  archive"
check "failed unpacking: the log's last lines" "$(tail -4 "$E2E_TMP/fail.log" | sed -E 's/^[^ ]+ pid=[0-9]+ //')" \
  "install.sh unpacked FILE1.EXE host=\"$DISK_C/T3\" files=2
install.sh not unpacked FILE2.EXE host=\"$DISK_C/T3\" reason=\"tar: Unexpected EOF in archive\" files-written=1 written=\"$E2E_TMP/w/big\"
install.sh kept FILE1.EXE FILE2.EXE FILE3.EXE FILE4.EXE host=\"$DISK_C/T3\"
install.sh status=2 installed, not unpacked reason=tar-failed archive=FILE2.EXE"

# A person's run with standard output to a pipe (install.sh | tee): the installer draws on the
# terminal (/dev/tty), the launcher's lines go into the pipe; killed outright there, the
# terminal is given back all the same (its escapes to /dev/tty, not into the pipe).
# descendant PID NAME: the process under PID (at any depth) whose command is NAME.
descendant() {
  local p
  for p in $(ps -o pid= --ppid "$1"); do
    if [ "$(ps -o comm= -p "$p")" = "$2" ]; then
      echo "$p"
      return 0
    fi
    descendant "$p" "$2" && return 0
  done
  return 1
}
fresh_medium "Medium 6"
for case in complete killed; do
  rm -rf "${DISK_C:?}"/* "$E2E_TMP/tee.out" "$E2E_TMP/tee.status"
  # shellcheck disable=SC2016 # the inner shell's
  e2e_start LANG=C.UTF-8 TERM=screen "DOS_DRIVES=C=$DISK_C" "DOS_FREE=C=50000000" \
    sh -c '{ "$1"; echo $? >"$3"; } | tee "$2"' sh "$med/install.sh" "$E2E_TMP/tee.out" "$E2E_TMP/tee.status"
  expect_screen "| tee, $case: the installer draws on the terminal" "nach: C:\\T3"
  if [ $case = complete ]; then
    tm send-keys -t 0 i
    expect_screen "| tee: the completion window" "Festplatte im Verzeichnis C:\\T3 installiert." 30
    tm send-keys -t 0 Enter
    exit_status >/dev/null
    check "| tee: the launcher's status" "$(cat "$E2E_TMP/tee.status")" "0"
    check "| tee: the launcher's lines in the pipe" "$(grep -c '^FILE.\.EXE wird entpackt ...$' "$E2E_TMP/tee.out") $(grep -c '^TAVOREN V3.0 ist installiert und entpackt.$' "$E2E_TMP/tee.out")" "4 1"
    if [ -x "$DISK_C/T3/T3" ]; then ok "| tee: T3 is unpacked"; else fail "| tee: no T3"; fi
  else
    child=$(descendant "$(program_pid)" installer)
    if [ -n "$child" ]; then kill -KILL "$child"; else fail "| tee, killed: no installer found"; fi
    exit_status >/dev/null
    check "| tee, killed: the launcher's status" "$(cat "$E2E_TMP/tee.status")" "3"
    check "| tee, killed: the terminal's modes as before" "$(cat "$E2E_TMP/stty")" "$tty_normal"
    check "| tee, killed: cursor, mouse and keypad as before" "$(tty_flags)" "$flags_normal"
    if grep -q $'\e' "$E2E_TMP/tee.out"; then fail "| tee, killed: escapes in the pipe"; else
      ok "| tee, killed: no escapes in the pipe"
    fi
  fi
done

# --help: the launcher's own, with the table of both statuses; nothing is started.
"$med/install.sh" --help >"$E2E_TMP/help" 2>&1
check "install.sh --help: status" "$?" "0"
"$med/install.sh" --help >/dev/full 2>/dev/null
check "install.sh --help that cannot be written: status" "$?" "2"
check "install.sh --help: first line" "$(head -1 "$E2E_TMP/help")" \
  "Usage: install.sh [--help | -h] [--check] [installer options]"
check "install.sh --help: no line over 79 columns" "$(awk 'length > 79' "$E2E_TMP/help")" ""
if grep -q "^  2    an unpacking failed" "$E2E_TMP/help"; then ok "the help has the status table"; else
  fail "the help lacks the status table"
fi
e2e_finish
