#!/usr/bin/env bash
# A signed medium: make-medium.sh --sign writes SHA256SUMS of every file and its OpenSSH
# signature; README's check from outside the medium passes it, and so does install.sh --trust
# with the vendor's public key, which then installs it. Both refuse, before anything is
# written on the target, a medium whose archive was changed together with its XXH128 and
# SHA-256 lines (without the key), one that lost its signature, one signed by another key,
# and one with a file the list leaves out (install.sh with status 3).
build=$(cd "${1:?build directory}" && pwd)
source "$(dirname "$0")/tmux_lib.sh"
e2e_require cmake tar xxh128sum ssh-keygen sha256sum
root=$(cd "$(dirname "$0")/../.." && pwd)

vendor="$E2E_TMP/vendor"
mkdir -p "$vendor/pack"
cp "$root"/docs/examples/beispiel/* "$vendor/"
printf '#!/bin/sh\necho "BEISPIEL V1.0"\n' >"$vendor/pack/bsp"
tar -cf "$vendor/BSP.001" -C "$vendor/pack" bsp
head -c 100000 /dev/urandom >"$vendor/pack/werte.dat"
tar -cf "$vendor/BSP.002" -C "$vendor/pack" werte.dat
ssh-keygen -q -t ed25519 -N '' -C vendor -f "$E2E_TMP/vendor-key"
ssh-keygen -q -t ed25519 -N '' -C other -f "$E2E_TMP/other-key"

medium="$E2E_TMP/medium"
if "$root/tools/make-medium.sh" --product "$vendor/PRODUKT.TXT" --sign "$E2E_TMP/vendor-key" \
  "$medium" "$build" >"$E2E_TMP/log" 2>&1; then
  ok "make-medium.sh --product --sign made a signed medium"
else
  fail "make-medium.sh --sign failed:"
  sed 's/^/    |/' "$E2E_TMP/log"
fi
check "SHA256SUMS names every file" "$(cut -c67- "$medium/SHA256SUMS" | sort | tr '\n' ' ')" \
  "BSP.001 BSP.002 BSP.SUM HELP.HIX HELP.HLP LIESMICH.TXT PRODUKT.TXT install.sh installer "

# README's check, from outside the medium, against the vendor's public key.
outside_check() {
  (
    cd "$1" || exit 1
    printf 'vendor %s\n' "$(cat "$E2E_TMP/vendor-key.pub")" >"$E2E_TMP/signers"
    # shellcheck disable=SC2010  # README's check, as a user types it
    ssh-keygen -Y verify -f "$E2E_TMP/signers" -I vendor -n file -s SHA256SUMS.sig <SHA256SUMS &&
      sha256sum -c --strict SHA256SUMS &&
      test "$(ls -A | grep -vx 'SHA256SUMS\(.sig\)\?' | sort)" = "$(cut -c67- SHA256SUMS | sort)"
  ) >"$E2E_TMP/check" 2>&1
}
if outside_check "$medium"; then ok "README's outside check passes the medium"; else
  fail "the outside check: $(cat "$E2E_TMP/check")"
fi

# trusted_install MEDIUM [KEY]: install.sh --trust onto a fresh C:, unattended; its status.
trusted_install() {
  rm -rf "$E2E_TMP/c"
  mkdir -p "$E2E_TMP/c"
  printf 'drive = C\n' >"$E2E_TMP/answers"
  DOS_DRIVES="C=$E2E_TMP/c" DOS_FREE="C=20000000" \
    "$1/install.sh" --trust "${2:-$E2E_TMP/vendor-key.pub}" --answers "$E2E_TMP/answers" \
    --no-screen >"$E2E_TMP/out" 2>"$E2E_TMP/err" </dev/null
}
trusted_install "$medium"
check "install.sh --trust installs the signed medium" "$?" 0
check "into C:\\BSP" "$(cd "$E2E_TMP/c/BSP" && printf '%s ' *)" "LIESMICH.TXT bsp werte.dat "
trusted_install "$medium" "$E2E_TMP/other-key.pub"
check "install.sh --trust with another key: status 3" "$?" 3
check "nothing written" "$(ls "$E2E_TMP/c")" ""
check "and why" "$(tr '\n' ' ' <"$E2E_TMP/err" | tr -s ' ')" \
  "install.sh: Das Medium wird nicht installiert: SHA256SUMS ist nicht mit dem Schlüssel $E2E_TMP/other-key.pub signiert. "

# copy_medium NAME: a copy of the signed medium to spoil.
copy_medium() {
  rm -rf "${E2E_TMP:?}/$1"
  cp -a "$medium" "$E2E_TMP/$1"
  printf '%s' "$E2E_TMP/$1"
}
# An archive changed, its XXH128 line and its SHA-256 line written anew: only the signature
# tells.
tampered=$(copy_medium tampered)
printf 'x' >>"$tampered/BSP.002"
(cd "$tampered" && sed -i "s/^.*  BSP.002\$/$(xxh128sum BSP.002 2>/dev/null | sed 's/[\/&]/\\&/g')/" BSP.SUM &&
  sed -i "s/^.*  BSP.002\$/$(sha256sum BSP.002 | sed 's/[\/&]/\\&/g')/" BSP.SUM SHA256SUMS)
(cd "$tampered" && sed -i "s/^.*  BSP.SUM\$/$(sha256sum BSP.SUM | sed 's/[\/&]/\\&/g')/" SHA256SUMS)
if (cd "$tampered" && xxh128sum -c --quiet BSP.SUM && sha256sum -c --quiet SHA256SUMS) >/dev/null 2>&1; then
  ok "the tampered medium passes both lists"
else
  fail "the tampered medium should pass its rewritten lists"
fi
if outside_check "$tampered"; then fail "the outside check passed a tampered medium"; else
  ok "the outside check refuses the tampered medium"
fi
unsigned=$(copy_medium unsigned)
rm "$unsigned/SHA256SUMS.sig"
if outside_check "$unsigned"; then fail "the outside check passed an unsigned medium"; else
  ok "the outside check refuses a medium without its signature"
fi
resigned=$(copy_medium resigned)
rm "$resigned/SHA256SUMS.sig"
ssh-keygen -q -Y sign -f "$E2E_TMP/other-key" -n file "$resigned/SHA256SUMS" 2>/dev/null
if outside_check "$resigned"; then fail "the outside check passed another key's signature"; else
  ok "the outside check refuses another key's signature"
fi
added=$(copy_medium added)
cp "$root/docs/examples/beispiel/PRODUKT.TXT" "$added/produkt.txt"
if outside_check "$added"; then fail "the outside check passed a file the list leaves out"; else
  ok "the outside check refuses a file the list leaves out"
fi

# The demo medium signs as well, and is made again over its signed self.
demo="$E2E_TMP/demo"
for round in 1 2; do
  if "$root/tools/make-medium.sh" --sign "$E2E_TMP/vendor-key" "$demo" "$build" >"$E2E_TMP/log" 2>&1 &&
    outside_check "$demo"; then
    ok "the signed demo medium, made $round time(s), passes the outside check"
  else
    fail "the signed demo medium ($round): $(cat "$E2E_TMP/log" "$E2E_TMP/check")"
  fi
done

# A vendor with an installed tree: cmake --install, then make-medium --product --sign from
# it; the medium installs under --trust.
prefix="$E2E_TMP/prefix"
cmake --install "$build" --prefix "$prefix" >"$E2E_TMP/log" 2>&1 || fail "cmake --install: $(cat "$E2E_TMP/log")"
installed="$E2E_TMP/installed-medium"
if "$prefix/bin/make-medium" --product "$vendor/PRODUKT.TXT" --sign "$E2E_TMP/vendor-key" \
  "$installed" >"$E2E_TMP/log" 2>&1; then
  ok "the installed make-medium made a signed medium"
else
  fail "the installed make-medium: $(cat "$E2E_TMP/log")"
fi
check "its files" "$(cd "$installed" && printf '%s ' *)" \
  "BSP.001 BSP.002 BSP.SUM HELP.HIX HELP.HLP LIESMICH.TXT PRODUKT.TXT SHA256SUMS SHA256SUMS.sig install.sh installer "
if (cd "$installed" && xxh128sum -c --quiet BSP.SUM) >/dev/null 2>&1 && outside_check "$installed"; then
  ok "it passes xxh128sum -c and the outside check"
else
  fail "the installed tool's medium does not check: $(cat "$E2E_TMP/check")"
fi
trusted_install "$installed"
check "it installs under --trust" "$?" 0
check "into C:\\BSP" "$(cd "$E2E_TMP/c/BSP" && printf '%s ' *)" "LIESMICH.TXT bsp werte.dat "

# refused_by_launcher MEDIUM WHAT: install.sh --trust refuses it with 3, writing nothing.
refused_by_launcher() {
  trusted_install "$1"
  local status=$?
  if [ "$status" -eq 3 ] && [ -z "$(ls "$E2E_TMP/c")" ]; then
    ok "install.sh --trust refuses $2, nothing written ($(tr '\n' ' ' <"$E2E_TMP/err" | tr -s ' '))"
  else
    fail "install.sh --trust on $2: status $status, C: holds [$(ls "$E2E_TMP/c")]: $(cat "$E2E_TMP/err")"
  fi
}
refused_by_launcher "$tampered" "the tampered medium"
refused_by_launcher "$unsigned" "a medium without its signature"
refused_by_launcher "$resigned" "another key's signature"
refused_by_launcher "$added" "a file the list leaves out"
# Under --trust even --version runs nothing from a medium that fails.
"$unsigned/install.sh" --trust "$E2E_TMP/vendor-key.pub" --version >"$E2E_TMP/out" 2>/dev/null
check "install.sh --trust --version on an unsigned medium: status 3" "$?" 3
check "and the installer did not answer" "$(cat "$E2E_TMP/out")" ""
# Its archive changed, its lines not: the signature holds, the file does not.
changed=$(copy_medium changed)
printf 'x' >>"$changed/BSP.001"
refused_by_launcher "$changed" "a file that differs from SHA256SUMS"

e2e_finish
