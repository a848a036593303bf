#!/usr/bin/env bash
# Makes an installation medium from a build: the launcher install.sh, the installer, the four
# archives TAVOREN3.001 to .004, the order form BESTELL.DOC, the help files HELP.HIX and
# HELP.HLP, and the checksum list TAVOREN3.SUM of them all (xxh128sum -c TAVOREN3.SUM checks
# the medium by hand; the installer checks each archive as it copies it). The archives are ustar archives of the demo product: the first holds the program
# T3, and each one a data file that brings it to its size (the same bytes every time).
#
#   make-medium.sh [--plain] BUILD_DIR MEDIUM_DIR SIZE1 SIZE2 SIZE3 SIZE4
#   make-medium.sh --check MEDIUM_DIR   only the check below, before anything is built
#
# Sizes in bytes, multiples of 512; the first archive has room for T3. With --plain the four
# files are sample bytes of any size instead of archives, for the tests of the copy alone.
#
# A directory that holds anything but a medium's files is left alone.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
files=(install.sh installer TAVOREN3.001 TAVOREN3.002 TAVOREN3.003 TAVOREN3.004 BESTELL.DOC
  HELP.HIX HELP.HLP TAVOREN3.SUM SHA256SUMS SHA256SUMS.sig)

# check_directory DIR: DIR is new, or holds a medium's files and nothing else.
check_directory() {
  [ -e "$1" ] || return 0
  [ -d "$1" ] || { echo "make-medium.sh: $1 is not a directory" >&2; exit 1; }
  for entry in "$1"/* "$1"/.[!.]*; do
    [ -e "$entry" ] || continue
    name=${entry##*/}
    if ! printf '%s\n' "${files[@]}" | grep -qxF -- "$name"; then
      echo "make-medium.sh: $1 holds $name, which is not a medium's file; use an empty" \
        "or new directory" >&2
      exit 1
    fi
  done
}
if [ "${1:-}" = --check ]; then
  check_directory "${2:?medium directory}"
  exit 0
fi

plain=()
if [ "${1:-}" = --plain ]; then
  plain=(--plain)
  shift
fi
build=$(cd "${1:?build directory}" && pwd)
medium=${2:?medium directory}
shift 2
[ $# -eq 4 ] || { echo "make-medium.sh: four archive sizes expected" >&2; exit 2; }
for tool in installer tools/demo/T3 tools/demo/make_archive tools/demo/checksum_list \
  tools/helpc/helpc; do
  [ -x "$build/$tool" ] || { echo "make-medium.sh: $build/$tool is not built" >&2; exit 1; }
done

check_directory "$medium"
if [ -e "$medium" ]; then
  for name in "${files[@]}"; do rm -rf "${medium:?}/$name"; done
fi
mkdir -p "$medium"
# The installer and the product as users get them: without the debugging information of the
# build.
stripped() {  # FROM TO
  if command -v strip >/dev/null; then strip -o "$2" "$1"; else cp "$1" "$2"; fi
}
stripped "$build/installer" "$medium/installer"
cp "$here/install.sh" "$medium/install.sh"
chmod 755 "$medium/installer" "$medium/install.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stripped "$build/tools/demo/T3" "$work/T3"
part=1
for size in "$@"; do
  members=()
  [ $part -eq 1 ] && [ ${#plain[@]} -eq 0 ] && members=("T3=$work/T3")
  "$build/tools/demo/make_archive" "${plain[@]}" "$medium/TAVOREN3.00$part" "$size" "$part" \
    "${members[@]}"
  part=$((part + 1))
done
# The order form as DOS kept it: code page 437, lines ending in CR LF.
if command -v iconv >/dev/null; then
  iconv -f UTF-8 -t CP437 "$here/BESTELL.txt" | sed 's/$/\r/' >"$medium/BESTELL.DOC"
else
  sed 's/$/\r/' "$here/BESTELL.txt" >"$medium/BESTELL.DOC"
fi
# Help for F1. The viewer looks for it in the current directory, which is the medium's while
# the drive is chosen and confirmed.
"$build/tools/helpc/helpc" -o "$medium/HELP" "$root/tools/helpc/demo_help.txt"
# Last, over everything else: a line per file, as xxh128sum writes them.
(cd "$medium" && "$build/tools/demo/checksum_list" TAVOREN3.001 TAVOREN3.002 TAVOREN3.003 \
  TAVOREN3.004 BESTELL.DOC installer install.sh HELP.HIX HELP.HLP >TAVOREN3.SUM)
