#!/usr/bin/env bash
# Regenerates the installer's screens into a scratch directory and compares them with the ones
# committed under docs/screens.
#   compare.sh SCREENS_TOOL SOURCE_DIR OUT_DIR
set -uo pipefail
tool=$1 root=$2 out=$3
rm -rf "$out"
"$tool" "$root/tools/helpc/demo_help.txt" "$out" || { echo "the screens tool failed"; exit 1; }
# Each picture must be well-formed XML, or a browser shows nothing.
if command -v xmllint >/dev/null; then
  xmllint --noout "$out"/*.svg || { echo "a picture is not well-formed XML"; exit 1; }
fi
if ! diff -r "$root/docs/screens" "$out" >"$out.diff"; then
  head -60 "$out.diff"
  echo
  echo "The screens in docs/screens differ from what the program shows now (full diff: $out.diff)."
  echo "If the change is intended, update them with: tools/screens/update.sh BUILD_DIR"
  exit 1
fi
echo "docs/screens match the program"
