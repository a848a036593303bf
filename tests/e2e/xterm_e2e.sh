#!/usr/bin/env bash
# A real terminal emulator: the installer in xterm under Xvfb, driven through X as a user
# drives it (keys typed, a click on a menu item), to a complete installation. The exit status
# and the copied files are checked, and the colours at the centres of a few cells of a
# screenshot against the program's own picture of that screen (docs/screens).
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/x_lib.sh"
source "$(dirname "$0")/install_lib.sh"
e2e_require Xvfb xterm xdotool xwininfo xlsfonts import convert

x_start_display
# The fixed font with the box-drawing characters (xfonts-base).
font='-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso10646-1'
if ! xlsfonts -fn "$font" >/dev/null 2>&1; then
  if e2e_under_ci; then
    echo "FAIL needs the font $font (xfonts-base), which CI must install"
    exit 1
  fi
  echo "SKIP needs the font $font (xfonts-base; tools/install-deps.sh --tests installs it)"
  exit "$E2E_SKIP"
fi

make_medium "$build" 300000 100000 50000 4097 || exit 1
cat >"$E2E_TMP/run.sh" <<EOF
cd "$E2E_TMP" || exit 2
env LANG=C.UTF-8 TERM=xterm "DOS_DRIVES=C=$DISK_C;D=$DISK_D" "DOS_FREE=C=50000000;D=50000000" \
  "$MEDIUM/installer"
echo \$? >"$E2E_TMP/status"
stty -a >"$E2E_TMP/stty"
sleep 600
EOF

# The colours of the program's pictures (the VGA palette) in xterm's ANSI order, light grey on
# black as its own colours; a fixed font with the box-drawing characters; everything the
# program writes logged, to wait for.
palette=(0 000000 1 AA0000 2 00AA00 3 AA5500 4 0000AA 5 AA00AA 6 00AAAA 7 AAAAAA
  8 555555 9 FF5555 10 55FF55 11 FFFF55 12 5555FF 13 FF55FF 14 55FFFF 15 FFFFFF)
resources=()
for ((i = 0; i < ${#palette[@]}; i += 2)); do
  resources+=(-xrm "XTerm*color${palette[i]}: #${palette[i + 1]}")
done
LC_ALL=C.UTF-8 xterm -fn "$font" \
  -geometry 80x25+0+0 -bw 0 -b 0 +sb -fg '#AAAAAA' -bg '#000000' "${resources[@]}" \
  -l -lf "$E2E_TMP/output" -e bash "$E2E_TMP/run.sh" 2>"$E2E_TMP/xterm.log" &
X_PIDS+=($!)

# wait_output TEXT [SECONDS]: until the program has written the text to the terminal (a
# blank it stepped over with a cursor move counts as written).
wait_output() {
  local deadline=$((SECONDS + ${2:-10}))
  while [ $SECONDS -lt $deadline ]; do
    sed $'s/\e\\[1C/ /g' "$E2E_TMP/output" 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
expect_output() {  # description, text, [seconds]
  if wait_output "$2" "${3:-10}"; then ok "$1"; else fail "$1: [$2] never written"; fi
}

window=$(xdotool search --sync --class XTerm | head -n 1)
geometry=$(xwininfo -id "$window")
left=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
top=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
cell_w=$(($(sed -n 's/.*Width: *//p' <<<"$geometry") / 80))
cell_h=$(($(sed -n 's/.*Height: *//p' <<<"$geometry") / 25))
# cell_centre COLUMN ROW: the screen's pixel at the centre of that cell.
cell_centre() { echo "$((left + ($1 - 1) * cell_w + cell_w / 2)) $((top + ($2 - 1) * cell_h + cell_h / 2))"; }
# point_at COLUMN ROW: the X pointer to that cell, which gives the window the keyboard too.
point_at() {
  # shellcheck disable=SC2046 # the two coordinates
  xdotool mousemove --sync $(cell_centre "$1" "$2")
}

expect_output "the drive menu" "Bitte wählen Sie das Ziellaufwerk aus" 20
point_at 40 24
xdotool key --delay 100 Down Return
expect_output "keys through X: the confirmation names D:\\T3" "nach: D:\\T3"
point_at 60 19 # " Installieren " in the menu at column 53, row 18
xdotool click 1
expect_output "a click through X: the completion window" \
  "Festplatte im Verzeichnis D:\\T3 installiert." 30
point_at 40 24

# Blank cells of the completion screen in each of its colours (window, button, its frame,
# status line, top row), away from the pointer; the program's own picture of that screen,
# rasterised, gives their colours at the same cells' centres.
cells=(10 3 10 12 62 20 61 19 2 25 80 25 2 1)
convert "$INSTALL_ROOT/docs/screens/completion.svg" "$E2E_TMP/picture.png"
colours() {  # PICTURE, then X Y pairs: the colours there as hex, one line
  local picture=$1 format=""
  shift
  while [ $# -gt 0 ]; do
    format+="%[hex:p{$1,$2}] "
    shift 2
  done
  convert "$picture" -alpha off -depth 8 -format "$format" info: | tr -s ' ' | sed 's/ $//'
}
wanted=() shown=()
for ((i = 0; i < ${#cells[@]}; i += 2)); do
  wanted+=($((cells[i] * 10 - 5)) $((cells[i + 1] * 20 - 10)))
  # shellcheck disable=SC2207 # two numbers
  shown+=($(cell_centre "${cells[i]}" "${cells[i + 1]}"))
done
want=$(colours "$E2E_TMP/picture.png" "${wanted[@]}")
# The terminal paints a moment after the bytes arrive.
deadline=$((SECONDS + 10))
got=""
while [ $SECONDS -lt $deadline ]; do
  import -window root "$E2E_TMP/shot.png"
  got=$(colours "$E2E_TMP/shot.png" "${shown[@]}")
  [ "$got" == "$want" ] && break
  sleep 0.3
done
check "the screenshot's colours at the cells' centres are the picture's" "$got" "$want"

point_at 40 24
xdotool key Return
check "exit status" "$(wait_file status 10 && cat "$E2E_TMP/status")" "1"
expect_output "the closing text" "Installation war erfolgreich."
expect_copied "$DISK_D/T3"
modes=$(tr -s ' \n' '  ' <"$E2E_TMP/stty")
if [[ " $modes " == *" icanon "* && " $modes " == *" echo "* ]]; then
  ok "stty shows icanon and echo again"
else
  fail "stty -a: $modes"
fi
e2e_finish
