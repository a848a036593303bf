#!/usr/bin/env bash
# The project's test command: three builds, so that neither an optimised build nor a second
# compiler can break unseen, without running everything three times.
#   build/          g++: every test, the end-to-end runs in tmux among them
#   build-clang/    clang with AddressSanitizer and UndefinedBehaviorSanitizer: the unit and
#                   scenario tests, and each fuzzer for a short, fixed number of inputs
#   build-release/  g++ Release (-O3): everything compiled, the unit and scenario tests
# Without clang the sanitizer build is made with g++ (build-asan/) and has no fuzzers.
# Warnings are errors only under CI (CI set); a user's newer compiler may warn where ours
# does not. CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL set the parallel jobs (by
# default: ninja's own choice, and one test per core). Ends with each build's summary and a
# non-zero status when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh || exit 1

werror=OFF
case ${CI:-} in
  "" | 0 | false) ;;
  *) werror=ON ;;
esac
tests=${CTEST_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
summary=()
failed=0

# run NAME DIR CTEST-OPTIONS -- CMAKE-OPTIONS: configure, build, test, and note the outcome.
run() {
  local name=$1 dir=$2 ctest_options=() line start=$SECONDS
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    ctest_options+=("$1")
    shift
  done
  shift
  echo "== $name ($dir)"
  if ! cmake -S . -B "$dir" -G Ninja -DWERROR=$werror "$@" >/dev/null; then
    summary+=("$name: configuring failed")
    failed=1
    return
  fi
  if ! cmake --build "$dir" 2>&1 | tee "$dir/build.log"; then
    line=$(grep -m1 'error:' "$dir/build.log" || grep -m1 FAILED "$dir/build.log")
    summary+=("$name: the build failed: ${line:-see $dir/build.log}")
    failed=1
    return
  fi
  (cd "$dir" && ctest --output-on-failure -j "$tests" "${ctest_options[@]}") | tee "$dir/check.log"
  local status=${PIPESTATUS[0]}
  line=$(grep -E 'tests passed|No tests were found' "$dir/check.log" | tail -1)
  summary+=("$name ($((SECONDS - start)) s): ${line:-ctest gave no summary}")
  while IFS= read -r line; do summary+=("    $line"); done < <(
    sed -n '/The following tests FAILED:/,$p' "$dir/check.log" | grep -E '^[[:space:]]+[0-9]+ - ')
  line=$(grep -c 'warning:' "$dir/build.log")
  [ "$line" -eq 0 ] || summary+=("    $line compiler warnings in what was compiled: $dir/build.log")
  [ "$status" -eq 0 ] || failed=1
}

run "g++, all tests" build -- -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Read by the sanitized builds only.
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
if command -v clang++ >/dev/null; then
  # -O1 keeps the sanitized tests and the fuzzers quick; the end-to-end runs stay in build/.
  run "clang, ASan+UBSan, unit tests and fuzzers" build-clang -LE e2e -- \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
    -DSANITIZE=ON -DFUZZ=ON
else
  echo "(no clang: the sanitizer build uses g++ and has no fuzzers)"
  run "g++, ASan+UBSan, unit tests" build-asan -LE e2e -- -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON
fi
run "g++ Release, unit tests" build-release -LE e2e -- -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_BUILD_TYPE=Release

echo
echo "== summary"
printf '  %s\n' "${summary[@]}"
echo "  whole run: $SECONDS s"
exit $failed
