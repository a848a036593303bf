#!/usr/bin/env bash
# The built binary's answers to a bad host configuration and to a missing terminal: a message
# on standard error, exit status 0, nothing written.
set -u
build=${1:?build directory}
bin="$build/installer"
fail=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

check() {  # name, expected stderr part, env assignments...
  local name=$1 want=$2
  shift 2
  local status
  env "$@" "$bin" </dev/null >"$tmp/out" 2>"$tmp/err"
  status=$?
  if [ "$status" -ne 0 ] || ! grep -qF -- "$want" "$tmp/err" || [ -s "$tmp/out" ]; then
    echo "FAIL $name: status $status, stderr: $(cat "$tmp/err"), stdout: $(cat "$tmp/out")"
    fail=1
  else
    echo "ok   $name"
  fi
}

mkdir "$tmp/c"
check "entry without =" '"C"' DOS_DRIVES="C"
check "letter outside A-Z" '"1=/tmp"' DOS_DRIVES="1=/tmp"
check "missing directory" '"C=/no/such/dir"' DOS_DRIVES="C=/no/such/dir"
check "free space not a number" '"C=much"' DOS_DRIVES="C=$tmp/c" DOS_FREE="C=much"
check "a drive named twice" "DOS_DRIVES: drive C: is named twice (\"C=$tmp/c\" and \"c=/tmp\")" \
  DOS_DRIVES="C=$tmp/c;D=$tmp/c;c=/tmp"
check "free space given twice" 'DOS_FREE: drive D: is named twice ("D=7000000" and "D=1")' \
  DOS_DRIVES="C=$tmp/c" DOS_FREE="D=7000000;D=1"
check "program on no drive" "lies on no drive" DOS_DRIVES="A=$tmp/c"
check "no terminal" "installer: needs a terminal" DOS_DRIVES="C=$tmp/c"
check "no hard disk" "installer: DOS_DRIVES names no hard-disk drive (C: to Z:)" DOS_DRIVES=""
check "only empty entries" "DOS_DRIVES names no hard-disk drive" DOS_DRIVES=";;"
check "only the medium, no HOME" "DOS_DRIVES names no hard-disk drive" \
  -u HOME DOS_DRIVES="A=$(dirname "$bin")"
check "a hard disk after a gap" "so E: would never be offered" DOS_DRIVES="C=$tmp/c;E=$tmp/c"
check "HOME unset, no DOS_DRIVES" "installer: HOME is not set; name the drives in DOS_DRIVES" \
  -u HOME -u DOS_DRIVES
check "HOME no directory, no DOS_DRIVES" "HOME ($tmp/nohome) is no directory" \
  -u DOS_DRIVES HOME="$tmp/nohome"
# The program 2 + 1 + 70 + 1 + 9 = 83 characters deep as a DOS path on A:.
deep="$tmp/$(printf 'd%.0s' {1..70})"
mkdir -p "$deep" && cp "$bin" "$deep/installer"
bin="$deep/installer" check "program path longer than a DOS path" \
  "the program's path on drive A:, A:\\$(printf 'd%.0s' {1..70})\\installer, is too long" \
  DOS_DRIVES="A=$tmp;C=$tmp/c"
# Program folders that their DOS path does not name: a backslash in a name, and a folder
# whose upper-case name is another folder's (the archives would be taken from there).
mkdir -p "$tmp/back\\slash" "$tmp/foo" "$tmp/FOO"
cp "$bin" "$tmp/back\\slash/installer" && cp "$bin" "$tmp/foo/installer"
bin="$tmp/back\\slash/installer" check "a backslash in the program's folder name" \
  "the program's folder $tmp/back\\slash cannot be named as a DOS path on drive A:" \
  DOS_DRIVES="A=$tmp;C=$tmp/c"
bin="$tmp/foo/installer" check "the program's folder FOO in upper case is another" \
  "the program's folder $tmp/foo cannot be named as a DOS path on drive A:" \
  DOS_DRIVES="A=$tmp;C=$tmp/c"
[ -z "$(ls -A "$tmp/c")" ] || { echo "FAIL: something was written to C:"; fail=1; }
exit $fail
