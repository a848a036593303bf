#!/usr/bin/env bash
# Signs an installation medium: SHA256SUMS, a sha256sum line for every file of the medium, and
# SHA256SUMS.sig, its OpenSSH signature (ssh-keygen -Y sign, namespace "file") with the vendor's
# key. Whoever holds the public key checks the medium from outside it, before anything on it
# runs (README: "A signed medium").
#
#   sign-medium.sh KEY DIR   KEY: the private key file (ssh-keygen -t ed25519 makes one)
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: sign-medium.sh KEY DIR" >&2; exit 2; }
key=$1 medium=$2
command -v ssh-keygen >/dev/null || { echo "sign-medium.sh: ssh-keygen is missing (Debian package openssh-client)" >&2; exit 1; }
command -v sha256sum >/dev/null || { echo "sign-medium.sh: sha256sum is missing (coreutils)" >&2; exit 1; }
[ -r "$key" ] || { echo "sign-medium.sh: $key: no readable key" >&2; exit 1; }
case $key in /*) ;; *) key=$PWD/$key ;; esac
cd -- "$medium"
rm -f SHA256SUMS SHA256SUMS.sig
files=()
for entry in * .[!.]*; do
  [ -e "$entry" ] || continue
  [ -f "$entry" ] || { echo "sign-medium.sh: $medium/$entry is not a file; a medium is one directory of files" >&2; exit 1; }
  files+=("$entry")
done
sha256sum -- "${files[@]}" >SHA256SUMS
ssh-keygen -Y sign -f "$key" -n file SHA256SUMS
echo "Signed: $medium/SHA256SUMS and SHA256SUMS.sig"
