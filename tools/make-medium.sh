#!/usr/bin/env bash
# Makes an installation medium in DIR: the launcher install.sh, the installer, the four
# archives of the demo product T3, BESTELL.DOC, the help files and the checksum list. Builds
# what it needs in BUILD_DIR first (default build/, configured here when it is not yet). With
# --iso FILE also an ISO 9660 image of it with Rock Ridge (xorriso), the read-only medium
# users are sent.
#
#   tools/make-medium.sh [--iso FILE] DIR [BUILD_DIR]
#
# Then install from it, from any directory:  DIR/install.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: tools/make-medium.sh [--iso FILE] DIR [BUILD_DIR]   a medium in DIR, built in BUILD_DIR (build/)"
  echo "       --iso FILE  also an ISO 9660 image of it with Rock Ridge in FILE (xorriso)"
}
iso=""
if [ "${1:-}" = --iso ]; then
  [ $# -ge 2 ] || { usage >&2; exit 2; }
  iso=$2
  shift 2
  command -v xorriso >/dev/null || { echo "make-medium.sh: --iso needs xorriso (Debian package xorriso)" >&2; exit 1; }
fi
case ${1:-} in
  -h | --help)
    usage
    exit 0
    ;;
  "" | -*)
    usage >&2
    exit 2
    ;;
esac
[ $# -le 2 ] || { usage >&2; exit 2; }
medium=$1
build=${2:-$root/build}
# Before the build: a directory with other files in it is refused at once.
"$root/tools/demo/make-medium.sh" --check "$medium"
if ! [ -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target tavoren_installer tavoren_T3 tavoren_make_archive tavoren_checksum_list \
  tavoren_helpc
# The demo's archive sizes: 5 MiB, 3 MiB, 4 MiB and 2.5 MiB.
"$root/tools/demo/make-medium.sh" "$build" "$medium" 5242880 3145728 4194304 2621440
echo "The medium is in $medium; install from it with: $medium/install.sh"
if [ -n "$iso" ]; then
  # Rock Ridge keeps the names as they are and the launcher and installer executable; -r
  # makes every file readable and owned by root, as on a pressed disc.
  log=$(mktemp)
  xorriso -as mkisofs -r -V TAVOREN3 -quiet -o "$iso" "$medium" 2>"$log" ||
    { cat "$log" >&2; rm -f "$log"; exit 1; }
  rm -f "$log"
  echo "The image is $iso; mounted (mount -o loop,ro $iso MOUNTPOINT), install with: MOUNTPOINT/install.sh"
fi
