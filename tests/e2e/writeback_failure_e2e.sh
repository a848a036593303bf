#!/usr/bin/env bash
# A disk that fails to store what was written while the first archive is copied, told to the
# real installer only through the writeback calls (strace's fault injection makes every
# sync_file_range after the first fail with ENOSPC, as a device that runs full for a moment
# does): the write error of FILE1.EXE, status 0, never the completion screen.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux strace

# Large enough that the writeback is started twice and waited for once.
make_medium "$build" 14000000 200000 100000 5000 >/dev/null || {
  fail "no medium"
  e2e_finish
  exit
}
start_on_c strace -f -qq -o /dev/null -e trace=sync_file_range \
  -e inject=sync_file_range:error=ENOSPC:when=2+ "$MEDIUM/installer"
if ! wait_for "nach: C:\\T3" 20; then
  # A host that forbids tracing (a container without the right) cannot run the test.
  if [ -s "$E2E_TMP/status" ] && screen | grep -qiE 'ptrace|Operation not permitted'; then
    e2e_skip_refused "the host does not allow tracing: $(screen | grep -m1 -iE 'ptrace|permitted')"
  fi
  fail "the confirmation did not show"
  screen | sed 's/^/    |/'
fi
tm send-keys -t 0 i
expect_screen "the report" "Folgender Fehler ist aufgetreten:"
check "the message" "$(screen_row 3)" "Fehler beim Schreiben der Datei FILE1.EXE"
check "row 5" "$(screen_row 5)" \
  "Die Installation wurde nicht ordnungsgemäß beendet. Das Programm ist nicht"
check "the exit status" "$(exit_status)" "0"
if [ -e "$DISK_C/T3/FILE2.EXE" ]; then fail "FILE2.EXE exists"; else ok "nothing copied after the failure"; fi
e2e_finish
