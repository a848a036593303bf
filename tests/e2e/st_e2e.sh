#!/usr/bin/env bash
# A real st under Xvfb, its keys typed through X: in keypad-transmit mode, which the program
# turns on, st sends its editing keys as the terminfo entry has them (outside it Delete is
# ESC [ P, which reads as F1) and its keypad's Enter and digits in the keypad's own form; they
# stay the keys they are. The program's output goes through script(1), which logs it.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/x_lib.sh"
e2e_require Xvfb stterm xdotool script

x_start_display

cat >"$E2E_TMP/run.sh" <<EOF
cd "$E2E_TMP" || exit 2
LANG=C.UTF-8 script -eqfc "$build/tests/keylog" "$E2E_TMP/output"
echo \$? >"$E2E_TMP/status"
sleep 600
EOF
LANG=C.UTF-8 stterm -g 80x25+0+0 -e bash "$E2E_TMP/run.sh" 2>"$E2E_TMP/st.log" &
X_PIDS+=($!)

# wait_output TEXT [SECONDS]: until the program has written the text.
wait_output() {
  local deadline=$((SECONDS + ${2:-10}))
  while [ $SECONDS -lt $deadline ]; do
    grep -aqF -- "$1" "$E2E_TMP/output" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
expect_output() {  # description, text, [seconds]
  if wait_output "$2" "${3:-10}"; then ok "$1"; else fail "$1: [$2] never written"; fi
}

expect_output "the program is up in st" "Testprogramm" 20
if grep -aqF $'\e[?1h\e=' "$E2E_TMP/output"; then ok "keypad-transmit mode asked for"; else
  fail "no smkx written"
fi
# The pointer over the window gives it the keyboard.
xdotool mousemove --sync 200 150
keys=(Delete Insert ctrl+Delete KP_Enter KP_0 KP_9 KP_5 Up Home End Prior)
logged=("0,83" "0,82" "0,147" "13,0" "48,0" "57,0" "53,0" "0,72" "0,71" "0,79" "0,73")
xdotool key --delay 80 "${keys[@]}"
for i in "${!keys[@]}"; do
  expect_output "st's ${keys[i]}" "K$((i + 1))=${logged[i]}" 5
done
# Nothing else came of them (Delete read as F1 would open nothing here, but log 0,59).
sleep 0.3
if grep -aq "K$((${#keys[@]} + 1))=" "$E2E_TMP/output"; then fail "more keys than typed"; else
  ok "one key each"
fi
xdotool key x
check "exit status" "$(wait_file status 10 && cat "$E2E_TMP/status")" "7"
if grep -aqF $'\e[?1l\e>' "$E2E_TMP/output"; then ok "keypad-transmit mode off at the end"; else
  fail "no rmkx written"
fi
e2e_finish
