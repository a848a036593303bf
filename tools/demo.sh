#!/usr/bin/env bash
# The demo: builds the installer, makes a demo medium under demo/ and installs from it in this
# terminal through the medium's launcher install.sh, which unpacks the archives afterwards.
# Drives C: and D: are the directories scratch/C and scratch/D, so the drive menu offers both
# and the product ends up in scratch/C/T3 or scratch/D/T3 (both cleared before each run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-demo"
medium="$root/demo"
scratch="$root/scratch"

if ! [ -t 0 ] || ! [ -t 1 ]; then
  echo "demo.sh: run me in a terminal (80 x 25 or larger)" >&2
  exit 2
fi

# Only what the demo itself needs: a compiler, CMake, Ninja or Make, and two libraries.
"$root/tools/install-deps.sh" --demo

# Quiet while it works; the whole output when a step fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
step() {
  local what=$1
  shift
  echo "$what ..."
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "demo.sh: that failed (the output above says why)" >&2
    exit 1
  fi
}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
step "Configuring the build in build-demo/" \
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=OFF
step "Building the installer and making the demo medium in demo/" "$root/tools/make-medium.sh" "$medium" "$build"

mkdir -p "$scratch/C" "$scratch/D"
rm -rf "$scratch/C/T3" "$scratch/D/T3"

set +e
DOS_DRIVES="C=$scratch/C;D=$scratch/D" "$medium/install.sh"
status=$?
set -e
echo
case $status in
  0) meaning="installed and unpacked" ;;
  1) meaning="cancelled or failed" ;;
  2) meaning="an unpacking failed" ;;
  255) meaning="interrupted" ;;
  *) meaning="the installer could not be run or ended otherwise" ;;
esac
echo "install.sh ended with exit status $status ($meaning)."
for drive in C D; do
  if [ -d "$scratch/$drive/T3" ]; then
    echo "Drive $drive: is scratch/$drive; $drive:\\T3 holds:"
    ls -l "$scratch/$drive/T3"
  fi
done
if [ $status -eq 0 ]; then
  echo "Start the product with the command above; Esc ends it."
fi
