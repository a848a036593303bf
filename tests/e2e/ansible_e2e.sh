#!/usr/bin/env bash
# The Ansible example: ansible-playbook with forks 3 installs on three hosts at once (all of
# them this machine, through the local connection, each with a medium and drives of its
# own), through the medium's launcher; all three complete with the product unpacked, and their logs show that they ran at the same
# time. A second run changes nothing. A host whose medium lacks an archive fails alone.
# Before all that, check mode (ansible-playbook --check) writes nothing: all three would
# install, and a host whose medium lacks an archive fails, naming the reason.
# An installation takes a fraction of a second here, less than Ansible's spread of starts,
# so each medium's "installer" waits until all three have been started before it becomes
# the real one: it gets past that only when Ansible runs the three at the same time.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
# tmux for the shared helpers of the end-to-end tests, which this one sources.
e2e_require tmux ansible-playbook
root=$(cd "$(dirname "$0")/../.." && pwd)

make_medium --archives "$build" 8388608 4194304 4194304 4194304 >/dev/null || {
  fail "no medium"
  e2e_finish
  exit
}
hosts=(alpha beta gamma)
inventory="$E2E_TMP/inventory.ini"
{
  echo "[tavoren]"
  for h in "${hosts[@]}"; do
    d="$E2E_TMP/$h"
    mkdir -p "$d/c" "$d/d"
    cp -al "$MEDIUM" "$d/medium"
    mv "$d/medium/installer" "$d/medium/installer.bin"
    cat >"$d/medium/installer" <<WAIT
#!/bin/sh
: >"$E2E_TMP/started/$h"
n=0
while [ "\$(ls "$E2E_TMP/started" | wc -l)" -lt 3 ]; do
  n=\$((n + 1))
  [ \$n -le 15000 ] || { echo "the other hosts' installers were not started" >&2; exit 3; }
  sleep 0.002
done
exec "$d/medium/installer.bin" "\$@"
WAIT
    chmod +x "$d/medium/installer"
    echo "$h ansible_connection=local ansible_python_interpreter=$(command -v python3)" \
      "tavoren_medium=$d/medium tavoren_drive=D tavoren_drive_dir=$d/d" \
      "\"tavoren_dos_drives=C=$d/c;D=$d/d\" tavoren_state_dir=$d/state"
  done
} >"$inventory"

# playbook [HOST...]: the play; the hosts named are left alone by it, so their installers
# count as started.
play_options=()
playbook() {
  rm -rf "$E2E_TMP/started"
  mkdir "$E2E_TMP/started"
  local h
  for h in "$@"; do : >"$E2E_TMP/started/$h"; done
  ANSIBLE_HOME="$E2E_TMP/ansible" ANSIBLE_LOCAL_TEMP="$E2E_TMP/ansible/tmp" \
    ANSIBLE_REMOTE_TEMP="$E2E_TMP/ansible/remote" ANSIBLE_NOCOLOR=1 \
    ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_HOST_KEY_CHECKING=0 \
    ansible-playbook "${play_options[@]}" -i "$inventory" -f 3 "$root/docs/examples/ansible/playbook.yml" \
    >"$E2E_TMP/play.out" 2>&1
}
# recap HOST: "ok=N changed=N failed=N" from the play's recap.
recap() {
  sed -nE "s/^$1 +: ok=([0-9]+) +changed=([0-9]+) +unreachable=[0-9]+ +failed=([0-9]+).*/ok=\\1 changed=\\2 failed=\\3/p" \
    "$E2E_TMP/play.out"
}
show_play() { sed 's/^/    |/' "$E2E_TMP/play.out" | tail -40; }
# seconds TIME: an ISO 8601 time of the log as seconds since the epoch, with fractions.
seconds() { date -d "$1" +%s.%N; }
# unpacked_as_archived ARCHIVE DIR: every member of ARCHIVE is in DIR under its name, with
# its permissions and its bytes. Not its owner: the archives say root, and a plain user's
# unpacking gives that user's files (tar -d would report "Uid differs").
unpacked_as_archived() {
  local mode name file
  while read -r mode name; do
    file=$2/$name
    [ -f "$file" ] && [ "$(stat -c %A "$file")" = "$mode" ] || return 1
    tar -xOf "$1" "$name" | cmp -s - "$file" || return 1
  done < <(tar -tvf "$1" | awk '{ print $1, $6 }')
}
# The product unpacked by the launcher: every member of every archive in place, the archives
# removed, the order form copied.
expect_host_installed() {
  local i t3=$E2E_TMP/$1/d/T3
  for i in 0 1 2 3; do
    unpacked_as_archived "$MEDIUM/${SOURCES[$i]}" "$t3" ||
      { fail "$1: ${SOURCES[$i]} is not unpacked as it is"; return; }
    [ ! -e "$t3/${DESTS[$i]}" ] || { fail "$1: ${DESTS[$i]} was not removed"; return; }
  done
  cmp -s "$MEDIUM/BESTELL.DOC" "$t3/BESTELL.DOC" || { fail "$1: BESTELL.DOC differs"; return; }
  [ -x "$t3/T3" ] || { fail "$1: no T3 to start"; return; }
  ok "$1: the product is unpacked, the archives are gone"
}

