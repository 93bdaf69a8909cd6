#!/usr/bin/env bash
# Sets everything up on Debian 12, builds, and runs every test: once on the normal build, then
# under ThreadSanitizer, then under AddressSanitizer with UndefinedBehaviorSanitizer; then runs
# each fuzz target for 30 s (tools/fuzz.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup-debian.sh"

run_suite() {
  local dir=$1
  shift
  echo "=== $(basename "$dir")"
  "$root/tools/build.sh" "$dir" "$@"
  (cd "$dir" && ctest --output-on-failure -j 2)
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

run_suite "$root/build"
run_suite "$root/build-tsan" -DZOQ_SANITIZE=thread
run_suite "$root/build-asan" -DZOQ_SANITIZE=address
"$root/tools/fuzz.sh" 30
