#!/usr/bin/env bash
# Installs what building, the demo and the tests need, where it is missing (Debian packages:
# a C++20 compiler, CMake, Ninja, GoogleTest, ncurses for terminfo, tmux, and eatmydata for
# bench/copy). Does nothing when everything is there.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
command -v tmux >/dev/null || need+=(tmux)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/term.h ] || need+=(libncurses-dev)
command -v eatmydata >/dev/null || need+=(eatmydata)
[ ${#need[@]} -eq 0 ] && exit 0
echo "Installing ${need[*]} ..."
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${need[@]}"
