#!/usr/bin/env bash
# The project's test command: three builds, so that neither an optimised build nor a second
# compiler can break unseen, without running everything three times.
#   build/          g++: every test, the end-to-end runs in tmux among them
#   build-clang/    clang with AddressSanitizer and UndefinedBehaviorSanitizer: the unit and
#                   scenario tests, and each fuzzer for a short, fixed number of inputs
#   build-release/  g++ Release (-O3): everything compiled, the unit and scenario tests
# The checks of the whole tree (label lint: the scripts' shellcheck run) run in build/ only.
# Without clang the sanitizer build is made with g++ (build-asan/) and has no fuzzers.
# Warnings are errors only under CI (CI set); a user's newer compiler may warn where ours
# does not. Under CI a test that finds a tool missing fails; elsewhere it is skipped, saying
# so. CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL set the parallel jobs (by default:
# the build tool's own choice, and one test per core). Ends with each build's summary (every
# test skipped with its reason), the time and the bytes that reached the disk, and a non-zero
# status when anything failed.
set -euo pipefail
cd "$(dirname "$0")/.." || exit 1

ci=0
case ${CI:-} in
  "" | 0 | false) ;;
  *) ci=1 ;;
esac
if ! tools/install-deps.sh --tests; then
  [ $ci -eq 0 ] || exit 1
  echo "check.sh: going on without them; the tests that need them are skipped"
fi
werror=OFF
[ $ci -eq 0 ] || werror=ON
generator=(-G Ninja)
command -v ninja >/dev/null || generator=(-G "Unix Makefiles")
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
  # The debugging information compressed (-gz): the builds' objects are most of what this
  # command writes to the disk.
  if ! cmake -S . -B "$dir" "${generator[@]}" -DWERROR=$werror "-DCMAKE_CXX_FLAGS=${CXXFLAGS:-} -gz" \
    "$@" >/dev/null; then
    summary+=("$name: configuring failed")
    failed=1
    return
  fi
  if ! cmake --build "$dir" 2>&1 | tee "$dir/build.log"; then
    line=$(grep -m1 'error:' "$dir/build.log" || grep -m1 FAILED "$dir/build.log" || true)
    summary+=("$name: the build failed: ${line:-see $dir/build.log}")
    failed=1
    return
  fi
  local status=0
  (cd "$dir" && ctest --output-on-failure -j "$tests" "${ctest_options[@]}") | tee "$dir/check.log" ||
    status=$?
  line=$(grep -E 'tests passed|No tests were found' "$dir/check.log" | tail -1 || true)
  summary+=("$name ($((SECONDS - start)) s): ${line:-ctest gave no summary}")
  # Each test that did not run or failed; a skipped one with the reason it gave.
  local reasons test
  reasons=$(tools/skipped-tests.sh "$dir")
  while IFS= read -r line; do
    if [[ $line =~ ^[0-9]+\ -\ (.+)\ \(Skipped\)$ ]]; then
      test=${BASH_REMATCH[1]}
      line+=": $(awk -F '\t' -v test="$test" '$1 == test { print $2; found = 1; exit }
        END { if (!found) print "no reason given" }' <<<"$reasons")"
    fi
    summary+=("    $line")
  done < <(
    sed -n '/The following tests \(FAILED\|did not run\):/,/^$/p' "$dir/check.log" |
      grep -E '^[[:space:]]+[0-9]+ - ' | sed 's/^[[:space:]]*//' || true)
  line=$(grep -c 'warning:' "$dir/build.log" || true)
  [ "$line" -eq 0 ] || summary+=("    $line compiler warnings in what was compiled: $dir/build.log")
  [ "$status" -eq 0 ] || failed=1
}

run "g++, all tests" build -- -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Read by the sanitized builds only.
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
if command -v clang++ >/dev/null; then
  # -O1 keeps the sanitized tests and the fuzzers quick; the end-to-end runs stay in build/.
  run "clang, ASan+UBSan, unit tests and fuzzers" build-clang -LE 'e2e|lint' -- \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
    -DSANITIZE=ON -DFUZZ=ON -DLARGE_COPY_ON_DISK=OFF
else
  echo "(no clang: the sanitizer build uses g++ and has no fuzzers)"
  run "g++, ASan+UBSan, unit tests" build-asan -LE 'e2e|lint' -- -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DLARGE_COPY_ON_DISK=OFF
fi
run "g++ Release, unit tests" build-release -LE 'e2e|lint' -- -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_BUILD_TYPE=Release -DLARGE_COPY_ON_DISK=OFF

echo
echo "== summary"
printf '  %s\n' "${summary[@]}"
# The bytes that reached the disk from this run and every program it waited for (the kernel
# adds a child's to its parent's when it ends): those written, less those deleted or
# truncated before their writeback.
written=$(awk '/^write_bytes:/ { w = $2 } /^cancelled_write_bytes:/ { c = $2 }
  END { if (w != "") printf "%.0f MB reached the disk (%.0f MB written, %.0f MB of them deleted before writeback)", (w - c) / 1e6, w / 1e6, c / 1e6 }' \
  /proc/$$/io 2>/dev/null || true)
echo "  whole run: $SECONDS s${written:+, $written}"
exit $failed
