# shellcheck shell=bash
# Helpers for the end-to-end runs of the installer (sourced after tmux_lib.sh): a medium on A:
# made by the demo's medium script, hard disks C: and D: beside it, the start of the built
# binary from the medium, and the check of the copied files.
INSTALL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
MEDIUM="$E2E_TMP/medium"
DISK_C="$E2E_TMP/c"
DISK_D="$E2E_TMP/d"
SOURCES=(TAVOREN3.001 TAVOREN3.002 TAVOREN3.003 TAVOREN3.004 BESTELL.DOC)
DESTS=(FILE1.EXE FILE2.EXE FILE3.EXE FILE4.EXE BESTELL.DOC)

# make_medium [--archives] BUILD SIZE1..SIZE4: sample bytes of any size in place of the four
# archives (for the runs that check the copy), or with --archives real archives of the demo
# product, as a user's medium has them (sizes in multiples of 512, the first with room for T3).
make_medium() {
  local plain=(--plain)
  if [ "$1" = --archives ]; then
    plain=()
    shift
  fi
  local build=$1
  shift
  "$INSTALL_ROOT/tools/demo/make-medium.sh" "${plain[@]}" "$build" "$MEDIUM" "$@" || return 1
  rm -rf "$DISK_C" "$DISK_D"
  mkdir -p "$DISK_C" "$DISK_D"
}

# start_installer [NAME=VALUE...] [COMMAND...]: the installer from the medium, the medium's
# directory the working directory, C: and D: with room for the product.
start_installer() {
  e2e_start LANG=C.UTF-8 TERM=screen "DOS_DRIVES=C=$DISK_C;D=$DISK_D" \
    "DOS_FREE=C=50000000;D=50000000" "$@"
}

# The installer with C: as the only hard disk, optionally under a shell command prefix.
start_on_c() {
  e2e_start LANG=C.UTF-8 TERM=screen "DOS_DRIVES=C=$DISK_C" "DOS_FREE=C=50000000" "$@"
}

# expect_copied DIR: every destination equals its source, byte for byte.
expect_copied() {
  local i
  for i in 0 1 2 3 4; do
    if cmp -s "$MEDIUM/${SOURCES[$i]}" "$1/${DESTS[$i]}"; then
      ok "${DESTS[$i]} equals ${SOURCES[$i]}"
    else
      fail "${DESTS[$i]} differs from ${SOURCES[$i]} or is missing"
    fi
  done
}

# click COLUMN ROW: a left press and release where the terminal reports them (SGR encoding).
click() {
  tm send-keys -t 0 -l $'\e[<0;'"$1;$2M"
  sleep 0.05
  tm send-keys -t 0 -l $'\e[<0;'"$1;$2m"
}

# expect_closing_text: the plain screen the installer leaves after a complete installation.
expect_closing_text() {
  check "closing text, row 1" "$(screen_row 1)" "Installation war erfolgreich."
  check "closing text, row 2" "$(screen_row 2)" ""
  check "closing text, row 3" "$(screen_row 3)" \
    "Zum Start 'T3' eingeben und die Eingabetaste drücken."
  check "closing text, row 4" "$(screen_row 4)" ""
  check "closing text, row 5" "$(screen_row 5)" \
    "Bitte warten Sie noch einige Sekunden, die Dateien werden nun entpackt..."
  wait_for "[PROMPT]" 5
  check "the shell goes on at row 6" "$(screen_row 6)" "[PROMPT]"
}
