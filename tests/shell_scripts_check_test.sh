#!/usr/bin/env bash
# The scripts' check itself: a script with a finding, a check turned off for the whole file,
# or one turned off without its reason fails it; a reasoned disable on its line passes.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e/require_lib.sh
source "$here/e2e/require_lib.sh"
e2e_require shellcheck
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail=0
# case NAME WANT-STATUS WANT-TEXT SCRIPT-TEXT
case_() {
  local name=$1 want=$2 text=$3 root="$tmp/$1" status
  mkdir -p "$root/tools" "$root/bench" "$root/tests/e2e" "$root/.ci"
  cp "$here/shell_scripts_check.sh" "$root/tests/"
  cp "$here/e2e/require_lib.sh" "$root/tests/e2e/"
  printf '%s\n' "$4" >"$root/tools/script.sh"
  bash "$root/tests/shell_scripts_check.sh" "$root" >"$root.out" 2>&1
  status=$?
  if [ $status -eq "$want" ] && grep -qF -- "$text" "$root.out"; then
    echo "ok   $name"
  else
    echo "FAIL $name: status $status, want $want and \"$text\":"
    sed 's/^/    |/' "$root.out" | head -8
    fail=1
  fi
}
case_ clean 0 "scripts are clean" $'#!/bin/bash\necho "$1"'
case_ finding 1 "SC2086" $'#!/bin/bash\necho $1'
case_ whole-file 1 "for the whole file" $'#!/bin/bash\n# shellcheck disable=SC2086 # on purpose\necho $1'
case_ no-reason 1 "without its reason" $'#!/bin/bash\nset -u\n# shellcheck disable=SC2086\necho $1'
case_ reasoned 0 "scripts are clean" $'#!/bin/bash\nset -u\n# shellcheck disable=SC2086 # split on purpose\necho $1'
case_ library 1 "SC2148" $'echo "$1"'
exit $fail
