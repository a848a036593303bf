#!/usr/bin/env bash
# Standard output (or input) that is no terminal: a person's run (no --answers) draws on the controlling
# terminal (/dev/tty) and writes the last screen's lines to standard output at the end, as
# tools used in pipes do; an answered run draws nothing there, also with a controlling
# terminal (ssh -tt, Ansible), and its log lines go to standard output.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux

make_medium "$build" 300000 200000 100000 5000 >/dev/null || {
  fail "no medium"
  e2e_finish
  exit
}
out="$E2E_TMP/out"

# A person's run with standard output into a pipe.
# shellcheck disable=SC2016 # expanded by the inner shell
start_on_c sh -c 'exec "$0" | cat >"$1"' "$MEDIUM/installer" "$out"
expect_screen "piped: the confirmation is drawn on the terminal" "nach: C:\\T3"
tm send-keys -t 0 i
expect_screen "piped: the completion screen" "Festplatte im Verzeichnis C:\\T3 installiert."
tm send-keys -t 0 Enter
wait_file status 10
expect_copied "$DISK_C/T3"
check "piped: the plain lines on standard output" "$(head -3 "$out")" "Installation war erfolgreich.

Zum Start 'T3' eingeben und die Eingabetaste drücken."
check "piped: no escape sequence among them" "$(grep -c $'\e' "$out")" "0"

# Standard input not the terminal (installer </dev/null): the keys come from /dev/tty.
rm -rf "$DISK_C/T3"
# shellcheck disable=SC2016 # expanded by the inner shell
start_on_c sh -c 'exec "$0" </dev/null' "$MEDIUM/installer"
expect_screen "stdin redirected: the confirmation" "nach: C:\\T3"
tm send-keys -t 0 i
expect_screen "stdin redirected: the completion screen" "Festplatte im Verzeichnis C:\\T3 installiert."
tm send-keys -t 0 Enter
check "stdin redirected: status" "$(exit_status)" "1"
expect_copied "$DISK_C/T3"

# An answered run with a controlling terminal but standard output into a file: no screen.
rm -rf "$DISK_C/T3"
printf 'drive = C\n' >"$E2E_TMP/answers.txt"
# shellcheck disable=SC2016 # expanded by the inner shell
start_on_c sh -c 'exec "$0" --answers "$2" >"$1"' "$MEDIUM/installer" "$out" "$E2E_TMP/answers.txt"
check "answered: status" "$(exit_status)" "1"
check "answered: the log lines on standard output" \
  "$(tail -1 "$out" | sed -E 's/^[^ ]+ pid=[0-9]+ //')" "result status=1 installed"
if screen | grep -q "Installationsprogramm"; then fail "answered: a screen was drawn"; else
  ok "answered: nothing drawn on the terminal"
fi
expect_copied "$DISK_C/T3"
e2e_finish
