#!/usr/bin/env bash
# The layers hold in the built code: the device layer knows neither the library nor the
# installer, the DOS services and the library know no terminal, the library knows no
# installer, and the program carries no headless console but its own two backends.
#   tests/layers_check.sh BUILD_DIR
set -u
build=$1
fail=0
check() {
  local what=$1 file=$2 pattern=$3 found
  found=$(nm -C "$file" 2>/dev/null | grep -E "$pattern" | head -5)
  if [ -n "$found" ]; then
    echo "FAIL: $what"
    echo "$found"
    fail=1
  fi
}
for lib in devices devices_terminal devices_headless textui; do
  [ -f "$build/libtavoren_$lib.a" ] || { echo "FAIL: no $build/libtavoren_$lib.a"; exit 1; }
done
for lib in devices devices_terminal devices_headless; do
  check "libtavoren_$lib.a refers to the library or the installer" "$build/libtavoren_$lib.a" \
    'textui::|installer::'
done
for lib in devices textui; do
  check "libtavoren_$lib.a refers to the terminal layer" "$build/libtavoren_$lib.a" \
    'devices::terminal::|StartTerminal|setupterm|tigetstr|tcsetattr'
  check "libtavoren_$lib.a refers to the headless console" "$build/libtavoren_$lib.a" '[Hh]eadless'
done
check "libtavoren_textui.a refers to the installer" "$build/libtavoren_textui.a" 'installer::'
[ -x "$build/installer" ] || { echo "FAIL: no $build/installer"; exit 1; }
check "the installer carries the headless console" "$build/installer" '[Hh]eadless'
nm -C "$build/installer" | grep -q 'devices::StartTerminal' ||
  { echo "FAIL: the installer has no terminal backend"; fail=1; }
nm -C "$build/installer" | grep -q 'devices::StartNoScreen' ||
  { echo "FAIL: the installer has no backend for runs without a screen"; fail=1; }
[ $fail -eq 0 ] && echo "layers: ok"
exit $fail
