#!/usr/bin/env bash
# What the programs answer on their command lines: installer --help, -h and --version on
# standard output with status 0, before any start-up (no terminal, no session, a drive map
# that would be refused, nothing written to the home directory); unknown options refused,
# other arguments ignored;
# helpc --version, and helpc's file messages with the reason.
build=$(cd "${1:?build directory}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/tmux_lib.sh"
e2e_require tmux setsid

home="$E2E_TMP/home"
mkdir -p "$home"
# No controlling terminal, input from nowhere, output into files.
detached() { HOME=$home DOS_DRIVES="C=/nonexistent" setsid "$@" </dev/null >"$E2E_TMP/out" 2>"$E2E_TMP/err"; }

for arg in --help -h "other --help"; do
  # shellcheck disable=SC2086 # "other --help" is two arguments
  detached "$build/installer" $arg
  check "installer $arg: status" "$?" "0"
  check "installer $arg: first line" "$(head -1 "$E2E_TMP/out")" \
    "Usage: installer [--answers FILE [--no-screen]] [--record FILE] [--log FILE]"
  check "installer $arg: nothing on standard error" "$(cat "$E2E_TMP/err")" ""
done
for word in DOS_DRIVES DOS_FREE NO_COLOR TERM ESCDELAY HELP.HIX "Exit status:" 255 \
  --answers --no-screen --record --log existing-directory missing-source \
  "An unknown option (an argument starting with \"-\") is refused"; do
  if grep -qF -- "$word" "$E2E_TMP/out"; then ok "the help names $word"; else fail "the help lacks $word"; fi
done
check "the help is plain ASCII" "$(LC_ALL=C grep -c '[^ -~]' "$E2E_TMP/out")" "0"
check "the help fits 80 columns" "$(awk 'length > 80' "$E2E_TMP/out")" ""

# The programs' version is the project's, from the one place the build sets it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
detached "$build/installer" --version
check "installer --version: status" "$?" "0"
check "installer --version" "$(cat "$E2E_TMP/out")" \
  "installer $version"$'\n'"Installs TAVOREN V3.0 from its medium."
check "nothing was installed" "$(ls -A "$home")" ""
for page in installer helpc; do
  check "$page(1) names the same version" \
    "$(sed -n 's/^\.TH [A-Z]* 1 "[^"]*" "\([^"]*\)".*/\1/p' "$build/man/$page.1")" "$page $version"
done

# An answer that cannot be written is an error: status 2, the reason on standard error.
for arg in --help --version; do
  HOME=$home setsid "$build/installer" "$arg" </dev/null >/dev/full 2>"$E2E_TMP/err"
  check "installer $arg >/dev/full: status" "$?" "2"
  check "installer $arg >/dev/full: the reason" "$(cat "$E2E_TMP/err")" \
    "installer: write error: No space left on device"
  "$build/tools/helpc/helpc" "$arg" </dev/null >/dev/full 2>"$E2E_TMP/err"
  check "helpc $arg >/dev/full: status" "$?" "2"
  check "helpc $arg >/dev/full: the reason" "$(cat "$E2E_TMP/err")" \
    "helpc: write error: No space left on device"
done
"$build/tools/demo/T3" --help </dev/null >/dev/full 2>"$E2E_TMP/err"
check "T3 --help >/dev/full: status" "$?" "2"
check "T3 --help >/dev/full: the reason" "$(cat "$E2E_TMP/err")" \
  "T3: write error: No space left on device"

# The signals that end it with 255, the same in the help, the manual page and the README.
for signal in SIGINT SIGTERM SIGHUP SIGQUIT; do
  detached "$build/installer" --help
  check "--help: 255 for $signal" "$(grep -c "^  255 .*$signal" "$E2E_TMP/out")" 1
  check "installer(1): 255 for $signal" "$(sed -n '/^\.B 255$/{n;p}' "$build/man/installer.1" |
    grep -c "$signal")" 1
  check "README: 255 for $signal" "$(grep -c "^| 255 |.*$signal" "$root/README.md")" 1
done

# A misspelt option is refused before anything starts; a word that is no option starts the
# installation as before: here it is refused for the drive map.
detached "$build/installer" --hel
check "installer --hel: status" "$?" "0"
check "installer --hel: refused" "$(cat "$E2E_TMP/err")" \
  "installer: unknown option --hel (see installer --help)"
check "installer --hel: nothing on standard output" "$(cat "$E2E_TMP/out")" ""
detached "$build/installer" hel
check "installer hel: status" "$?" "0"
check "installer hel: the start-up's message" "$(cat "$E2E_TMP/err")" \
  'installer: DOS_DRIVES: entry "C=/nonexistent" names no existing directory'
check "installer hel: nothing on standard output" "$(cat "$E2E_TMP/out")" ""

# A bad --output-fd is refused at start, before the drive map and the terminal, status 0.
# Descriptor 4 is open only for reading, 63 is closed (whatever the caller left open).
exec 4<"$E2E_TMP/out" 63>&-
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086 # the arguments are split on purpose
  detached "$build/installer" $args
  check "installer $args: status" "$?" "0"
  check "installer $args: refused" "$(cat "$E2E_TMP/err")" "$message"
done <<'CASES'
--output-fd|installer: --output-fd needs a descriptor number (see installer --help)
--output-fd x3|installer: --output-fd: "x3" is not a descriptor number (see installer --help)
--output-fd=2|installer: --output-fd: 2 belongs to the terminal; use a descriptor from 3 on (see installer --help)
--output-fd 63|installer: --output-fd: 63: Bad file descriptor (see installer --help)
--output-fd 4|installer: --output-fd: 4 is not open for writing (see installer --help)
CASES
exec 4<&-

helpc=$build/tools/helpc/helpc
detached "$helpc" --version
check "helpc --version: status" "$?" "0"
check "helpc --version" "$(cat "$E2E_TMP/out")" \
  "helpc $version"$'\n'"The help compiler of the TAVOREN V3.0 installer."
detached "$helpc" --help
check "helpc --help: status" "$?" "0"
if grep -q "^usage: helpc" "$E2E_TMP/out"; then ok "helpc --help on standard output"; else
  fail "helpc --help: $(cat "$E2E_TMP/out")"
fi
# Its usage and its manual page's synopsis give the same forms.
usage_forms() { sed -nE 's/^(usage:)? *(helpc .*)$/\2/p' | sed -E 's/  +.*//' | tr '[:upper:]' '[:lower:]'; }
if command -v man >/dev/null; then
  check "helpc --help and helpc(1) give the same forms" "$(usage_forms <"$E2E_TMP/out")" \
    "$(MANWIDTH=200 man -l "$build/man/helpc.1" 2>/dev/null | sed -n '/^SYNOPSIS/,/^DESCRIPTION/p' |
      usage_forms)"
fi

# helpc's messages about files say why.
cd "$E2E_TMP" || exit 1
mkdir -p adir bdir.HIX
printf 'topic 0 T\n| text\n' >good.txt
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086 # each case's arguments, split at the spaces
  detached "$helpc" $args
  check "helpc $args: status" "$?" "1"
  check "helpc $args: message" "$(cat "$E2E_TMP/err")" "$message"
done <<'CASES'
missing.txt|helpc: cannot read missing.txt: No such file or directory
adir|helpc: cannot read adir: Is a directory
-o nodir/HELP good.txt|helpc: cannot write nodir/HELP.HIX: No such file or directory
-o bdir good.txt|helpc: cannot write bdir.HIX: Is a directory
--dump missing|helpc: cannot read missing.HIX: No such file or directory
CASES
e2e_finish
