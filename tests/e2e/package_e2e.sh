#!/usr/bin/env bash
# The library as a package: cmake --install puts the library's headers, its static libraries
# and the CMake package tavoren_textui in place (beside helpc and its manual page), with
# nothing of the installer or the tests; examples/hello, a project of its own, finds the
# package there, builds, and draws its window in a real terminal until Esc ends it (status 0).
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
e2e_require tmux cmake
root=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$E2E_TMP/prefix

if cmake --install "$build" --prefix "$prefix" >"$E2E_TMP/install.log" 2>&1; then
  ok "cmake --install into a prefix of its own"
else
  fail "cmake --install failed:"
  sed 's/^/    |/' "$E2E_TMP/install.log" | tail -10
fi
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
for file in include/textui/windows.h include/devices/console.h \
  include/devices/terminal/terminal_backend.h lib/libtavoren_textui.a lib/libtavoren_devices.a \
  lib/libtavoren_devices_terminal.a lib/cmake/tavoren_textui/tavoren_textuiConfig.cmake \
  lib/cmake/tavoren_textui/tavoren_textuiConfigVersion.cmake bin/helpc share/man/man1/helpc.1; do
  if grep -qxF "$file" <<<"$installed"; then ok "installed: $file"; else fail "not installed: $file"; fi
done
# Not the program's steps, the tests' console or machine, the terminal's inner parts, or a
# manual page of a program that is not installed. (The programs a vendor's medium needs, the
# installer among them, are in libexec/tavoren-installer: medium_e2e.)
check "nothing of the installer, the tests or the terminal's inner parts" \
  "$(grep -v '^libexec/tavoren-installer/' <<<"$installed" |
    grep -E 'installer|headless|machine\.h|^include/devices/terminal/[^t]|test')" ""
check "the headers include only installed headers" \
  "$(cd "$prefix/include" && grep -ho '#include "[^"]*"' -r . | sed 's/#include "\(.*\)"/\1/' |
    sort -u | while read -r h; do [ -f "$h" ] || echo "$h"; done)" ""

hello=$E2E_TMP/hello
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
generator=(-G Ninja)
command -v ninja >/dev/null || generator=(-G "Unix Makefiles")
if cmake -S "$root/examples/hello" -B "$hello" "${generator[@]}" "-DCMAKE_PREFIX_PATH=$prefix" \
  ${compiler:+"-DCMAKE_CXX_COMPILER=$compiler"} >"$E2E_TMP/hello.log" 2>&1 &&
  cmake --build "$hello" >>"$E2E_TMP/hello.log" 2>&1; then
  ok "examples/hello builds against the installed package"
else
  fail "examples/hello does not build:"
  grep -m8 -E 'error|Error|FAILED|Could not' "$E2E_TMP/hello.log" | sed 's/^/    |/'
  e2e_finish
  exit
fi

e2e_start LANG=C.UTF-8 TERM=screen "$hello/hello"
expect_screen "hello: its window" "Grüße aus der Bibliothek!"
check "hello: the window's top row" "$(screen_row 8)" \
  "░░░░░░░░░░░░░░░░░░░╔════════════════ Hallo ════════════════╗░░░░░░░░░░░░░░░░░░░░"
tm send-keys -t 0 Escape
check "hello: Esc ends it with status 0" "$(exit_status)" "0"
e2e_finish
