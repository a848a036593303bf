#!/usr/bin/env bash
# The installer with its allocations failing over the whole run, the two ways SQLite's tests
# fail them (tests/shims/alloc_fail.cpp, preloaded): the N-th alone, and every one from the N-th on.
# Without a screen at every N up to the allocations of a complete installation; on a
# pseudo-terminal, with F1 pressed once, at a stride of 7 up to that run's count. Whatever
# fails, the run never ends by a signal or with a status above 128, shows none of the run
# time's or ncurses' English, never says a help file that is there is missing, never hangs,
# and ends with status 1 only when every file stands whole in \T3.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
e2e_require setsid python3
if grep -q '^SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "SKIP built with AddressSanitizer, whose allocator the preloaded one would stand before"
  exit "$E2E_SKIP"
fi
SHIM="$build/tests/alloc_fail.so"
[ -f "$SHIM" ] || {
  fail "no $SHIM"
  e2e_finish
  exit
}
make_medium "$build" 20480 10240 5120 5120 >/dev/null || {
  fail "no medium"
  e2e_finish
  exit
}
printf 'drive = C\n' >"$E2E_TMP/answers.txt"
export SHIM MEDIUM E2E_TMP here
export SOURCES_LIST="${SOURCES[*]}" DESTS_LIST="${DESTS[*]}"

# run_one KIND MODE N: one installation (KIND plain: no screen, with the answers file; pty:
# on a pseudo-terminal, keys as the screens ask) with allocations failing (MODE AT: the N-th
# alone, FROM: every one from the N-th on). Prints "KIND MODE N status=S" and what is wrong.
run_one() {
  local kind=$1 mode=$2 n=$3
  local dir="$E2E_TMP/runs/$kind-$mode-$n" status
  mkdir -p "$dir/c"
  if [ "$kind" = plain ]; then
    DOS_DRIVES="C=$dir/c" DOS_FREE=C=50000000 setsid -w env "ALLOC_FAIL_$mode=$n" \
      LD_PRELOAD="$SHIM" "$MEDIUM/installer" --answers "$E2E_TMP/answers.txt" --no-screen \
      </dev/null >"$dir/out" 2>&1
    status=$?
  else
    DOS_DRIVES="C=$dir/c" DOS_FREE=C=50000000 TERM=xterm LANG=C.UTF-8 \
      python3 "$here/pty_install.py" 20 env "ALLOC_FAIL_$mode=$n" LD_PRELOAD="$SHIM" \
      "$MEDIUM/installer" >"$dir/out" 2>&1
    status=$(head -1 "$dir/out")
  fi
  local whole=yes i sources dests
  read -ra sources <<<"$SOURCES_LIST"
  read -ra dests <<<"$DESTS_LIST"
  for i in 0 1 2 3 4; do
    cmp -s "$MEDIUM/${sources[$i]}" "$dir/c/T3/${dests[$i]}" || whole=no
  done
  local wrong=""
  case $status in
    '' | *[!0-9]*) wrong+=" ended by: $status" ;;
    *) [ "$status" -gt 128 ] && wrong+=" status above 128" ;;
  esac
  [ "$status" = 1 ] && [ $whole = no ] && wrong+=" status 1 without every file whole"
  local words
  words=$(grep -aoE "terminate called|bad_alloc|what\(\)|[Oo]ut of memory|line 0, col 0|Aborted|Segmentation|malloc\(\)|double free|corrupted|nicht gefunden" "$dir/out" | sort -u | tr '\n' ' ')
  [ -n "$words" ] && wrong+=" words: $words"
  echo "$kind $mode $n status=$status$wrong"
  rm -rf "$dir"
}
export -f run_one

# count KIND: the allocations of a complete run, the shim counting and failing none.
count() {
  local dir="$E2E_TMP/count-$1"
  mkdir -p "$dir/c"
  if [ "$1" = plain ]; then
    DOS_DRIVES="C=$dir/c" DOS_FREE=C=50000000 setsid -w env ALLOC_COUNT="$dir/count" \
      LD_PRELOAD="$SHIM" "$MEDIUM/installer" --answers "$E2E_TMP/answers.txt" --no-screen \
      </dev/null >"$dir/out" 2>&1
    echo "$?" >"$dir/status"
  else
    DOS_DRIVES="C=$dir/c" DOS_FREE=C=50000000 TERM=xterm LANG=C.UTF-8 \
      python3 "$here/pty_install.py" 20 env ALLOC_COUNT="$dir/count" LD_PRELOAD="$SHIM" \
      "$MEDIUM/installer" >"$dir/out" 2>&1
    head -1 "$dir/out" >"$dir/status"
  fi
  check "$1: a complete run without failures ends with status 1" "$(cat "$dir/status")" "1"
  expect_copied "$dir/c/T3"
}

count plain
count pty
plain_count=$(cat "$E2E_TMP/count-plain/count" 2>/dev/null || echo 0)
pty_count=$(cat "$E2E_TMP/count-pty/count" 2>/dev/null || echo 0)
echo "-- a complete installation makes $plain_count allocations without a screen, $pty_count on a pseudo-terminal with F1"
if [ "$plain_count" -le 100 ] || [ "$pty_count" -le 100 ]; then
  fail "the shim counted too few allocations ($plain_count, $pty_count)"
fi

jobs=$(($(nproc) / 2))
[ "$jobs" -gt 8 ] && jobs=8
[ "$jobs" -lt 1 ] && jobs=1
{
  for n in $(seq 1 "$plain_count"); do echo "plain AT $n plain FROM $n"; done
  for n in $(seq 1 7 $((pty_count + 7))); do echo "pty AT $n pty FROM $n"; done
} | tr ' ' '\n' | xargs -P "$jobs" -n 3 bash -c 'run_one "$@"' run_one >"$E2E_TMP/results"

for kind in plain pty; do
  for mode in AT FROM; do
    runs=$(grep -c "^$kind $mode " "$E2E_TMP/results")
    bad=$(grep "^$kind $mode " "$E2E_TMP/results" | grep -cE 'status=[^ ]* ')
    statuses=$(grep "^$kind $mode " "$E2E_TMP/results" | sed -E 's/^[^ ]+ [^ ]+ [^ ]+ status=([^ ]*).*/\1/' |
      sort | uniq -c | awk '{printf "%s%s x%s", sep, $2, $1; sep=", "}')
    echo "-- $kind $mode: $runs runs, statuses $statuses"
    if [ "$bad" -eq 0 ]; then
      ok "$kind, allocations failing $mode N: every run ends as it should"
    else
      fail "$kind, allocations failing $mode N: $bad runs do not; the first:"
      grep "^$kind $mode " "$E2E_TMP/results" | grep -E 'status=[^ ]* ' | sort -k3n | head -5 | sed 's/^/    /'
    fi
  done
done
e2e_finish
