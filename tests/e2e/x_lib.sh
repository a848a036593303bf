# shellcheck shell=bash
# A display of its own for the end-to-end runs in a real X terminal (sourced after
# tmux_lib.sh, not run): x_start_display starts Xvfb on a free number, exports DISPLAY, and
# ends it with the test; X_PIDS holds what the test starts under X, ended with it.

X_PIDS=()
x_cleanup() {
  local pid
  for pid in "${X_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  e2e_cleanup
}
trap x_cleanup EXIT

# Xvfb takes a free number and writes it to descriptor 3; a refusal skips the test.
x_start_display() {
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$E2E_TMP/display" 2>"$E2E_TMP/xvfb.log" &
  X_PIDS+=($!)
  local deadline=$((SECONDS + 20))
  while [ ! -s "$E2E_TMP/display" ] && [ $SECONDS -lt $deadline ] && kill -0 "${X_PIDS[0]}" 2>/dev/null; do
    sleep 0.1
  done
  [ -s "$E2E_TMP/display" ] ||
    e2e_skip_refused "Xvfb cannot start: $(tail -n 3 "$E2E_TMP/xvfb.log" | tr '\n' ' ')"
  DISPLAY=:$(head -n 1 "$E2E_TMP/display")
  export DISPLAY
}
