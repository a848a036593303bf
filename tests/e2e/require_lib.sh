# shellcheck shell=bash
# What an end-to-end test needs, checked before it starts (sourced, not run). A test that
# lacks a tool ends at once with the status ctest reports as skipped (SKIP_RETURN_CODE in
# tests/CMakeLists.txt), saying what is missing. Under CI a missing tool is a failure, since
# CI installs every tool the tests need; only a refusal by the kernel (a mount, a loop
# device) may skip there.
E2E_SKIP=77

e2e_under_ci() {
  case ${CI:-} in
    "" | 0 | false) return 1 ;;
    *) return 0 ;;
  esac
}

# e2e_require COMMAND...: skips the test (under CI: fails it) unless every command is there.
e2e_require() {
  local missing=() command
  for command in "$@"; do
    command -v "$command" >/dev/null 2>&1 || missing+=("$command")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if e2e_under_ci; then
    echo "FAIL needs ${missing[*]}, which CI must install (tools/install-deps.sh --tests)"
    exit 1
  fi
  echo "SKIP needs ${missing[*]} (tools/install-deps.sh --tests installs it)"
  exit "$E2E_SKIP"
}

# e2e_skip_refused REASON...: the kernel refused what the test needs (a mount, a loop
# device); skipped, under CI too.
e2e_skip_refused() {
  echo "SKIP $*"
  exit "$E2E_SKIP"
}
