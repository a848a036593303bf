#!/usr/bin/env bash
# The installer on a real host's files in a real terminal: the medium copied into the target
# directory (a source that is its own destination), a FIFO in place of an archive (no hang),
# and an installation by an unprivileged user from a medium it may read but not write.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require tmux

# A program still alive after its case is ended here, so that none outlives the test.
end_program() {
  local pid
  pid=$(cat "$E2E_TMP/pid" 2>/dev/null) || return 0
  if kill -0 "$pid" 2>/dev/null; then
    fail "the program (pid $pid) is still running"
    kill -KILL "$pid" 2>/dev/null
  fi
}

echo "-- the diskettes copied into C:\\T3 and installed from there"
make_medium "$build" 100000 100000 100000 100000 || exit 1
mkdir "$DISK_C/T3"
cp -p "$MEDIUM"/* "$DISK_C/T3/"
cp "$MEDIUM/BESTELL.DOC" "$E2E_TMP/bestell.saved"
start_on_c "$DISK_C/T3/installer"
expect_screen "the confirmation" "nach: C:\\T3"
check "the source is C:\\T3 itself" "$(screen | grep -oF "von : A:\\")" "von : A:\\"
tm send-keys -t 0 i
expect_screen "the existing-directory warning" "ACHTUNG! Ein Verzeichnis \\T3 existiert bereits auf"
tm send-keys -t 0 i
expect_screen "the completion" "Festplatte im Verzeichnis C:\\T3 installiert." 20
tm send-keys -t 0 Enter
check "exit status" "$(exit_status)" "1"
expect_closing_text
if cmp -s "$E2E_TMP/bestell.saved" "$DISK_C/T3/BESTELL.DOC"; then ok "BESTELL.DOC left as it was"; else
  fail "BESTELL.DOC changed: $(stat -c %s "$DISK_C/T3/BESTELL.DOC") bytes"
fi
for i in 0 1 2 3; do
  if cmp -s "$MEDIUM/${SOURCES[$i]}" "$DISK_C/T3/${DESTS[$i]}"; then ok "${DESTS[$i]} copied"; else
    fail "${DESTS[$i]} differs"
  fi
done
end_program

echo "-- a FIFO named TAVOREN3.001 that no one writes"
make_medium "$build" 10000 10000 10000 10000 || exit 1
rm "$MEDIUM/TAVOREN3.001" && mkfifo "$MEDIUM/TAVOREN3.001"
start_on_c "$MEDIUM/installer"
expect_screen "the confirmation" "nach: C:\\T3"
tm send-keys -t 0 i
expect_screen "the read error at once" "Fehler beim Lesen der Datei A:\\TAVOREN3.001" 10
check "exit status" "$(timeout 5 bash -c "until [ -s '$E2E_TMP/status' ]; do sleep 0.05; done; \
  cat '$E2E_TMP/status'")" "0"
if [ -p "$MEDIUM/TAVOREN3.001" ]; then ok "the FIFO is left as it is"; else fail "the FIFO is gone"; fi
end_program

echo "-- an unprivileged user, a medium it may read and not write"
make_medium "$build" 50000 50000 50000 50000 || exit 1
if [ "$(id -u)" -eq 0 ]; then
  # Root writes any file: the run is another user's, to whom the medium is read-only.
  chmod 755 "$E2E_TMP" "$MEDIUM"
  chmod 644 "$MEDIUM"/*
  chmod 755 "$MEDIUM/installer"
  chown 65534:65534 "$DISK_C"
  user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  uid=65534
else
  # A plain user already: the medium is made read-only to it (and writable again at the end,
  # for the cleanup).
  chmod 444 "$MEDIUM"/*
  chmod 555 "$MEDIUM/installer" "$MEDIUM"
  trap 'chmod u+w "$MEDIUM"; e2e_cleanup' EXIT
  user=(env)
  uid=$(id -u)
fi
if ! "${user[@]}" true 2>/dev/null; then
  ok "skipped: setpriv cannot change the user here"
else
  start_on_c "${user[@]}" "$MEDIUM/installer"
  expect_screen "the confirmation" "nach: C:\\T3"
  check "the medium may not be written" \
    "$("${user[@]}" sh -c "echo x >>'$MEDIUM/HELP.HIX'" 2>/dev/null && echo writable || echo read-only)" \
    "read-only"
  tm send-keys -t 0 F1
  expect_screen "F1 shows the help" "Installation von TAVOREN V3.0"
  check "no missing-file report" "$(screen | grep -c 'nicht gefunden')" "0"
  tm send-keys -t 0 Escape
  gone=no
  for _ in $(seq 100); do
    screen | grep -qF "Hilfestellung mit <ESC>" || { gone=yes; break; }
    sleep 0.05
  done
  check "Esc closes the help" "$gone" "yes"
  tm send-keys -t 0 i
  expect_screen "the completion" "Festplatte im Verzeichnis C:\\T3 installiert." 20
  tm send-keys -t 0 Enter
  check "exit status" "$(exit_status)" "1"
  expect_copied "$DISK_C/T3"
  check "the files belong to the user" "$(stat -c %u "$DISK_C/T3/FILE1.EXE")" "$uid"
fi
end_program
e2e_finish
