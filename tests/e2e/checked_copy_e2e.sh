#!/usr/bin/env bash
# The checked copy of the built binary against a faulty medium and a faulty disk, given by a
# preload (tests/shims/copy_fault_shim.cpp): a source whose second read returns the bytes its
# line promises while the copy got others, and a destination whose byte changes after it was
# written. The check is of what the target holds: neither installs.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require setsid
shim="$build/tests/libcopy_fault_shim.so"
[ -f "$shim" ] || shim=$(find "$build" -name libcopy_fault_shim.so | head -n 1)
[ -f "$shim" ] || { fail "the preload libcopy_fault_shim.so is not built"; e2e_finish; exit; }

answers="$E2E_TMP/answers.txt"
printf 'drive = C\n' >"$answers"
log="$E2E_TMP/run.log"
# run [NAME=VALUE...]: the installer without a screen, the preload loaded; $status, $log.
run() {
  rm -rf "$DISK_C" "$log"
  mkdir -p "$DISK_C"
  env "$@" LD_PRELOAD="$shim" DOS_DRIVES="C=$DISK_C" DOS_FREE=C=50000000 \
    setsid -w "$MEDIUM/installer" --answers "$answers" --no-screen --log "$log" \
    </dev/null >"$E2E_TMP/out" 2>"$E2E_TMP/err"
  status=$?
}
failure() { sed -nE 's/^[^ ]+ pid=[0-9]+ failure //p' "$log"; }

make_medium "$build" 3000000 200000 100000 5000 >/dev/null || { fail "no medium"; e2e_finish; exit; }
[ -f "$MEDIUM/TAVOREN3.SUM" ] || fail "the medium has no TAVOREN3.SUM"

echo "-- the preload alone changes nothing"
run
check "installed: status" "$status" "1"
expect_copied "$DISK_C/T3"

echo "-- a source whose second read gives the bytes of its line, the copy others"
cp "$MEDIUM/TAVOREN3.001" "$E2E_TMP/truth"
printf 'X' | dd of="$MEDIUM/TAVOREN3.001" bs=1 seek=2000000 conv=notrunc status=none
run SHIM_LYING_SOURCE=TAVOREN3.001 SHIM_TRUTH="$E2E_TMP/truth"
check "lying source: status" "$status" "0"
check "lying source: the report" "$(failure)" \
  '"Fehler beim Schreiben der Datei FILE1.EXE" reason="the bytes written differ from the source'"'"'s line in TAVOREN3.SUM"'
if grep -q "result status=0 not installed" "$log"; then ok "lying source: not installed"; else
  fail "lying source: the log's result"
fi
echo "-- and without the lie the changed source is a read error of it"
run
check "changed source: status" "$status" "0"
check "changed source: the report" "$(failure)" \
  '"Fehler beim Lesen der Datei A:\\TAVOREN3.001" reason="its bytes differ from its line in TAVOREN3.SUM"'
cp "$E2E_TMP/truth" "$MEDIUM/TAVOREN3.001"

echo "-- a destination whose first byte changes once written"
for dest in FILE1.EXE BESTELL.DOC; do
  run SHIM_SPOILED_DEST=$dest
  check "$dest spoiled: status" "$status" "0"
  check "$dest spoiled: the report" "$(failure)" \
    '"Fehler beim Schreiben der Datei '"$dest"'" reason="the bytes written differ from the source'"'"'s line in TAVOREN3.SUM"'
done
echo "-- install.sh --require-checksums: a medium without its list is refused"
mv "$MEDIUM/TAVOREN3.SUM" "$E2E_TMP/list"
rm -rf "$DISK_C" && mkdir -p "$DISK_C"
DOS_DRIVES="C=$DISK_C" DOS_FREE=C=50000000 setsid -w "$MEDIUM/install.sh" --require-checksums \
  --answers "$answers" --no-screen </dev/null >"$E2E_TMP/out" 2>"$E2E_TMP/err"
check "no list: install.sh's status" "$?" "1"
if grep -q "^installer: the medium has no checksum list .*TAVOREN3.SUM" "$E2E_TMP/err"; then
  ok "no list: the reason on standard error"
else
  fail "no list: standard error: $(cat "$E2E_TMP/err")"
fi
if [ ! -e "$DISK_C/T3" ]; then ok "no list: no target made"; else fail "no list: T3 was made"; fi
mv "$E2E_TMP/list" "$MEDIUM/TAVOREN3.SUM"
e2e_finish
