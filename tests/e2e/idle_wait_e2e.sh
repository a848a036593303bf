#!/usr/bin/env bash
# Waiting costs nothing and reacts at once: the installer at its drive menu with no input is
# fully drawn and hardly ever wakes; keys that arrive together are all handed out without
# waiting for the next keystroke, also where they draw nothing (arrows in the help viewer).
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux

now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((t / 1000)); }
# until_screen TEXT MS: polls the pane as fast as it can; the milliseconds it took, or "never".
until_screen() {
  local t0 limit
  t0=$(now_ms)
  limit=$((t0 + $2))
  while [ "$(now_ms)" -lt $limit ]; do
    screen | grep -qF -- "$1" && { echo $(($(now_ms) - t0)); return 0; }
  done
  echo never
  return 1
}
cpu_ms() { awk '{ print int($1 / 1000000) }' "/proc/$1/schedstat"; }
switches() { awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n }' "/proc/$1/status"; }

make_medium "$build" 3000 1000 2048 0 || exit 1
start_installer ESCDELAY=100 "$MEDIUM/installer"
expect_screen "the drive menu" "Wählen Sie das Ziellaufwerk aus"
pid=$(program_pid)
sleep 1
# Nothing typed: the whole menu is on the screen, and the program sleeps in its wait.
check "drive menu, C:" "$(screen_text 15 63 6)" "│ C: │"
check "drive menu, D:" "$(screen_text 16 63 6)" "│ D: │"
check "status line" "$(screen_row 25)" "                         Wählen Sie das Ziellaufwerk aus"
s0=$(switches "$pid")
sleep 2
s1=$(switches "$pid")
if [ $((s1 - s0)) -le 10 ]; then ok "idle at the menu: $((s1 - s0)) wake-ups in 2 s"; else
  fail "idle at the menu: $((s1 - s0)) wake-ups in 2 s, want at most 10"
fi

# More keys than polls before waiting, none with a deadline of the input decoder behind them:
# twelve arrows (which the help viewer ignores) and a reference all go through at once. What
# that takes, with reading the pane, is the measure for the next step.
tm send-keys -t 0 F1
expect_screen "the help viewer" "Querverweise:"
sleep 0.3
tm send-keys -t 0 -l "$(printf '\e[B%.0s' 1 2 3 4 5 6 7 8 9 10 11 12)2"
base=$(until_screen "zum Beispiel C:\T3" 1000)
if [ "$base" != never ]; then ok "twelve arrows and 2 follow the reference in $base ms"; else
  fail "twelve arrows and 2 did not follow the reference:"
  screen | sed 's/^/    |/'
  base=100
fi

# Four arrows and Esc in one write close the viewer within the Esc delay (ESCDELAY, 100 ms)
# and 20 ms, beyond what the keys above took.
sleep 0.3
tm send-keys -t 0 -l $'\e[B\e[B\e[B\e[B\e'
took=$(until_screen "Bitte wählen Sie das Ziellaufwerk aus" 2000)
limit=$((base + 100 + 20))
if [ "$took" != never ] && [ "$took" -le $limit ]; then
  ok "Down x4 and Esc close the viewer in $took ms"
else
  fail "Down x4 and Esc close the viewer in $took ms, want at most $limit"
fi
check "the drive menu again" "$(screen_text 15 63 6)" "│ C: │"

# Alt+P typed while the button is held beside the menu: the menu hands the key back and waits
# for the release, asleep although the key waits in the queue, with the menu still on the
# screen; the installer shows it again after the release.
tm send-keys -t 0 -l $'\e[<0;60;15M'
sleep 0.3
tm send-keys -t 0 -l $'\eP'
sleep 0.3
c0=$(cpu_ms "$pid") s0=$(switches "$pid")
sleep 1
c1=$(cpu_ms "$pid") s1=$(switches "$pid")
if [ $((c1 - c0)) -le 20 ] && [ $((s1 - s0)) -le 10 ]; then
  ok "button held, Alt+P: $((c1 - c0)) ms CPU and $((s1 - s0)) wake-ups in 1 s"
else
  fail "button held, Alt+P: $((c1 - c0)) ms CPU and $((s1 - s0)) wake-ups in 1 s, want at most 20 and 10"
fi
check "button held, Alt+P: the menu, C:" "$(screen_text 15 63 6)" "│ C: │"
check "button held, Alt+P: the menu, D:" "$(screen_text 16 63 6)" "│ D: │"
tm send-keys -t 0 -l $'\e[<0;60;15m'
sleep 0.3
check "released: the menu, C:" "$(screen_text 15 63 6)" "│ C: │"
check "released: the menu, D:" "$(screen_text 16 63 6)" "│ D: │"

# A key typed while the mouse button is held on a drive: the wait for the release still
# sleeps, with the key kept for later; the release chooses the drive.
tm send-keys -t 0 -l $'\e[<0;65;15M'
sleep 0.3
tm send-keys -t 0 x
sleep 0.3
c0=$(cpu_ms "$pid") s0=$(switches "$pid")
sleep 1
c1=$(cpu_ms "$pid") s1=$(switches "$pid")
if [ $((c1 - c0)) -le 20 ] && [ $((s1 - s0)) -le 10 ]; then
  ok "button held, key typed: $((c1 - c0)) ms CPU and $((s1 - s0)) wake-ups in 1 s"
else
  fail "button held, key typed: $((c1 - c0)) ms CPU and $((s1 - s0)) wake-ups in 1 s, want at most 20 and 10"
fi
tm send-keys -t 0 -l $'\e[<0;65;15m'
expect_screen "the release chooses C:" "nach: C:\\T3"
e2e_finish