# --- Check mode first (ansible-playbook --check): nothing is written on any host; all three
# would install, each reporting a change, and a host whose medium lacks an archive would
# stop: it fails alone, naming the installer's reason.
nothing_written() {
  local h
  for h in "${hosts[@]}"; do
    if [ -e "$E2E_TMP/$h/state" ] || [ -e "$E2E_TMP/$h/d/T3" ] || [ -e "$E2E_TMP/$h/c/T3" ]; then
      fail "$1: $h has $(ls "$E2E_TMP/$h" "$E2E_TMP/$h/d")"
      return
    fi
  done
  ok "$1: nothing written on any host"
}
play_options=(--check)
if playbook; then ok "check mode: the play succeeds"; else
  fail "check mode: the play failed"
  show_play
fi
for h in "${hosts[@]}"; do
  check "check mode: $h would install" "$(recap "$h")" "ok=4 changed=3 failed=0"
done
nothing_written "check mode"
mv "$E2E_TMP/beta/medium/TAVOREN3.002" "$E2E_TMP/beta.002"
playbook
check "check mode, an archive missing: the play's status" "$?" "2"
check "check mode, an archive missing: beta fails" "$(recap beta)" "ok=4 changed=2 failed=1"
if grep -q "TAVOREN V3.0 would not be installed: check=would-stop reason=read-error" "$E2E_TMP/play.out"; then
  ok "check mode: beta's failure names the reason"
else
  fail "check mode: no reason"
  show_play
fi
check "check mode, an archive missing: alpha would install" "$(recap alpha)" "ok=4 changed=3 failed=0"
nothing_written "check mode, an archive missing"
mv "$E2E_TMP/beta.002" "$E2E_TMP/beta/medium/TAVOREN3.002"
play_options=()

# --- Three at once.
if playbook; then ok "first run: the play succeeds"; else
  fail "first run: the play failed"
  show_play
fi
for h in "${hosts[@]}"; do
  check "first run: $h" "$(recap "$h")" "ok=4 changed=3 failed=0"
  expect_host_installed "$h"
  # The answers and the log in the play's own directory, which only its owner may enter.
  check "first run: $h's answers and log in the play's directory" \
    "$(stat -c '%a' "$E2E_TMP/$h/state") $(cd "$E2E_TMP/$h/state" && echo *)" "700 answers.txt install.log"
  check "first run: $h's log ends with the launcher's outcome" \
    "$(tail -1 "$E2E_TMP/$h/state/install.log" | sed -E 's/^[^ ]+ pid=[0-9]+ //')" \
    "install.sh status=0 installed and unpacked host=\"$E2E_TMP/$h/d/T3\""
done
# Ran at the same time: every run started before any of them ended.
latest_start=0
earliest_end=99999999999
for h in "${hosts[@]}"; do
  s=$(seconds "$(head -1 "$E2E_TMP/$h/state/install.log" | cut -d' ' -f1)")
  e=$(seconds "$(tail -1 "$E2E_TMP/$h/state/install.log" | cut -d' ' -f1)")
  latest_start=$(awk -v a="$latest_start" -v b="$s" 'BEGIN { print (b > a ? b : a) }')
  earliest_end=$(awk -v a="$earliest_end" -v b="$e" 'BEGIN { print (b < a ? b : a) }')
