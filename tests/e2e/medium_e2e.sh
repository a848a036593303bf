#!/usr/bin/env bash
# The medium command and the installed files: tools/make-medium.sh makes a medium in a new
# directory, an installation runs from it in a real terminal (started from another directory,
# so the archives are found beside the program), and a directory with foreign files is left
# alone. cmake --install puts helpc and its manual page under the prefix, and what makes a
# vendor's medium (make-medium on the PATH; the installer and the launcher off it, in a
# directory of their own).
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
e2e_require tmux cmake strip
root=$(cd "$(dirname "$0")/../.." && pwd)

medium="$E2E_TMP/medium"
if "$root/tools/make-medium.sh" "$medium" "$build" >"$E2E_TMP/log" 2>&1; then
  ok "make-medium.sh made a medium"
else
  fail "make-medium.sh failed:"
  sed 's/^/    |/' "$E2E_TMP/log"
fi
check "the medium's files" "$(cd "$medium" && printf '%s ' *)" \
  "BESTELL.DOC HELP.HIX HELP.HLP TAVOREN3.001 TAVOREN3.002 TAVOREN3.003 TAVOREN3.004 TAVOREN3.SUM install.sh installer "
strip -o "$E2E_TMP/installer.stripped" "$build/installer"
if cmp -s "$E2E_TMP/installer.stripped" "$medium/installer"; then
  ok "the medium holds the built installer, stripped"
else
  fail "the medium's installer is not the built one, stripped"
fi

# An installation from it onto D:, started from the home directory.
mkdir -p "$E2E_TMP/c" "$E2E_TMP/d" "$E2E_TMP/home"
e2e_start LANG=C.UTF-8 TERM=screen "HOME=$E2E_TMP/home" \
  "DOS_DRIVES=C=$E2E_TMP/c;D=$E2E_TMP/d" "DOS_FREE=C=50000000;D=50000000" "$medium/installer"
expect_screen "the drive menu" "Bitte wählen Sie das Ziellaufwerk aus"
tm send-keys -t 0 d
expect_screen "the confirmation names the medium and D:\\T3" "nach: D:\\T3"
tm send-keys -t 0 i
expect_screen "the completion window" "Festplatte im Verzeichnis D:\\T3 installiert." 30
tm send-keys -t 0 Enter
check "exit status" "$(exit_status)" "1"
i=1
for src in TAVOREN3.001 TAVOREN3.002 TAVOREN3.003 TAVOREN3.004 BESTELL.DOC; do
  dest=$src
  [ $i -le 4 ] && dest=FILE$i.EXE
  if cmp -s "$medium/$src" "$E2E_TMP/d/T3/$dest"; then ok "$dest equals $src"; else fail "$dest differs"; fi
  i=$((i + 1))
done

# A directory that holds something else is not turned into a medium, and is refused before
# anything is built (the build directory named here does not exist and is not made).
mkdir -p "$E2E_TMP/own"
echo keep >"$E2E_TMP/own/notes.txt"
if "$root/tools/make-medium.sh" "$E2E_TMP/own" "$E2E_TMP/new-build" >"$E2E_TMP/log" 2>&1; then
  fail "make-medium.sh took a directory with foreign files"
else
  ok "make-medium.sh refuses a directory with foreign files"
fi
check "the foreign file is kept" "$(ls "$E2E_TMP/own")" "notes.txt"
if grep -q "holds notes.txt" "$E2E_TMP/log"; then ok "and says which file"; else fail "$(cat "$E2E_TMP/log")"; fi
check "refused before the build" "$(ls -d "$E2E_TMP/new-build" 2>/dev/null)" ""
# --help: the usage at once, nothing built.
"$root/tools/make-medium.sh" --help >"$E2E_TMP/log" 2>&1
check "make-medium.sh --help: status" "$?" 0
check "make-medium.sh --help: the usage" "$(head -c 27 "$E2E_TMP/log")" "usage: tools/make-medium.sh"
check "make-medium.sh --help: no medium made" "$(ls -d -- --help 2>/dev/null)" ""
# A medium made again over an old one is fine.
if "$root/tools/make-medium.sh" "$medium" "$build" >"$E2E_TMP/log" 2>&1; then
  ok "make-medium.sh replaces an earlier medium"
else
  fail "$(cat "$E2E_TMP/log")"
fi

# The archives' members dated SOURCE_DATE_EPOCH where it is set, else 2026-01-01.
dates() { tar -tvf "$1" --full-time --utc | awk '{ print $4, $5 }' | sort -u | tr '\n' ' '; }
check "the archives' date" "$(dates "$medium/TAVOREN3.001")" "2026-01-01 00:00:00 "
if SOURCE_DATE_EPOCH=1700000000 "$root/tools/demo/make-medium.sh" "$build" "$E2E_TMP/dated" \
  1048576 2048 2048 2048 >"$E2E_TMP/log" 2>&1; then
  check "the archives' date by SOURCE_DATE_EPOCH" "$(dates "$E2E_TMP/dated/TAVOREN3.001")" \
    "2023-11-14 22:13:20 "
else
  fail "make-medium.sh with SOURCE_DATE_EPOCH: $(cat "$E2E_TMP/log")"
fi

# cmake --install: helpc and its manual page (the library too: package_e2e), and make-medium
# with the installer and the launcher off the PATH; the installer's manual page stays out,
# since the installer runs only from a medium.
prefix="$E2E_TMP/prefix"
cmake --install "$build" --prefix "$prefix" >"$E2E_TMP/log" 2>&1 || fail "$(cat "$E2E_TMP/log")"
check "installed programs and manual pages" \
  "$(cd "$prefix" && find . -type f ! -path './include/*' ! -path './lib/*' | sort | tr '\n' ' ')" \
  "./bin/helpc ./bin/make-medium ./libexec/tavoren-installer/install.sh ./libexec/tavoren-installer/installer ./libexec/tavoren-installer/product-medium.sh ./libexec/tavoren-installer/sign-medium.sh ./share/man/man1/helpc.1 "
if "$prefix/bin/helpc" --version >/dev/null; then ok "the installed helpc runs"; else fail "installed helpc"; fi
for page in installer helpc; do
  file="$build/man/$page.1"
  if command -v groff >/dev/null; then
    check "$page(1) has no groff warnings" "$(groff -man -ww -z "$file" 2>&1)" ""
  fi
  if command -v man >/dev/null; then
    first=$(MANWIDTH=80 man -l "$file" 2>/dev/null | head -1 | tr -s ' ')
    upper=${page^^}
    check "man -l $page.1 renders" "$first" "$upper(1) User Commands $upper(1)"
  fi
done
e2e_finish
