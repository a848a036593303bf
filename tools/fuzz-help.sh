#!/usr/bin/env bash
# Builds the help viewer's fuzz target with clang and libFuzzer (with ASan and UBSan) in
# build-fuzz/ and runs it.
#   tools/fuzz-help.sh [seconds [more libFuzzer options...]]
# Seeds are the demo help and a few small pairs; crashes land in build-fuzz/crash-*.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-fuzz
seconds=${1:-120}
shift || true
mkdir -p "$out/corpus" "$out/seeds"

flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -Wall -Wextra -Werror -I"$root")
sanitize=(-fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
library=("$root"/devices/*.cpp "$root"/textui/*.cpp)

clang++ "${flags[@]}" "${sanitize[@]}" "${library[@]}" "$root/tests/fuzz/help_fuzz.cpp" \
  -ltinfo -o "$out/help_fuzz"
clang++ "${flags[@]}" "${library[@]}" "$root/tools/helpc/main.cpp" -ltinfo -o "$out/helpc"

# A seed: flags, topic, no steps, the index length, the index, the text.
seed() {
  local name=$1 base=$2 flags=$3 topic=$4
  local n
  n=$(stat -c %s "$base.HIX")
  {
    printf "\\x$(printf %02x "$flags")\\x$(printf %02x $((topic & 255)))\\x$(printf %02x $((topic >> 8)))\\x00"
    printf "\\x$(printf %02x $((n & 255)))\\x$(printf %02x $((n >> 8)))"
    cat "$base.HIX" "$base.HLP"
  } >"$out/seeds/$name"
}
"$out/helpc" -o "$out/demo" "$root/tools/helpc/demo_help.txt"
seed demo "$out/demo" 0 0
printf 'topic 0 A\n| x\nsee 0 1\ntopic 1 B\nsee 1\n' >"$out/small.txt"
"$out/helpc" -o "$out/small" "$out/small.txt"
seed small "$out/small" 0 0
seed small-topic "$out/small" 1 1

cd "$out"
./help_fuzz -max_total_time="$seconds" -timeout=10 -max_len=16384 -artifact_prefix="$out/" \
  "$@" corpus seeds
