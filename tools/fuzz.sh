#!/usr/bin/env bash
# Builds the fuzzers (clang, libFuzzer with ASan and UBSan) in build-fuzz/ and runs each for a
# while, keeping what it found interesting in build-fuzz/fuzz/NAME/corpus for the next run.
#   tools/fuzz.sh [seconds per fuzzer (default 120) [fuzzer names...]]
# A crash stops its fuzzer and lands in build-fuzz/fuzz/NAME/crash-*; replay one with
#   build-fuzz/tests/fuzz/NAME_fuzz build-fuzz/fuzz/NAME/crash-...
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=${1:-120}
shift || true
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(help input_decoder)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DFUZZ=ON -DBUILD_TESTS=OFF >/dev/null || exit 1
targets=(tavoren_helpc)
for name in "${names[@]}"; do targets+=("${name}_fuzz"); done
cmake --build "$build" --target "${targets[@]}" || exit 1

failed=()
for name in "${names[@]}"; do
  echo "== $name: $seconds s"
  "$root/tests/fuzz/fuzz_run.sh" "$build" "$name" -max_total_time="$seconds" -print_final_stats=1 ||
    failed+=("$name")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "found faults: ${failed[*]} (see build-fuzz/fuzz/NAME/crash-*)"
  exit 1
fi
echo "no faults found"
