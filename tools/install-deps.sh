#!/usr/bin/env bash
# Installs what building, the demo and the tests need, where it is missing (Debian packages:
# a C++20 compiler, clang with its sanitizer and libFuzzer run-times for the test command's
# second build and the fuzzers, CMake, Ninja, GoogleTest, ncurses for terminfo, tmux, and
# eatmydata for bench/copy). Does nothing when everything is there.
set -euo pipefail

# Whether clang links a libFuzzer target with ASan and UBSan (the run-times are a package of
# their own on newer Debian releases).
fuzzer_links() {
  command -v clang++ >/dev/null || return 1
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' |
    clang++ -x c++ -fsanitize=fuzzer,address,undefined -o /dev/null - 2>/dev/null
}

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
command -v clang++ >/dev/null || need+=(clang)
command -v tmux >/dev/null || need+=(tmux)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/term.h ] || need+=(libncurses-dev)
command -v eatmydata >/dev/null || need+=(eatmydata)
fuzzer=1
fuzzer_links || fuzzer=0
[ ${#need[@]} -eq 0 ] && [ $fuzzer -eq 1 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing ${need[*]} ..."
  "${sudo[@]}" apt-get install -y -qq "${need[@]}"
fi
if ! fuzzer_links; then
  echo "Installing clang's run-times (libclang-rt-dev) ..."
  "${sudo[@]}" apt-get install -y -qq libclang-rt-dev
  fuzzer_links || { echo "install-deps: clang cannot link a fuzzer with ASan and UBSan" >&2; exit 1; }
fi
