#!/usr/bin/env bash
# A vendor's product on the same installer: tools/make-medium.sh --product makes the medium of
# BEISPIEL V1.0 (docs/examples/beispiel, with two tar archives made here), xxh128sum -c checks
# it, and it installs through its install.sh in a real terminal and unattended under its own
# name, into \BSP, with its threshold, its archives unpacked and its start command named; no
# word of the built-in product is on its screens or in the launcher's lines. A wrong line in
# its description is refused, naming PRODUKT.TXT and the line, by make-medium.sh and by the
# installer.
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
e2e_require tmux cmake tar xxh128sum
root=$(cd "$(dirname "$0")/../.." && pwd)

# The vendor's directory: the description, its text and help source, and its archives.
vendor="$E2E_TMP/vendor"
mkdir -p "$vendor/pack/daten"
cp "$root"/docs/examples/beispiel/* "$vendor/"
printf '#!/bin/sh\necho "BEISPIEL V1.0"\n' >"$vendor/pack/bsp"
chmod 755 "$vendor/pack/bsp"
head -c 300000 /dev/urandom >"$vendor/pack/daten/werte.dat"
tar -cf "$vendor/BSP.001" -C "$vendor/pack" bsp
tar -cf "$vendor/BSP.002" -C "$vendor/pack" daten

medium="$E2E_TMP/medium"
if "$root/tools/make-medium.sh" --product "$vendor/PRODUKT.TXT" "$medium" "$build" >"$E2E_TMP/log" 2>&1; then
  ok "make-medium.sh --product made a medium"
else
  fail "make-medium.sh --product failed:"
  sed 's/^/    |/' "$E2E_TMP/log"
fi
check "the medium's files" "$(cd "$medium" && printf '%s ' *)" \
  "BSP.001 BSP.002 BSP.SUM HELP.HIX HELP.HLP LIESMICH.TXT PRODUKT.TXT install.sh installer "
if (cd "$medium" && xxh128sum -c BSP.SUM) >"$E2E_TMP/log" 2>&1; then
  ok "xxh128sum -c BSP.SUM checks the medium"
else
  fail "xxh128sum -c BSP.SUM: $(cat "$E2E_TMP/log")"
fi
check "the list names every file" "$(cut -c35- "$medium/BSP.SUM" | sort | tr '\n' ' ')" \
  "BSP.001 BSP.002 HELP.HIX HELP.HLP LIESMICH.TXT PRODUKT.TXT install.sh installer "

# In a real terminal: C: with exactly the threshold free does not qualify, so D: is taken.
mkdir -p "$E2E_TMP/c" "$E2E_TMP/d" "$E2E_TMP/home"
no_tavoren() {
  if screen | grep -q TAVOREN; then
    fail "$1 names TAVOREN:"
    screen | sed 's/^/    |/'
  else
    ok "$1 has no word of TAVOREN"
  fi
}
e2e_start LANG=C.UTF-8 TERM=screen "HOME=$E2E_TMP/home" \
  "DOS_DRIVES=C=$E2E_TMP/c;D=$E2E_TMP/d" "DOS_FREE=C=10000000;D=10000001" "$medium/install.sh"
expect_screen "the welcome window names the product" "Installationsprogramm für BEISPIEL V1.0"
expect_screen "its copyright" "Copyright (C) 2027 Beispiel Software GmbH"
expect_screen "the confirmation names it" "Programm BEISPIEL V1.0 wird installiert"
expect_screen "and its directory on D:" "nach: D:\\BSP"
no_tavoren "the confirmation"
tm send-keys -t 0 F1
expect_screen "F1 shows the vendor's help" "Installation von BEISPIEL V1.0"
no_tavoren "the help"
tm send-keys -t 0 Escape
wait_gone "Installation von BEISPIEL V1.0"
tm send-keys -t 0 i
expect_screen "the completion window" "Das Programm BEISPIEL V1.0 ist nun auf Ihrer" 30
expect_screen "its directory" "Festplatte im Verzeichnis D:\\BSP installiert."
no_tavoren "the completion window"
check "the start command on row 22" "$(screen_text 22 9 3)" "bsp"
tm send-keys -t 0 Enter
check "install.sh's exit status" "$(exit_status)" "0"
expect_screen "the closing text names the start command" "Zum Start 'bsp' eingeben"
expect_screen "the launcher unpacks the first archive" "PROGRAMM.TAR wird entpackt ..."
expect_screen "and names the product" "BEISPIEL V1.0 ist installiert und entpackt."
expect_screen "and its start command" "Zum Start: cd $E2E_TMP/d/BSP && ./bsp"
no_tavoren "the closing text and the launcher's lines"
# unpacked BSP: the program, the data, the text file; the archives removed.
unpacked() {
  (cd "$1" && find . -type f | sort | tr '\n' ' ')
}
check "the product unpacked in D:\\BSP" "$(unpacked "$E2E_TMP/d/BSP")" \
  "./LIESMICH.TXT ./bsp ./daten/werte.dat "
if cmp -s "$vendor/pack/daten/werte.dat" "$E2E_TMP/d/BSP/daten/werte.dat"; then
  ok "its data as packed"
else
  fail "its data differ from what was packed"
fi
check "nothing on C:" "$(ls "$E2E_TMP/c")" ""

# Unattended, without a screen, onto C: with room.
rm -rf "$E2E_TMP/d/BSP"
printf 'drive = C\n' >"$E2E_TMP/answers"
DOS_DRIVES="C=$E2E_TMP/c;D=$E2E_TMP/d" DOS_FREE="C=20000000;D=20000000" \
  "$medium/install.sh" --answers "$E2E_TMP/answers" --no-screen >"$E2E_TMP/out" 2>&1 </dev/null
check "unattended: install.sh's status" "$?" 0
check "unattended: the product unpacked in C:\\BSP" "$(unpacked "$E2E_TMP/c/BSP")" \
  "./LIESMICH.TXT ./bsp ./daten/werte.dat "
check "unattended: the launcher's last lines" "$(grep -v ' pid=' "$E2E_TMP/out")" \
  "PROGRAMM.TAR wird entpackt ...
DATEN.TAR wird entpackt ...
BEISPIEL V1.0 ist installiert und entpackt.
Zum Start: cd $E2E_TMP/c/BSP && ./bsp"
if grep -q "start installer .* (BEISPIEL V1.0) medium" "$E2E_TMP/out"; then
  ok "unattended: the log's start line names the product"
else
  fail "unattended: the log's start line: $(head -1 "$E2E_TMP/out")"
fi
if grep -q TAVOREN "$E2E_TMP/out"; then fail "unattended: TAVOREN in $(cat "$E2E_TMP/out")"; else
  ok "unattended: no word of TAVOREN"
fi

# A wrong line: make-medium.sh refuses the description with its place, and so does the
# installer of a medium that holds it (status 0, nothing written).
sed -i 's/^directory = BSP$/directory = BEISPIEL10/' "$vendor/PRODUKT.TXT"
line=$(grep -n '^directory' "$vendor/PRODUKT.TXT" | cut -d: -f1)
if "$root/tools/make-medium.sh" --product "$vendor/PRODUKT.TXT" "$E2E_TMP/bad" "$build" >"$E2E_TMP/log" 2>&1; then
  fail "make-medium.sh took a wrong description"
else
  ok "make-medium.sh refuses a wrong description"
fi
if grep -qF "$vendor/PRODUKT.TXT:$line: directory \"BEISPIEL10\" is not one DOS name" "$E2E_TMP/log"; then
  ok "and names PRODUKT.TXT:$line and why"
else
  fail "the refusal: $(cat "$E2E_TMP/log")"
fi
cp "$vendor/PRODUKT.TXT" "$medium/PRODUKT.TXT"
rm -rf "$E2E_TMP/d/BSP"
DOS_DRIVES="C=$E2E_TMP/c;D=$E2E_TMP/d" DOS_FREE="C=10000000;D=10000001" \
  "$medium/installer" --answers /dev/null --no-screen >"$E2E_TMP/out" 2>"$E2E_TMP/err" </dev/null
check "the installer refuses it with status 0" "$?" 0
check "on standard error, with the place" "$(cat "$E2E_TMP/err")" \
  "installer: $medium/PRODUKT.TXT:$line: directory \"BEISPIEL10\" is not one DOS name of up to 8 characters"
check "nothing written" "$(ls "$E2E_TMP/d")" ""

e2e_finish
