#!/usr/bin/env bash
# Unattended installations of the built binary: without a terminal (setsid, input from
# /dev/null, output into a file) with the event lines on standard output; in tmux with the
# screens drawn and no key sent; a run recorded in tmux and replayed from its record; a
# missing archive, an existing \T3, the log line by line, a reader of standard output that
# goes away, and the mistakes refused at start.
build=$(cd "${1:?build directory}" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux setsid

make_medium "$build" 1500000 300000 400000 5000 >/dev/null || {
  fail "no medium"
  e2e_finish
  exit
}
drives="C=$DISK_C;D=$DISK_D"
free="C=50000000;D=50000000"
answers="$E2E_TMP/answers.txt"
printf '# onto D:\ndrive = D\n' >"$answers"
out="$E2E_TMP/out"
err="$E2E_TMP/err"
log="$E2E_TMP/run.log"

# unattended ARGS...: the installer with no terminal at all; its status in $status.
unattended() {
  DOS_DRIVES=$drives DOS_FREE=$free setsid -w "$MEDIUM/installer" "$@" </dev/null >"$out" 2>"$err"
  status=$?
}
# events FILE: the lines without their time and pid.
events() { sed -E 's/^[^ ]+ pid=[0-9]+ //' "$1"; }
reset_disks() {
  rm -rf "$DISK_C" "$DISK_D" "$log"
  mkdir -p "$DISK_C" "$DISK_D"
}

# Every line starts with the local time with its offset and the pid.
expect_prefixes() {
  local bad
  bad=$(grep -cvE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}[+-][0-9]{2}:[0-9]{2} pid=[0-9]+ ' "$1")
  check "$2: every line has the time and the pid" "$bad" "0"
}

# --- Without a terminal, onto D:, from a medium with its checksum list.
if [ -f "$MEDIUM/TAVOREN3.SUM" ]; then ok "the medium has its checksum list"; else fail "no TAVOREN3.SUM"; fi
reset_disks
start=$SECONDS
unattended --answers "$answers" --log "$log"
check "no terminal: status" "$status" "1"
expect_copied "$DISK_D/T3"
check "no terminal: nothing on C:" "$(ls -A "$DISK_C")" ""
check "no terminal: nothing on standard error" "$(cat "$err")" ""
check "no terminal: the plain lines are the log's lines" "$(cat "$out")" "$(cat "$log")"
expect_prefixes "$log" "completed run"
pid=$(sed -nE '1s/^[^ ]+ pid=([0-9]+) .*/\1/p' "$log")
check "one process wrote them all" "$(grep -vc " pid=$pid " "$log")" "0"
events "$log" >"$E2E_TMP/events"
{
  echo "start installer $version (TAVOREN V3.0) medium A:\\ host=\"$MEDIUM\"; answers from the answers file; screen none"
  echo "drive C: host=\"$DISK_C\" free=50000000 offered=yes"
  echo "drive D: host=\"$DISK_D\" free=50000000 offered=yes"
  echo "drive E: does not exist: the scan ends there"
  echo "question drive answer=D: by=answers"
  echo "question confirmation answer=install by=answers"
  echo "target D:\\T3 created host=\"$DISK_D/T3\""
  for i in 0 1 2 3 4; do
    echo "copied A:\\${SOURCES[$i]} to D:\\T3\\${DESTS[$i]} bytes=$(stat -c %s "$MEDIUM/${SOURCES[$i]}") ms=N checksum=ok"
  done
  echo "question completion answer=okay by=answers"
  echo "result status=1 installed"
} >"$E2E_TMP/want"
check "the completed run's log, line by line" "$(sed -E 's/ ms=[0-9]+( |$)/ ms=N\1/' "$E2E_TMP/events")" \
  "$(cat "$E2E_TMP/want")"

# --- A second run appends to the same log; the existing \T3 with the default answer is left
# alone.
before=$(cd "$DISK_D/T3" && ls -l --time-style=+%s.%N && md5sum ./*)
unattended --answers "$answers" --log "$log"
check "existing \\T3, default answer: status" "$status" "0"
check "existing \\T3: untouched" "$(cd "$DISK_D/T3" && ls -l --time-style=+%s.%N && md5sum ./*)" "$before"
check "the log keeps the first run" "$(grep -c 'result status=' "$log")" "2"
check "the warning answered cancel" \
  "$(events "$log" | grep -c '^question existing-directory answer=cancel by=answers$')" "1"
check "the second run's last line" "$(tail -1 "$log" | events /dev/stdin)" \
  "result status=0 not installed reason=cancelled"

# --- A missing archive ends within seconds, naming it.
reset_disks
mv "$MEDIUM/TAVOREN3.003" "$E2E_TMP/kept.003"
start=$SECONDS
printf 'drive = D\nmissing-source = fail\n' >"$E2E_TMP/fail.txt"
unattended --answers "$E2E_TMP/fail.txt" --log "$log"
check "missing archive: status" "$status" "0"
if [ $((SECONDS - start)) -le 10 ]; then ok "missing archive: ended within seconds"; else
  fail "missing archive: took $((SECONDS - start)) s"
fi
events "$log" >"$E2E_TMP/events"
{
  head -7 "$E2E_TMP/want"
  echo "copied A:\\TAVOREN3.001 to D:\\T3\\FILE1.EXE bytes=1500000 ms=N checksum=ok"
  echo "copied A:\\TAVOREN3.002 to D:\\T3\\FILE2.EXE bytes=300000 ms=N checksum=ok"
  printf '%s\n' 'failure "Fehler beim Lesen der Datei A:\\TAVOREN3.003" reason="No such file or directory"'
  echo "result status=0 not installed reason=read-error"
} >"$E2E_TMP/want-failed"
check "the failed run's log, line by line" "$(sed -E 's/ ms=[0-9]+( |$)/ ms=N\1/' "$E2E_TMP/events")" \
  "$(cat "$E2E_TMP/want-failed")"
expect_prefixes "$log" "failed run"
check "missing archive: FILE3.EXE not made" "$(ls "$DISK_D/T3")" "FILE1.EXE
FILE2.EXE"
mv "$E2E_TMP/kept.003" "$MEDIUM/TAVOREN3.003"

# --- A reader of standard output that goes away is that channel's failure only.
reset_disks
DOS_DRIVES=$drives DOS_FREE=$free setsid -w "$MEDIUM/installer" --answers "$answers" \
  --log "$log" </dev/null 2>"$err" | head -c 10 >/dev/null
status=${PIPESTATUS[0]}
check "closed standard output: status" "$status" "1"
expect_copied "$DISK_D/T3"
check "closed standard output: noted once" "$(cat "$err")" \
  "installer: writing to standard output failed: Broken pipe"
check "closed standard output: the log is whole" "$(tail -1 "$log" | events /dev/stdin)" \
  "result status=1 installed"

# --- A termination request ends the run as with a terminal.
reset_disks
make_medium "$build" 200000000 1000 1000 1000 >/dev/null
DOS_DRIVES=$drives DOS_FREE=$free setsid "$MEDIUM/installer" --answers "$answers" \
  --log "$log" </dev/null >"$out" 2>"$err" &
runner=$!
for _ in $(seq 100); do grep -q "^.* target " "$log" 2>/dev/null && break; sleep 0.05; done
kill -TERM "$runner"
wait "$runner"
check "SIGTERM: status" "$?" "255"
check "SIGTERM: the log's end" "$(events "$log" | tail -2)" "signal SIGTERM: the run ends
result status=255 not installed reason=interrupted"
make_medium "$build" 1500000 300000 400000 5000 >/dev/null

# --- In tmux: the screens are drawn, no key is sent.
reset_disks
start_installer "$MEDIUM/installer" --answers "$answers" --log "$log"
expect_screen "tmux, no key: the closing text" "Installation war erfolgreich." 30
check "tmux, no key: status" "$(exit_status)" "1"
expect_closing_text
expect_copied "$DISK_D/T3"
check "tmux: the log says the terminal shows the screens" \
  "$(events "$log" | head -1 | grep -c 'screen on the terminal$')" "1"

# --- In tmux with missing-source = wait: the one question a person answers, the diskette.
reset_disks
mv "$MEDIUM/TAVOREN3.003" "$E2E_TMP/kept.003"
printf 'drive = D\nmissing-source = wait\n' >"$E2E_TMP/wait.txt"
start_installer "$MEDIUM/installer" --answers "$E2E_TMP/wait.txt"
expect_screen "tmux, wait: the diskette prompt" "Bitte die Diskette \"TAVOREN Disk 1\" in Laufwerk" 30
expect_screen "tmux, wait: over the progress window" "Installationsfortschritt:"
mv "$E2E_TMP/kept.003" "$MEDIUM/TAVOREN3.003"
tm send-keys -t 0 Enter
check "tmux, wait: status" "$(exit_status)" "1"
expect_copied "$DISK_D/T3"

# --- Recorded in tmux by a person, replayed from the record without a terminal.
reset_disks
mkdir -p "$DISK_D/T3"
start_installer "$MEDIUM/installer" --record "$E2E_TMP/recorded.txt"
expect_screen "record: the drive menu" "Bitte wählen Sie das Ziellaufwerk aus"
tm send-keys -t 0 d
expect_screen "record: the confirmation" "nach: D:\\T3"
tm send-keys -t 0 i
expect_screen "record: the existing-directory warning" "Trotzdem installieren?"
tm send-keys -t 0 i
expect_screen "record: the completion window" "Festplatte im Verzeichnis D:\\T3 installiert." 30
tm send-keys -t 0 Enter
check "record: status" "$(exit_status)" "1"
check "record: the answers the person gave" "$(cat "$E2E_TMP/recorded.txt")" \
  "# TAVOREN V3.0: the answers of a recorded installation
drive = D
existing-directory = install"
check "record: no temporary file left" "$(find "$E2E_TMP" -maxdepth 1 -name '.installer-record*' | wc -l)" "0"
rm -rf "$DISK_D/T3"/*
unattended --answers "$E2E_TMP/recorded.txt"
check "replay: status" "$status" "1"
expect_copied "$DISK_D/T3"
check "replay: nothing on C:" "$(ls -A "$DISK_C")" ""

# --- Through the medium's launcher, with files named relative to the caller's directory.
make_medium --archives "$build" 3145728 1048576 1048576 1048576 >/dev/null
reset_disks
mkdir -p "$E2E_TMP/caller"
cp "$answers" "$E2E_TMP/caller/answers.txt"
(cd "$E2E_TMP/caller" && DOS_DRIVES=$drives DOS_FREE=$free setsid -w "$MEDIUM/install.sh" \
  --answers answers.txt --log=run.log --record rec.txt </dev/null >"$out" 2>"$err")
check "install.sh: status" "$?" "0"
check "install.sh: the product unpacked" "$(cd "$DISK_D/T3" && echo *)" \
  "BESTELL.DOC T3 T3DATA.001 T3DATA.002 T3DATA.003 T3DATA.004"
check "install.sh: the log beside the answers, the launcher's outcome last" \
  "$(tail -1 "$E2E_TMP/caller/run.log" | events /dev/stdin)" \
  "install.sh status=0 installed and unpacked host=\"$DISK_D/T3\""
check "install.sh: the record beside the answers" "$(sed -n 2p "$E2E_TMP/caller/rec.txt" 2>&1)" "drive = D"
check "install.sh: the installer's lines, then the launcher's" "$(tail -2 "$out" | head -1)" \
  "TAVOREN V3.0 ist installiert und entpackt."
make_medium "$build" 1500000 300000 400000 5000 >/dev/null

# --- Mistakes are refused at start: status 0, a message, nothing drawn or made.
reset_disks
printf 'drive = D\nexisting-directory = yes\n' >"$E2E_TMP/bad.txt"
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086 # each case's arguments, split at the spaces
  unattended $args
  check "refused $args: status" "$status" "0"
  check "refused $args: message" "$(cat "$err")" "$message"
  check "refused $args: nothing on standard output" "$(cat "$out")" ""
  check "refused $args: nothing made" "$(find "$DISK_C" "$DISK_D" -mindepth 1 | wc -l)" "0"
done <<CASES
--answer $answers|installer: unknown option --answer (see installer --help)
--answers $answers -S|installer: unknown option -S (see installer --help)
--no-screen|installer: --no-screen needs --answers: without a screen nobody could answer (see installer --help)
--answers|installer: --answers needs a file name (see installer --help)
--answers $answers --answers $answers|installer: --answers is given twice (see installer --help)
--answers $E2E_TMP/bad.txt|installer: $E2E_TMP/bad.txt:2: existing-directory "yes" is neither install nor cancel
--answers $E2E_TMP/none.txt|installer: $E2E_TMP/none.txt: cannot be read: No such file or directory
--answers $answers --log $E2E_TMP/no/run.log|installer: cannot open the log "$E2E_TMP/no/run.log": No such file or directory
--answers $answers --record $E2E_TMP/no/rec.txt|installer: --record "$E2E_TMP/no/rec.txt": its directory cannot take a new file: No such file or directory
|installer: needs a terminal
CASES
DOS_DRIVES="C=$E2E_TMP/nowhere" setsid -w "$MEDIUM/installer" --answers "$answers" --log "$log" \
  </dev/null >"$out" 2>"$err"
check "a drive map refused with a log: status" "$?" "0"
check "a drive map refused with a log: the log says so" "$(events "$log")" \
  "start refused: \"DOS_DRIVES: entry \\\"C=$E2E_TMP/nowhere\\\" names no existing directory\"
result status=0 not installed reason=refused"
# --- A dry run judges and writes nothing on any drive; a held target would stop it.
reset_disks
unattended --check --answers "$answers" --log "$log"
check "check: would install" "$status" "1"
check "check: its last line on standard output" "$(tail -1 "$out" | events /dev/stdin)" \
  "result status=1 check=would-install"
check "check: the log ends the same" "$(tail -1 "$log" | events /dev/stdin)" \
  "result status=1 check=would-install"
check "check: nothing on the drives" "$(find "$DISK_C" "$DISK_D" -mindepth 1 | wc -l)" "0"
check "check: the room for the unpacking judged" \
  "$(grep -cE ' check room on D: copy=[0-9]+ unpacked=[0-9]+' "$out")" "1"
mkdir "$DISK_D/T3"
printf 'drive = D\nexisting-directory = install\n' >"$E2E_TMP/into.txt"
flock "$DISK_D/T3" sleep 30 &
holder=$!
sleep 0.3
unattended --check --answers "$E2E_TMP/into.txt"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
check "check: a held target would stop" "$status" "0"
check "check: held, its reason" "$(tail -1 "$out" | events /dev/stdin)" \
  "result status=0 check=would-stop reason=held"
check "check: the held target untouched" "$(find "$DISK_D" -mindepth 1)" "$DISK_D/T3"
reset_disks

check "a word that is no option is ignored, as before" "$(
  unattended words --answers "$answers"
  echo "$status"
)" "1"
e2e_finish
