#!/usr/bin/env bash
# skipped-tests.sh BUILD: the reasons the tests of the build's last ctest run gave for a skip
# ("SKIP ..." from the end-to-end scripts, the message after GoogleTest's "Skipped"), one a
# line: "NAME<tab>REASON", for tools/check.sh's summary.
set -euo pipefail
log=${1:?build directory}/Testing/Temporary/LastTest.log
[ -r "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[^:]*: /, "", name); reason = ""; next_line = 0; next }
  next_line { next_line = 0; if (reason == "" && $0 !~ /^\[  SKIPPED/) reason = $0 }
  /: Skipped$/ { next_line = 1 }
  /^SKIP / && reason == "" { reason = substr($0, 6) }
  /^"[^"]+" end time:/ && reason != "" { print name "\t" reason; reason = "" }
' "$log"
