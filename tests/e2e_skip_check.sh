#!/usr/bin/env bash
# Without tmux every end-to-end test that runs in tmux ends at once as skipped, saying why,
# and under CI it fails instead.
#   tests/e2e_skip_check.sh BUILD_DIR
set -u
build=${1:?build directory}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A PATH with every command of this one but tmux.
mkdir "$tmp/bin"
IFS=: read -ra dirs <<<"$PATH"
for dir in "${dirs[@]}"; do
  for command in "$dir"/*; do
    name=${command##*/}
    [ "$name" != tmux ] && [ -x "$command" ] && [ ! -e "$tmp/bin/$name" ] &&
      ln -s "$command" "$tmp/bin/$name"
  done
done

fail=0
scripts=0
for script in "$here"/e2e/*_e2e.sh; do
  # The ones that run in tmux (a test may use the shared helpers without it).
  grep -qE '^e2e_require .*\btmux\b' "$script" || continue
  scripts=$((scripts + 1))
  name=${script##*/}
  for ci in "" true; do
    start=$EPOCHREALTIME
    CI=$ci PATH=$tmp/bin timeout 20 bash "$script" "$build" >"$tmp/out" 2>&1
    status=$?
    ms=$(((${EPOCHREALTIME/[.,]/} - ${start/[.,]/}) / 1000))
    if [ -z "$ci" ]; then want=77 line="SKIP needs tmux"; else want=1 line="FAIL needs tmux"; fi
    # Generous for a loaded machine; a test that tried to run takes far longer.
    if [ $status -ne $want ] || ! grep -q "^$line" "$tmp/out" || [ $ms -gt 3000 ]; then
      echo "FAIL $name (CI=$ci): status $status in $ms ms, want $want and \"$line\":"
      sed 's/^/    |/' "$tmp/out" | head -5
      fail=1
    fi
  done
done
[ $scripts -gt 0 ] || { echo "FAIL no end-to-end scripts found"; exit 1; }
[ $fail -eq 0 ] && echo "ok   $scripts end-to-end tests skip without tmux, and fail so under CI"
exit $fail