done
if awk -v s="$latest_start" -v e="$earliest_end" 'BEGIN { exit !(s < e) }'; then
  ok "the three installations ran at the same time ($(awk -v s="$latest_start" -v e="$earliest_end" 'BEGIN { printf "%.2f", e - s }') s together)"
else
  fail "the installations did not overlap: the last started at $latest_start, the first ended at $earliest_end"
fi

# --- Again: nothing changes.
before=$(for h in "${hosts[@]}"; do stat -c '%n %Y.%y %s' "$E2E_TMP/$h/d/T3"/*; done)
if playbook; then ok "second run: the play succeeds"; else
  fail "second run: the play failed"
  show_play
fi
for h in "${hosts[@]}"; do
  check "second run: $h unchanged" "$(recap "$h")" "ok=1 changed=0 failed=0"
  check "second run: $h's log has one run" "$(grep -c 'result status=' "$E2E_TMP/$h/state/install.log")" "1"
done
check "second run: the files untouched" \
  "$(for h in "${hosts[@]}"; do stat -c '%n %Y.%y %s' "$E2E_TMP/$h/d/T3"/*; done)" "$before"

# --- One medium lacks an archive: that host fails, alone.
for h in "${hosts[@]}"; do rm -rf "$E2E_TMP/$h/d/T3" "$E2E_TMP/$h/state/install.log"; done
rm "$E2E_TMP/beta/medium/TAVOREN3.002"
playbook
check "a failing host: the play's status" "$?" "2"
check "a failing host: beta failed" "$(recap beta)" "ok=3 changed=0 failed=1"
if grep -qF 'failure "Fehler beim Lesen der Datei A:\\TAVOREN3.002" reason="No such file or directory"' \
  "$E2E_TMP/beta/state/install.log"; then ok "beta's log names the missing archive"; else
  fail "beta's log: $(cat "$E2E_TMP/beta/state/install.log")"
fi
for h in alpha gamma; do
  # The answers file is there from the first run: only the installation changes.
  check "a failing host: $h completes" "$(recap "$h")" "ok=4 changed=1 failed=0"
  expect_host_installed "$h"
done

# --- An unpacking that fails after the first archive leaves T3 and the archives: the host is
# not complete, so the next run installs it again, and then it is.
cp "$MEDIUM/TAVOREN3.002" "$E2E_TMP/beta/medium/TAVOREN3.002"
cp "$E2E_TMP/gamma/medium/TAVOREN3.002" "$E2E_TMP/gamma.002"
rm "$E2E_TMP/gamma/medium/TAVOREN3.002" "$E2E_TMP/gamma/medium/TAVOREN3.SUM"
yes "no archive" | head -c 4096 >"$E2E_TMP/gamma/medium/TAVOREN3.002"
rm -rf "$E2E_TMP/gamma/d/T3"
playbook alpha
check "an unpacking fails: the play's status" "$?" "2"
check "an unpacking fails: gamma failed" "$(recap gamma)" "ok=3 changed=0 failed=1"
if [ -x "$E2E_TMP/gamma/d/T3/T3" ] && [ -e "$E2E_TMP/gamma/d/T3/FILE2.EXE" ]; then
  ok "gamma: T3 unpacked, the archives kept"
else fail "gamma: $(ls "$E2E_TMP/gamma/d/T3")"; fi
check "an unpacking fails: beta, repaired, completes" "$(recap beta)" "ok=4 changed=1 failed=0"
rm "$E2E_TMP/gamma/medium/TAVOREN3.002"
cp "$E2E_TMP/gamma.002" "$E2E_TMP/gamma/medium/TAVOREN3.002"
playbook alpha beta
check "after the repair: the play's status" "$?" "0"
check "after the repair: gamma installed again" "$(recap gamma)" "ok=4 changed=1 failed=0"
expect_host_installed gamma
check "after the repair: alpha left alone" "$(recap alpha)" "ok=1 changed=0 failed=0"
e2e_finish
