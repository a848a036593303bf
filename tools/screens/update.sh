#!/usr/bin/env bash
# Writes the installer's screens into docs/screens (SVG and text), from a build's screens tool.
#   update.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
ninja -C "$build" screens
rm -rf "$root/docs/screens"
"$build/tools/screens/screens" "$root/tools/helpc/demo_help.txt" "$root/docs/screens"
echo "docs/screens written from $build"
