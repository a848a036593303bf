#!/usr/bin/env bash
# The medium's launcher on file systems of their own (tmpfs, which needs root to mount): a
# medium mounted noexec, named as such with the fix; a target too small to unpack into,
# refused before anything is written, the archives kept, status 2, and said in the log; and
# a target just large enough, which the room check lets through. Where the kernel refuses the
# mount (a plain user), the test is skipped, saying so.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tar findmnt

mnt="$E2E_TMP/mnt"
mkdir -p "$mnt/medium" "$mnt/small" "$mnt/large"
if ! mount -t tmpfs -o size=16m,noexec tmpfs "$mnt/medium" 2>"$E2E_TMP/mount"; then
  e2e_skip_refused "tmpfs cannot be mounted here ($(head -1 "$E2E_TMP/mount"))"
fi
trap 'umount "$mnt/medium" "$mnt/small" "$mnt/large" 2>/dev/null; e2e_cleanup' EXIT
make_medium --archives "$build" 1048576 65536 65536 65536 >/dev/null || exit 1
cp -a "$MEDIUM/." "$mnt/medium/"
answers="$E2E_TMP/answers.txt"
printf 'drive = C\n' >"$answers"
out="$E2E_TMP/out"
err="$E2E_TMP/err"

# noexec: the execute bits are there, the mount forbids them (the launcher itself runs with
# sh).
env LC_ALL=C.UTF-8 "DOS_DRIVES=C=$DISK_C" sh "$mnt/medium/install.sh" --answers "$answers" \
  </dev/null >"$out" 2>"$err"
check "noexec: status" "$?" "3"
check "noexec: names the mount and the fix" "$(cat "$err")" \
  "install.sh: ./installer kann nicht ausgeführt werden: Das Medium ist mit noexec
  eingehängt (die Einhängeoption user schließt noexec ein). Abhilfe: mit exec
  einhängen oder das Medium in ein Verzeichnis kopieren."

# Too small: the installer's copy fits (its free space reported), the unpacked product beside
# the archives does not.
mount -t tmpfs -o size=2m tmpfs "$mnt/small" || { fail "the small tmpfs"; e2e_finish; exit; }
env LC_ALL=C.UTF-8 "DOS_DRIVES=C=$mnt/small" "DOS_FREE=C=50000000" "$MEDIUM/install.sh" \
  --answers "$answers" --log "$E2E_TMP/small.log" </dev/null >"$out" 2>"$err"
check "too small: status" "$?" "2"
if grep -q "^install.sh: Im Zielverzeichnis ist nicht genug Platz zum Entpacken: Die Archive" "$err"; then
  ok "too small: says so"
else fail "too small: says [$(cat "$err")]"; fi
check "too small: nothing unpacked, the archives kept" "$(cd "$mnt/small/T3" && echo *)" \
  "BESTELL.DOC FILE1.EXE FILE2.EXE FILE3.EXE FILE4.EXE"
check "too small: the log's last lines" \
  "$(tail -3 "$E2E_TMP/small.log" | sed -E 's/^[^ ]+ pid=[0-9]+ //; s/free=[0-9]+/free=F/g')" \
  "install.sh unpack room host=\"$mnt/small/T3\" needed=1245184 free=F fits=no
install.sh kept FILE1.EXE FILE2.EXE FILE3.EXE FILE4.EXE host=\"$mnt/small/T3\"
install.sh status=2 installed, not unpacked reason=no-room host=\"$mnt/small/T3\" needed=1245184 free=F"

# Large enough, with little to spare: unpacked.
mount -t tmpfs -o size=3m tmpfs "$mnt/large" || { fail "the large tmpfs"; e2e_finish; exit; }
env LC_ALL=C.UTF-8 "DOS_DRIVES=C=$mnt/large" "DOS_FREE=C=50000000" "$MEDIUM/install.sh" \
  --answers "$answers" </dev/null >"$out" 2>"$err"
check "large enough: status" "$?" "0"
check "large enough: unpacked" "$(cd "$mnt/large/T3" && echo *)" \
  "BESTELL.DOC T3 T3DATA.001 T3DATA.002 T3DATA.003 T3DATA.004"
e2e_finish
