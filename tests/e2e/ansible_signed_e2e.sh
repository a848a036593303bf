#!/usr/bin/env bash
# The Ansible example with a signed medium: given the vendor's public key (tavoren_trust_key),
# each host checks its medium's signature and files before the launcher runs. A host whose
# medium was changed (an archive and its lines in both lists written anew) fails alone, with
# nothing installed and its installer never started; the other host installs.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
# tmux for the shared helpers of the end-to-end tests, which this one sources.
e2e_require tmux ansible-playbook ssh-keygen sha256sum xxh128sum
root=$(cd "$(dirname "$0")/../.." && pwd)

ssh-keygen -q -t ed25519 -N '' -C vendor -f "$E2E_TMP/vendor-key"
medium="$E2E_TMP/medium"
"$root/tools/make-medium.sh" --sign "$E2E_TMP/vendor-key" "$medium" "$build" >"$E2E_TMP/log" 2>&1 || {
  fail "no signed medium: $(cat "$E2E_TMP/log")"
  e2e_finish
  exit
}
hosts=(good changed)
inventory="$E2E_TMP/inventory.ini"
{
  echo "[tavoren]"
  for h in "${hosts[@]}"; do
    d="$E2E_TMP/$h"
    mkdir -p "$d/c" "$d/d"
    cp -a "$medium" "$d/medium"
    echo "$h ansible_connection=local ansible_python_interpreter=$(command -v python3)" \
      "tavoren_medium=$d/medium tavoren_drive=D tavoren_drive_dir=$d/d" \
      "\"tavoren_dos_drives=C=$d/c;D=$d/d\" tavoren_state_dir=$d/state" \
      "tavoren_trust_key=$E2E_TMP/vendor-key.pub"
  done
} >"$inventory"
# The changed medium: an archive with a byte more, its XXH128 line and SHA-256 line anew.
(
  cd "$E2E_TMP/changed/medium" || exit 1
  printf 'x' >>TAVOREN3.002
  sed -i "s/^.*  TAVOREN3.002\$/$(xxh128sum TAVOREN3.002 2>/dev/null)/" TAVOREN3.SUM
  sed -i -e "s/^.*  TAVOREN3.002\$/$(sha256sum TAVOREN3.002)/" \
    -e "s/^.*  TAVOREN3.SUM\$/$(sha256sum TAVOREN3.SUM)/" SHA256SUMS
  sha256sum -c --quiet SHA256SUMS
) || fail "the changed medium's lists do not match it"

ANSIBLE_HOME="$E2E_TMP/ansible" ANSIBLE_LOCAL_TEMP="$E2E_TMP/ansible/tmp" \
  ANSIBLE_REMOTE_TEMP="$E2E_TMP/ansible/remote" ANSIBLE_NOCOLOR=1 \
  ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_HOST_KEY_CHECKING=0 \
  ansible-playbook -i "$inventory" -f 2 "$root/docs/examples/ansible/playbook.yml" \
  >"$E2E_TMP/play.out" 2>&1
check "the play's status: a host failed" "$?" 2
recap() {
  sed -nE "s/^$1 +: ok=([0-9]+) +changed=([0-9]+) +unreachable=[0-9]+ +failed=([0-9]+).*/ok=\\1 changed=\\2 failed=\\3/p" \
    "$E2E_TMP/play.out"
}
check "the signed medium's host installs" "$(recap good)" "ok=6 changed=4 failed=0"
if [ -x "$E2E_TMP/good/d/T3/T3" ] && ! [ -e "$E2E_TMP/good/d/T3/FILE1.EXE" ]; then
  ok "good: the product is unpacked"
else
  fail "good: not installed: $(ls "$E2E_TMP/good/d/T3" 2>&1)"
  sed 's/^/    |/' "$E2E_TMP/play.out" | tail -30
fi
check "the changed medium's host fails at the check" "$(recap changed)" "ok=3 changed=2 failed=1"
if grep -A6 'TASK \[Check the medium' "$E2E_TMP/play.out" | grep -q 'fatal: \[changed\]'; then
  ok "changed: it is the signature check that fails"
else
  fail "changed: $(sed 's/^/    |/' "$E2E_TMP/play.out" | tail -30)"
fi
check "changed: nothing installed" "$(ls "$E2E_TMP/changed/d")" ""
check "changed: its installer never ran (no log)" "$(ls "$E2E_TMP/changed/state")" "signers"

e2e_finish
