#!/usr/bin/env bash
# The installer under address-space limits (ulimit -v), from the lowest at which the program
# reaches main up to where it installs: whatever runs out, the run never aborts or ends by a
# signal, shows none of the run time's English on the screen, and ends with status 1 only
# after a complete installation (the library's own out-of-memory stop ends it with 0). A
# refusal at start goes to standard error with status 0.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux
if grep -q '^SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "SKIP built with AddressSanitizer, which cannot run under an address-space limit"
  exit "$E2E_SKIP"
fi
make_medium "$build" 700000 200000 100000 5000 >/dev/null || {
  fail "no medium"
  e2e_finish
  exit
}

# The lowest limit (KiB, to 32) at which the program reaches main: --version answers there.
# Below it the run time's own start-up fails, before any of the program's code.
reaches_main() {
  # shellcheck disable=SC2016 # expanded by the shell under the limit
  { bash -c 'ulimit -v "$1" && exec "$2" --version' limited "$1" "$MEDIUM/installer"; } >/dev/null 2>&1
}
low=1024 high=1048576
if ! reaches_main "$high"; then
  fail "the program does not start even with $high KiB"
  e2e_finish
  exit
fi
while [ $((high - low)) -gt 32 ]; do
  mid=$(((low + high) / 2))
  if reaches_main "$mid"; then high=$mid; else low=$mid; fi
done
echo "-- the program reaches main from $high KiB"

# run LIMIT: one installation under the limit, the keys given as the screens ask for them;
# its status in $status, its last screen in $last.
run() {
  rm -rf "$DISK_C"
  mkdir -p "$DISK_C"
  # shellcheck disable=SC2016 # expanded by the shell under the limit
  start_on_c bash -c 'ulimit -v "$1" && exec "$2"' limited "$1" "$MEDIUM/installer"
  local deadline=$((SECONDS + 20)) confirmed=0 okays=0
  status=""
  while [ $SECONDS -lt $deadline ]; do
    if [ -s "$E2E_TMP/status" ]; then
      status=$(cat "$E2E_TMP/status")
      break
    fi
    last=$(screen)
    if [ $confirmed -eq 0 ] && grep -qF 'nach: C:\T3' <<<"$last"; then
      tm send-keys -t 0 i
      confirmed=1
    elif grep -qE 'installiert\.|Okay' <<<"$last" && [ $okays -lt 5 ]; then
      tm send-keys -t 0 Enter
      okays=$((okays + 1))
      sleep 0.3
    fi
    sleep 0.1
  done
  last=$(screen)
}

# The lines of a screen, indented and marked.
quoted() { sed 's/^/    |/'; }

complete() {
  local i
  for i in 0 1 2 3 4; do cmp -s "$MEDIUM/${SOURCES[$i]}" "$DISK_C/T3/${DESTS[$i]}" || return 1; done
}

in_a_row=0 installed_from=""
for step in $(seq 0 200); do
  limit=$((high + step * 32))
  run "$limit"
  what="at $limit KiB"
  if [ -z "$status" ]; then
    fail "$what: the run did not end"
    quoted <<<"$last"
    continue
  fi
  if grep -qE 'terminate called|bad_alloc|what\(\)|Aborted|core dumped|Segmentation' <<<"$last"; then
    fail "$what: the run time's words on the screen"
    quoted <<<"$last"
  fi
  echo "   $limit KiB: status $status: $(sed -n 1p <<<"$last" | sed 's/ *$//') $(sed -n 3p <<<"$last" | sed 's/ *$//')"
  case $status in
    0) in_a_row=0 ;;
    1)
      if complete; then
        in_a_row=$((in_a_row + 1))
        [ -n "$installed_from" ] || installed_from=$limit
      else
        fail "$what: status 1 without a complete installation"
        quoted <<<"$last"
      fi
      ;;
    *)
      fail "$what: status $status"
      quoted <<<"$last"
      ;;
  esac
  [ $in_a_row -lt 3 ] || break
done
if [ -n "$installed_from" ]; then
  ok "installs completely from $installed_from KiB; every run below ended cleanly"
else
  fail "no complete installation up to $limit KiB"
fi
e2e_finish
