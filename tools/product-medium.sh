#!/usr/bin/env bash
# Makes an installation medium for a vendor's product from its description PRODUKT.TXT and the
# files it names, found beside it: the installer (stripped of its debugging information), the
# launcher install.sh, the description, the files of its file rows, the help files where it
# names a help source (compiled with helpc), and the checksum list of them all, named by the
# installer's rule (the first source's base name with .SUM), as xxh128sum writes it. The
# vendor makes its archives with tar; this tool packs nothing. The medium's installer tries the
# description before the tool ends, so a mistake in it is found here, with its line, and not
# by a user.
#
#   product-medium.sh --installer FILE --launcher FILE [--helpc FILE] [--sign KEY] PRODUKT.TXT DIR
#
# With --sign KEY the medium is signed as well (sign-medium.sh, beside this tool).
# A directory that holds anything but this medium's files is left alone.
set -euo pipefail
usage() {
  echo "usage: product-medium.sh --installer FILE --launcher FILE [--helpc FILE] [--sign KEY] PRODUKT.TXT DIR"
}
die() {
  echo "product-medium.sh: $*" >&2
  exit 1
}
here=$(cd "$(dirname "$0")" && pwd)
installer='' launcher='' helpc='' sign=''
while [ $# -gt 0 ]; do
  case $1 in
    --installer | --launcher | --helpc | --sign)
      [ $# -ge 2 ] || { usage >&2; exit 2; }
      declare "${1#--}=$2"
      shift 2
      ;;
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ $# -ne 2 ] || [ -z "$installer" ] || [ -z "$launcher" ]; then
  usage >&2
  exit 2
fi
description=$1
medium=$2
[ -f "$description" ] || die "$description: no such file"
[ -x "$installer" ] || die "$installer: not an executable installer"
[ -f "$launcher" ] || die "$launcher: no such file"
command -v xxh128sum >/dev/null || die "xxh128sum is missing (Debian package xxhash)"
if [ -n "$sign" ]; then
  [ -r "$sign" ] || die "--sign $sign: no readable key"
  case $sign in /*) ;; *) sign=$PWD/$sign ;; esac
fi
vendor=$(cd "$(dirname "$description")" && pwd)

# The description read as data, as the installer reads it: "key = value", '#' to the line's
# end a comment, a byte order mark and CRs no part of it.
sources=() help=''
number=0
while IFS= read -r line || [ -n "$line" ]; do
  number=$((number + 1))
  [ $number -eq 1 ] && line=${line#$'\xEF\xBB\xBF'}
  line=${line%%#*}
  line=${line//$'\r'/}
  case $line in *=*) ;; *) continue ;; esac
  key=${line%%=*} value=${line#*=}
  key=$(printf '%s' "$key" | tr -d ' \t' | tr '[:upper:]' '[:lower:]')
  read -r first _ <<<"$value" || true
  case $key in
    file) sources+=("$first") ;;
    help) help=$first ;;
  esac
done <"$description"
[ ${#sources[@]} -gt 0 ] || die "$description names no file (file = SOURCE DESTINATION \"DISKETTE\" FRACTION)"
upper() { printf '%s' "$1" | tr '[:lower:]' '[:upper:]'; }
base=$(upper "${sources[0]}")
list=${base%%.*}.SUM

# A file beside the description by DOS rules: the name as given, else one that differs in case.
beside() {
  local name=$1 entry
  if [ -f "$vendor/$name" ]; then printf '%s' "$vendor/$name"; return 0; fi
  for entry in "$vendor"/*; do
    if [ -f "$entry" ] && [ "$(upper "${entry##*/}")" = "$(upper "$name")" ]; then
      printf '%s' "$entry"
      return 0
    fi
  done
  return 1
}
names=(installer install.sh PRODUKT.TXT)
for source in "${sources[@]}"; do names+=("$(upper "$source")"); done
if [ -n "$help" ]; then
  if [ -z "$helpc" ] || ! [ -x "$helpc" ]; then
    die "the description names the help source $help: --helpc FILE needed"
  fi
  names+=(HELP.HIX HELP.HLP)
fi

# The directory is new, or holds this medium's files (and a signature's) and nothing else.
if [ -e "$medium" ]; then
  [ -d "$medium" ] || die "$medium is not a directory"
  for entry in "$medium"/* "$medium"/.[!.]*; do
    [ -e "$entry" ] || continue
    name=${entry##*/}
    printf '%s\n' "${names[@]}" "$list" SHA256SUMS SHA256SUMS.sig | grep -qxF -- "$name" ||
      die "$medium holds $name, which is not this medium's file; use an empty or new directory"
  done
  for name in "${names[@]}" "$list" SHA256SUMS SHA256SUMS.sig; do rm -f -- "${medium:?}/$name"; done
fi
mkdir -p -- "$medium"
medium=$(cd -- "$medium" && pwd)
for source in "${sources[@]}"; do
  found=$(beside "$source") || die "$source, named in $description, is not beside it in $vendor"
  cp -- "$found" "$medium/$(upper "$source")"
done
cp -- "$description" "$medium/PRODUKT.TXT"
# The installer as users get it: without the debugging information of the build.
if command -v strip >/dev/null; then
  strip -o "$medium/installer" "$installer"
else
  cp -- "$installer" "$medium/installer"
fi
cp -- "$launcher" "$medium/install.sh"
chmod 755 "$medium/installer" "$medium/install.sh"
if [ -n "$help" ]; then
  found=$(beside "$help") || die "the help source $help is not beside $description"
  "$helpc" -o "$medium/HELP" "$found"
fi

# The installer's own reading of the description: refused there, refused here. (A hard disk
# without room and no person: a sound description ends at the drive scan.)
trial=$(mktemp -d)
trap 'rm -rf "$trial"' EXIT
: >"$trial/answers"
mkdir "$trial/c"
refusal=$(DOS_DRIVES="A=$medium;C=$trial/c" DOS_FREE=C=0 "$medium/installer" \
  --answers "$trial/answers" --no-screen 2>&1 >/dev/null </dev/null | grep -F "PRODUKT.TXT" || true)
if [ -n "$refusal" ]; then
  for name in "${names[@]}"; do rm -f -- "${medium:?}/$name"; done
  refusal=${refusal#installer: }
  die "the installer refuses the description: ${refusal//"$medium/PRODUKT.TXT"/"$description"}"
fi

# Last, over everything else: a line per file, as xxh128sum writes them.
(cd "$medium" && xxh128sum -- "${names[@]:3}" PRODUKT.TXT installer install.sh >"$list")
[ -z "$sign" ] || "$here/sign-medium.sh" "$sign" "$medium"
echo "The medium of $(sed -n 's/^[[:space:]]*product[[:space:]]*=[[:space:]]*//p' "$description" | head -1 | tr -d '\r') is in $medium"
