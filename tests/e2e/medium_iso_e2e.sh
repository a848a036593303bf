#!/usr/bin/env bash
# The medium as an image: tools/make-medium.sh --iso makes an ISO 9660 image with Rock Ridge
# whose files are the medium's, names and executable bits kept; loop-mounted read-only it
# installs through install.sh. Where the kernel refuses the mount (no loop devices, no
# iso9660, no privilege), that part is skipped, saying so.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux xorriso tar
root=$(cd "$(dirname "$0")/../.." && pwd)

medium="$E2E_TMP/medium"
iso="$E2E_TMP/t3.iso"
if "$root/tools/make-medium.sh" --iso "$iso" "$medium" "$build" >"$E2E_TMP/log" 2>&1; then
  ok "make-medium.sh --iso made a medium and an image"
else
  fail "make-medium.sh --iso failed:"
  sed 's/^/    |/' "$E2E_TMP/log"
fi

# The image's files, read back by xorriso itself: the medium's, byte for byte ("stdio:", since
# xorriso refuses a path under /dev, where the scratch files may be, as a drive).
extracted="$E2E_TMP/extracted"
xorriso -osirrox on -indev "stdio:$iso" -extract / "$extracted" >/dev/null 2>&1 ||
  fail "the image cannot be read back"
# The image's directories come out read-only: writable again, or a plain user's cleanup
# could not remove them.
chmod -R u+w "$extracted" 2>/dev/null
for file in "$medium"/*; do
  name=${file##*/}
  if cmp -s "$file" "$extracted/$name"; then ok "the image holds $name"; else
    fail "the image lacks $name or it differs"
  fi
done
for name in install.sh installer; do
  if [ -x "$extracted/$name" ]; then ok "$name is executable on the image"; else
    fail "$name is not executable on the image"
  fi
done

mnt="$E2E_TMP/mnt"
mkdir -p "$mnt"
if [ "$(id -u)" -ne 0 ]; then
  [ "$E2E_FAILS" -eq 0 ] || { e2e_finish; exit; }
  e2e_skip_refused "the installation from the mounted image needs root (a loop mount)"
fi
if ! mount -o loop,ro "$iso" "$mnt" 2>"$E2E_TMP/mount"; then
  [ "$E2E_FAILS" -eq 0 ] || { e2e_finish; exit; }
  e2e_skip_refused "the installation from the mounted image: the kernel refused the loop" \
    "mount ($(head -1 "$E2E_TMP/mount"))"
fi
trap 'umount "$mnt" 2>/dev/null; e2e_cleanup' EXIT

# From the read-only image, started from another directory, onto C:.
rm -rf "$DISK_C"
mkdir -p "$DISK_C"
e2e_start LANG=C.UTF-8 TERM=screen "DOS_DRIVES=C=$DISK_C" "DOS_FREE=C=50000000" "$mnt/install.sh"
expect_screen "the confirmation, from the image" "nach: C:\\T3"
tm send-keys -t 0 i
expect_screen "the completion window" "Festplatte im Verzeichnis C:\\T3 installiert." 30
tm send-keys -t 0 Enter
check "launcher status from the read-only image" "$(exit_status)" "0"
if [ -x "$DISK_C/T3/T3" ]; then ok "T3 is unpacked"; else fail "T3 is missing"; fi
e2e_finish
