#!/usr/bin/env bash
# Two installations into one \T3 at once: the first, in a terminal, holds the directory until
# it ends; the second, unattended, finds it held and ends with the write error of the first
# file (status 0), its log naming the first's process; the first completes with exact files.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux setsid

make_medium "$build" 300000 200000 100000 5000 >/dev/null || {
  fail "no medium"
  e2e_finish
  exit
}
start_on_c "$MEDIUM/installer"
expect_screen "the first: the confirmation" "nach: C:\\T3"
tm send-keys -t 0 i
expect_screen "the first: its completion screen" "Festplatte im Verzeichnis C:\\T3 installiert."
first=$(program_pid)
before=$(cd "$DISK_C/T3" && ls -l --time-style=+%s.%N && md5sum ./*)

answers="$E2E_TMP/answers.txt"
printf 'existing-directory = install\n' >"$answers"
log="$E2E_TMP/second.log"
DOS_DRIVES="C=$DISK_C" DOS_FREE="C=50000000" setsid -w "$MEDIUM/installer" --answers "$answers" \
  --log "$log" </dev/null >"$E2E_TMP/out" 2>"$E2E_TMP/err"
check "the second: status" "$?" "0"
if grep -qF 'failure "Fehler beim Schreiben der Datei FILE1.EXE"' "$log"; then
  ok "the second: the write error of the first file"
else
  fail "the second: no write error of FILE1.EXE in its log:"
  sed 's/^/    |/' "$log"
fi
if grep -qF "target C:\\T3 held by another process pid=$first" "$log"; then
  ok "the second: its log names the first's process"
else
  fail "the second: its log does not name process $first:"
  sed 's/^/    |/' "$log"
fi
if grep -qF "reason=\"the target is held by another installation (pid $first)\"" "$log"; then
  ok "the second: its failure says the target is held, and by whom"
else
  fail "the second: its failure line does not say held by $first:"
  sed 's/^/    |/' "$log"
fi
check "the second: the reason word" "$(tail -1 "$log" | sed -E 's/^[^ ]+ pid=[0-9]+ //')" \
  "result status=0 not installed reason=held"
check "the second: nothing on standard error" "$(cat "$E2E_TMP/err")" ""
check "the second: nothing copied" "$(cd "$DISK_C/T3" && ls -l --time-style=+%s.%N && md5sum ./*)" \
  "$before"

tm send-keys -t 0 Enter
check "the first: status" "$(exit_status)" "1"
expect_copied "$DISK_C/T3"
e2e_finish
