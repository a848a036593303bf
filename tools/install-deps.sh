#!/usr/bin/env bash
# Installs, from Debian's packages, what a caller needs and does not have yet:
#   --demo    building the program, its tools and the medium: a C++20 compiler, CMake, Ninja
#             or Make, ncurses' terminfo library, the xxhash library (the medium's checksums)
#   --tests   the test command, tools/check.sh: the above, and what the tests run
#   --bench   the benchmarks under bench/: the above, and what they compare with
# (several may be given; none means --demo). Says in one line what it installs and why; where
# it cannot install (no apt-get, not root and no sudo without a password) it says what to
# install by hand and ends with status 1. Does nothing when everything is there.
set -euo pipefail

usage() {
  echo "usage: tools/install-deps.sh [--demo] [--tests] [--bench]"
}

demo=0 tests=0 bench=0
for arg in "$@"; do
  case $arg in
    --demo) demo=1 ;;
    --tests) tests=1 ;;
    --bench) bench=1 ;;
    -h | --help)
      usage
      exit 0
      ;;
    *)
      usage >&2
      exit 2
      ;;
  esac
done
[ $# -gt 0 ] || demo=1

compiler=""
# A compiler that builds C++20 (the standard library's <span> and concepts).
cxx20() {
  local cxx
  for cxx in "${CXX:-}" c++ g++ clang++; do
    [ -n "$cxx" ] || continue
    command -v "$cxx" >/dev/null || continue
    if printf '#include <span>\n#include <concepts>\nint main() { return std::span<int>().size(); }\n' |
      "$cxx" -std=c++20 -x c++ -o /dev/null - 2>/dev/null; then
      compiler=$cxx
      return 0
    fi
  done
  return 1
}
# has_header NAME: the C++ compiler finds the header.
has_header() {
  [ -n "$compiler" ] || cxx20 || return 1
  printf '#include <%s>\n' "$1" | "$compiler" -x c++ -E -o /dev/null - 2>/dev/null
}
has() { command -v "$1" >/dev/null; }
has_build_tool() { has ninja || has make; }
# Whether clang links a libFuzzer target with ASan and UBSan (the run-times are a package of
# their own on newer Debian releases).
fuzzer_links() {
  has clang++ || return 1
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' |
    clang++ -x c++ -fsanitize=fuzzer,address,undefined -o /dev/null - 2>/dev/null
}
# The terminfo entries beyond the few every system has (for the sweep over all terminals).
has_terminfo_entries() { infocmp putty-sco >/dev/null 2>&1; }

# The fixed font with box-drawing characters that the xterm test asks for.
has_fixed_font() { [ -e /usr/share/fonts/X11/misc/6x13.pcf.gz ]; }

# Each need: its group, the package, the check, why.
needs=(
  "demo|g++|cxx20|a C++20 compiler"
  "demo|cmake|has cmake|the build"
  "demo|ninja-build|has_build_tool|the build"
  "demo|libncurses-dev|has_header term.h|terminfo"
  "demo|libxxhash-dev|has_header xxhash.h|the medium's checksums"
  "tests|libgtest-dev|has_header gtest/gtest.h|the unit tests"
  "tests|tmux|has tmux|end-to-end runs in a terminal"
  "tests|shellcheck|has shellcheck|the scripts' check"
  "tests|clang|has clang++|the sanitizer build and the fuzzers"
  "tests|libclang-rt-dev|fuzzer_links|clang's sanitizer and fuzzer run-times"
  "tests|clang-tidy|has clang-tidy|the code's check"
  "tests|ncurses-term|has_terminfo_entries|the sweep over every terminal"
  "tests|xvfb|has Xvfb|a real xterm"
  "tests|xterm|has xterm|a real xterm"
  "tests|xdotool|has xdotool|a real xterm"
  "tests|x11-utils|has xwininfo|a real xterm"
  "tests|xfonts-base|has_fixed_font|a real xterm's font"
  "tests|imagemagick|has import|a real xterm's screenshot"
  "tests|ansible-core|has ansible-playbook|the Ansible example"
  "tests|xorriso|has xorriso|the medium as an image"
  "tests|xxhash|has xxh128sum|the checksum list's check"
  "tests|openssh-client|has ssh-keygen|the signed medium's signature"
  "tests|strace|has strace|a disk that fails under the real installer"
  "tests|python3|has python3|the pseudo-terminal of the allocation-failure runs"
  "tests|busybox|has busybox|the launcher under busybox sh"
  "tests|zsh|has zsh|the launcher under zsh"
  "tests|stterm|has stterm|a real st (keypad-transmit mode)"
  "tests|sudo|has sudo|the terminal under sudo, which drops tmux's environment"
  "bench|tmux|has tmux|the benchmarks' terminal"
  "bench|eatmydata|has eatmydata|copies without flushes"
  "bench|rsync|has rsync|copies to compare with"
  "bench|pv|has pv|copies to compare with"
)

wanted() {
  case $1 in
    demo) [ $demo -eq 1 ] || [ $tests -eq 1 ] || [ $bench -eq 1 ] ;;
    tests) [ $tests -eq 1 ] ;;
    bench) [ $bench -eq 1 ] ;;
  esac
}

# missing: the packages of the wanted groups whose check fails, with their reasons.
packages=() reasons=()
missing() {
  local need group package check why seen
  packages=() reasons=()
  for need in "${needs[@]}"; do
    IFS='|' read -r group package check why <<<"$need"
    wanted "$group" || continue
    # shellcheck disable=SC2086 # the check is a command and its argument
    $check && continue
    seen=0
    for p in "${packages[@]}"; do [ "$p" != "$package" ] || seen=1; done
    [ $seen -eq 1 ] && continue
    packages+=("$package")
    reasons+=("$package ($why)")
  done
}

missing
[ ${#packages[@]} -gt 0 ] || exit 0

by_hand() {
  echo "install-deps.sh: $1; please install by hand:" >&2
  printf '  %s\n' "${reasons[@]}" >&2
  echo "(Debian's package names; on other systems the packages of the same names or tools)" >&2
  exit 1
}
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  has sudo || by_hand "not root and no sudo"
  # Never a password prompt: where sudo would ask for one, the user may well not be allowed
  # it at all, and this may run without a terminal (check.sh, CI).
  sudo -n true 2>/dev/null ||
    by_hand "sudo is not allowed for this user without a password (where it is with one: sudo $0 $*)"
  sudo=(sudo -n)
fi
has apt-get || by_hand "no apt-get here"

echo "install-deps.sh: installing ${reasons[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq || by_hand "apt-get update failed"
"${sudo[@]}" apt-get install -y -qq "${packages[@]}" || by_hand "apt-get install failed"
missing
[ ${#packages[@]} -eq 0 ] || by_hand "still missing after apt-get"
