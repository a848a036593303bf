#!/usr/bin/env bash
# Makes an installation medium in DIR: the launcher install.sh, the installer, the four
# archives of the demo product T3, BESTELL.DOC, the help files and the checksum list. Builds
# what it needs in BUILD_DIR first (default build/, configured here when it is not yet). With
# --product PRODUKT.TXT the medium of a vendor's product instead (tools/product-medium.sh: the
# description and the files it names, found beside it). With --sign KEY it is signed as well
# (tools/sign-medium.sh: SHA256SUMS and SHA256SUMS.sig). With --iso FILE also an ISO 9660
# image of it with Rock Ridge (xorriso), the read-only medium users are sent.
#
#   tools/make-medium.sh [--product PRODUKT.TXT] [--sign KEY] [--iso FILE] DIR [BUILD_DIR]
#
# Then install from it, from any directory:  DIR/install.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: tools/make-medium.sh [--product PRODUKT.TXT] [--sign KEY] [--iso FILE] DIR [BUILD_DIR]"
  echo "       a medium in DIR, built in BUILD_DIR (build/)"
  echo "       --product PRODUKT.TXT  the medium of the product it describes, from the files"
  echo "                              beside it, instead of the demo product's"
  echo "       --sign KEY   also SHA256SUMS of every file and its signature SHA256SUMS.sig"
  echo "                    with the OpenSSH private key KEY (ssh-keygen -Y sign -n file)"
  echo "       --iso FILE   also an ISO 9660 image of it with Rock Ridge in FILE (xorriso)"
}
iso='' product='' sign=''
while [ $# -gt 0 ]; do
  case $1 in
    --iso | --product | --sign)
      [ $# -ge 2 ] || { usage >&2; exit 2; }
      case $1 in
        --iso) iso=$2 ;;
        --product) product=$2 ;;
        --sign) sign=$2 ;;
      esac
      shift 2
      ;;
    -h | --help)
      usage
      exit 0
      ;;
    "" | -*)
      usage >&2
      exit 2
      ;;
    *) break ;;
  esac
done
if [ $# -lt 1 ] || [ $# -gt 2 ]; then usage >&2; exit 2; fi
if [ -n "$iso" ]; then
  command -v xorriso >/dev/null || { echo "make-medium.sh: --iso needs xorriso (Debian package xorriso)" >&2; exit 1; }
fi
if [ -n "$sign" ]; then
  [ -r "$sign" ] || { echo "make-medium.sh: --sign $sign: no readable key" >&2; exit 1; }
  command -v ssh-keygen >/dev/null || { echo "make-medium.sh: --sign needs ssh-keygen (Debian package openssh-client)" >&2; exit 1; }
fi
if [ -n "$product" ] && ! [ -f "$product" ]; then
  echo "make-medium.sh: --product $product: no such file" >&2
  exit 1
fi
medium=$1
build=${2:-$root/build}
# Before the build: a directory with other files in it is refused at once.
[ -n "$product" ] || "$root/tools/demo/make-medium.sh" --check "$medium"
if ! [ -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
if [ -n "$product" ]; then
  cmake --build "$build" --target tavoren_installer tavoren_helpc
  "$root/tools/product-medium.sh" --installer "$build/installer" \
    --launcher "$root/tools/demo/install.sh" --helpc "$build/tools/helpc/helpc" "$product" "$medium"
else
  cmake --build "$build" --target tavoren_installer tavoren_T3 tavoren_make_archive \
    tavoren_checksum_list tavoren_helpc
  # The demo's archive sizes: 5 MiB, 3 MiB, 4 MiB and 2.5 MiB.
  "$root/tools/demo/make-medium.sh" "$build" "$medium" 5242880 3145728 4194304 2621440
fi
[ -z "$sign" ] || "$root/tools/sign-medium.sh" "$sign" "$medium"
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
