#!/usr/bin/env bash
# Makes an installation medium: the built installer, the four archives TAVOREN3.001 to .004
# (generated, the same bytes every time), the order form BESTELL.DOC, and the help files when
# the help compiler has been built.
#
#   make-medium.sh BUILD_DIR MEDIUM_DIR SIZE1 SIZE2 SIZE3 SIZE4   (sizes in bytes)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:?build directory}
medium=${2:?medium directory}
shift 2
[ $# -eq 4 ] || { echo "make-medium.sh: four archive sizes expected" >&2; exit 2; }

rm -rf "$medium"
mkdir -p "$medium"
cp "$build/installer" "$medium/installer"
part=1
for size in "$@"; do
  "$build/tools/demo/make_archive" "$medium/TAVOREN3.00$part" "$size" "$part"
  part=$((part + 1))
done
# The order form as DOS kept it: code page 437, lines ending in CR LF.
if command -v iconv >/dev/null; then
  iconv -f UTF-8 -t CP437 "$here/BESTELL.txt" | sed 's/$/\r/' >"$medium/BESTELL.DOC"
else
  sed 's/$/\r/' "$here/BESTELL.txt" >"$medium/BESTELL.DOC"
fi
# Help for F1 (HELP.HIX and HELP.HLP), when the help compiler has been built. The viewer looks
# for them in the current directory, which is the medium's while the drive is chosen.
helpc="$build/tools/helpc/helpc"
if [ -x "$helpc" ] && [ -f "$root/tools/helpc/demo_help.txt" ]; then
  "$helpc" -o "$medium/HELP" "$root/tools/helpc/demo_help.txt"
fi
