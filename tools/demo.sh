#!/usr/bin/env bash
# The demo: builds the installer, makes a demo medium under demo/ and runs the installer from
# it in this terminal. Drive C: is the project's scratch directory scratch/, so the
# installation ends up in scratch/T3 (cleared before each run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-demo"
medium="$root/demo"
target="$root/scratch"

if ! [ -t 0 ] || ! [ -t 1 ]; then
  echo "demo.sh: run me in a terminal (80 x 25 or larger)" >&2
  exit 2
fi

"$root/tools/install-deps.sh"
echo "Building the installer ..."
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=OFF >/dev/null
targets="installer make_archive"
[ -f "$root/tools/helpc/CMakeLists.txt" ] && targets="$targets helpc"
ninja -C "$build" $targets >/dev/null

echo "Making the demo medium in demo/ ..."
"$root/tools/demo/make-medium.sh" "$build" "$medium" 5242880 3145728 4194304 2621440
mkdir -p "$target"
rm -rf "$target/T3"

set +e
(cd "$medium" && DOS_DRIVES="C=$target" ./installer)
status=$?
set -e
echo
echo "The installer ended with exit status $status (1: installed, 0: cancelled or failed)."
if [ -d "$target/T3" ]; then
  echo "Drive C: is $target; C:\\T3 holds:"
  ls -l "$target/T3"
fi
