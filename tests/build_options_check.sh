#!/usr/bin/env bash
# How the tree configures for those who build without the tests or inside a build of their
# own: without GoogleTest the program, helpc and the medium are there, the tests are not, and
# one message says how to get them; -DBUILD_TESTS=OFF says nothing; as a subdirectory of
# another project that has targets named "installer" and "devices" of its own, the tree
# configures beside them, builds only what that project links and installs nothing.
#   tests/build_options_check.sh SOURCE_DIR
set -u
root=$(cd "${1:?source directory}" && pwd)
# In memory where it can be: the builds here test the build's rules, not the disk.
tmp=$(mktemp -d -p /dev/shm 2>/dev/null) || tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
generator=(-G Ninja)
command -v ninja >/dev/null || generator=(-G "Unix Makefiles")

# configure NAME CMAKE-OPTIONS...: configures into $tmp/NAME, the output in $tmp/NAME.out.
configure() {
  local name=$1
  shift
  if ! cmake "${generator[@]}" -B "$tmp/$name" "$@" >"$tmp/$name.out" 2>&1; then
    echo "FAIL $name: configuring failed:"
    sed 's/^/    |/' "$tmp/$name.out" | tail -20
    fail=1
    return 1
  fi
}
# has_target NAME TARGET: the build knows the target.
has_target() {
  if [ "${generator[1]}" = Ninja ]; then
    ninja -C "$tmp/$1" -t targets all 2>/dev/null | grep -q "^$2: "
  else
    make -C "$tmp/$1" help 2>/dev/null | grep -qx "\.\.\. $2"
  fi
}
expect_targets() {  # name, targets that must be there...
  local name=$1 target
  shift
  for target in "$@"; do
    if has_target "$name" "$target"; then echo "ok   $name: $target"; else
      echo "FAIL $name: no target $target"
      fail=1
    fi
  done
}
expect_no_target() {  # name, target
  if has_target "$1" "$2"; then echo "FAIL $1: has $2"; fail=1; else echo "ok   $1: no $2"; fi
}

message="GoogleTest not found: the tests are left out"
if configure no-gtest -S "$root" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON; then
  expect_targets no-gtest tavoren_installer tavoren_helpc tavoren_medium
  expect_no_target no-gtest unit_tests
  if grep -qF "$message" "$tmp/no-gtest.out" && grep -qF "install-deps.sh --tests" "$tmp/no-gtest.out"; then
    echo "ok   no-gtest: the message says how to get the tests"
  else
    echo "FAIL no-gtest: no message on the tests:"
    sed 's/^/    |/' "$tmp/no-gtest.out"
    fail=1
  fi
fi
if configure tests-off -S "$root" -DBUILD_TESTS=OFF; then
  expect_targets tests-off tavoren_installer tavoren_helpc tavoren_medium
  expect_no_target tests-off unit_tests
  if grep -qF "$message" "$tmp/tests-off.out"; then
    echo "FAIL tests-off: the message on GoogleTest is shown although the tests were left out"
    fail=1
  fi
fi

# A project of its own with this tree as a subdirectory (GoogleTest may well be there).
mkdir "$tmp/outer"
cat >"$tmp/outer/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.20)
project(outer LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
add_subdirectory("$root" tavoren)
add_library(devices STATIC devices.cpp)
add_executable(installer installer.cpp)
target_link_libraries(installer PRIVATE devices tavoren::textui tavoren::devices_terminal)
install(TARGETS installer)
END
echo 'int Answer() { return 0; }' >"$tmp/outer/devices.cpp"
cat >"$tmp/outer/installer.cpp" <<'END'
#include "devices/terminal/terminal_backend.h"
#include "textui/screen.h"
int Answer();
int main(int argc, char**) {
  // Linked, not run: the library's start and the terminal's.
  if (argc > 5) textui::InitTextUI();
  return Answer() + (&devices::StartTerminal == nullptr);
}
END
if configure outer -S "$tmp/outer"; then
  expect_targets outer installer devices tavoren_textui tavoren_devices_terminal
  expect_no_target outer unit_tests
  if cmake --build "$tmp/outer" -j 4 >"$tmp/outer.build" 2>&1; then
    echo "ok   outer: builds"
    built=$(cd "$tmp/outer" && find . -type f \( -name '*.a' -o -perm -u+x \) ! -path '*/CMakeFiles/*' |
      sed 's|^\./||' | sort | tr '\n' ' ')
    if [ "$built" = "installer libdevices.a tavoren/libtavoren_devices.a tavoren/libtavoren_devices_terminal.a tavoren/libtavoren_textui.a " ]; then
      echo "ok   outer: only its own program and what it links are built"
    else
      echo "FAIL outer: built $built"
      fail=1
    fi
    if cmake --install "$tmp/outer" --prefix "$tmp/outer-prefix" >"$tmp/outer.install" 2>&1; then
      installed=$(cd "$tmp/outer-prefix" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
      if [ "$installed" = "bin/installer " ]; then
        echo "ok   outer: installs only its own files"
      else
        echo "FAIL outer: installs $installed"
        fail=1
      fi
    else
      echo "FAIL outer: the install failed:"
      sed 's/^/    |/' "$tmp/outer.install" | tail -10
      fail=1
    fi
  else
    echo "FAIL outer: the build failed:"
    grep -m5 -E 'error|FAILED' "$tmp/outer.build" | sed 's/^/    |/'
    fail=1
  fi
fi
exit $fail
