#!/usr/bin/env bash
# The program's code (devices/, textui/, installer/) is clean for clang-tidy with the checks
# of .clang-tidy, and every NOLINT in it says why on its line:
#   // NOLINT(bugprone-...): why
#   tests/tidy_check.sh SOURCE_DIR BUILD_DIR
# A file found clean is not checked again until it, a header of the program, .clang-tidy or
# the build's compile flags change (stamps under BUILD_DIR/tidy).
set -u
root=$(cd "${1:?source directory}" && pwd)
build=$(cd "${2:?build directory}" && pwd)
# shellcheck source=e2e/require_lib.sh
source "$root/tests/e2e/require_lib.sh"
e2e_require clang-tidy sha256sum

[ -f "$build/compile_commands.json" ] || {
  echo "FAIL: no $build/compile_commands.json (configure with CMAKE_EXPORT_COMPILE_COMMANDS ON)"
  exit 1
}
cd "$root" || exit 1
mapfile -t sources < <(find devices textui installer -name '*.cpp' ! -path 'devices/headless/*' | sort)
mapfile -t headers < <(find devices textui installer -name '*.h' ! -path 'devices/headless/*' | sort)
[ ${#sources[@]} -gt 0 ] || { echo "FAIL: no sources found under $root"; exit 1; }

fail=0
# NOLINT, NOLINTNEXTLINE or NOLINTBEGIN, with or without its checks, then ':' and a reason.
if grep -nE 'NOLINT' "${sources[@]}" "${headers[@]}" |
  grep -vE 'NOLINT(NEXTLINE|BEGIN|END)?(\([^)]*\))?:[[:space:]]*[^[:space:]]'; then
  echo "FAIL: the NOLINT above says not why: write // NOLINT(check): the reason"
  fail=1
fi

# What every file's result depends on besides the file itself.
common=$( {
  clang-tidy --version
  cat .clang-tidy "$build/compile_commands.json" "${headers[@]}"
} | sha256sum | cut -d' ' -f1)
stamps="$build/tidy"
mkdir -p "$stamps"
stamp() { echo "$stamps/$( { echo "$common"; cat "$1"; } | sha256sum | cut -d' ' -f1)"; }
stale=()
for file in "${sources[@]}"; do
  [ -e "$(stamp "$file")" ] || stale+=("$file")
done

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ ${#stale[@]} -gt 0 ]; then
  # One file per run, so that each clean one gets its stamp; a file's findings come out at once.
  # shellcheck disable=SC2016 # expanded by the inner shell
  printf '%s\0' "${stale[@]}" | xargs -0 -P 4 -I{} sh -c '
    out=$(clang-tidy -p "$1" --quiet "$2" 2>&1) ||
      printf "%s\ntidy-failed %s\n" "$out" "$2"' sh "$build" {} >"$log"
  grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^tidy-failed ' "$log"
  mapfile -t failed < <(sed -n 's/^tidy-failed //p' "$log")
  for file in "${stale[@]}"; do
    case " ${failed[*]} " in
      *" $file "*) continue ;;
    esac
    : >"$(stamp "$file")"
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "FAIL: clang-tidy found the faults above in ${failed[*]}."
    echo "  Fix what each says; a routine over 60 lines: split it into steps that read as its"
    echo "  outline. Only where our conventions make a finding false: // NOLINT(check): why."
    fail=1
  fi
fi
[ $fail -eq 0 ] && echo "ok   ${#sources[@]} files are clean (${#stale[@]} checked now)"
exit $fail
