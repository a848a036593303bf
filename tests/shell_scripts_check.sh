#!/usr/bin/env bash
# The shell scripts under tools/, bench/, tests/ and .ci/ are clean for shellcheck, each as
# it is (no .shellcheckrc that turns checks off), with no check turned off for a whole file,
# and every check turned off on a line says why on that line:
#   # shellcheck disable=SC2086 # the options are meant to split
#   tests/shell_scripts_check.sh SOURCE_DIR
set -u
root=$(cd "${1:?source directory}" && pwd)
# shellcheck source=e2e/require_lib.sh
source "$root/tests/e2e/require_lib.sh"
e2e_require shellcheck

scripts=()
while IFS= read -r -d '' file; do
  case $file in
    *.sh) scripts+=("$file") ;;
    *) head -1 "$file" | grep -qE '^#!.*\b(ba|da)?sh\b' && scripts+=("$file") ;;
  esac
done < <(find "$root/tools" "$root/bench" "$root/tests" "$root/.ci" -type f ! -name '*.*' -print0 \
  -o -type f -name '*.sh' -print0 | sort -z)
[ ${#scripts[@]} -gt 0 ] || { echo "FAIL: no scripts found under $root"; exit 1; }

fail=0
if [ -e "$root/.shellcheckrc" ] && grep -q 'disable' "$root/.shellcheckrc"; then
  echo "FAIL: .shellcheckrc turns checks off"
  fail=1
fi
for file in "${scripts[@]}"; do
  # A directive before the first command applies to the whole file.
  awk -v name="${file#"$root"/}" '
    !started && !/^[[:space:]]*(#|$)/ { started = 1 }
    /^[[:space:]]*# *shellcheck .*disable=/ {
      if (!started) { print "FAIL: " name ":" NR ": a check turned off for the whole file"; bad = 1 }
      else if ($0 !~ /disable=[A-Za-z0-9,]+[[:space:]]+#[[:space:]]*[^[:space:]]/) {
        print "FAIL: " name ":" NR ": a check turned off without its reason on the line"; bad = 1
      }
    }
    END { exit bad }' "$file" || fail=1
done
(cd "$root" && shellcheck --external-sources --source-path=SCRIPTDIR "${scripts[@]#"$root"/}") || fail=1
[ $fail -eq 0 ] && echo "ok   ${#scripts[@]} scripts are clean"
exit $fail
