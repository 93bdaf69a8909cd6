#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the fuzz targets with clang into build-fuzz/ (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 30), seeded from the tests'
# fixtures, the composed songs and the program's pictures. Fails on any finding; a finding's input
# is kept in build-fuzz/findings/TARGET/. Needs the normal build in build/ for the seeds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build="$root/build-fuzz"

if [[ ! -x "$root/build/tests/fuzz/write_seeds" || ! -d "$root/build/data" ]]; then
  "$root/tools/build.sh" "$root/build"
fi
"$root/tools/build.sh" "$build" -DZOQ_FUZZ=ON -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14

seeds="$build/seeds"
rm -rf "$seeds" "$build/corpus" "$build/findings"
"$root/build/tests/fuzz/write_seeds" "$seeds"
mkdir -p "$seeds/jpeg" "$seeds/png"
cp "$root"/ui/art/*.jpg "$seeds/jpeg/"
cp "$root"/ui/art/*.png "$seeds/png/"
cp "$root"/build/data/*.xm "$seeds/module/"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

targets=(module label_text jpeg png)
failed=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  inputs=("$seeds/$target")
  if [[ -d "$root/tests/fuzz/regressions/$target" ]]; then
    inputs+=("$root/tests/fuzz/regressions/$target")
  fi
  log="$build/$target.log"
  # A unit that runs for 10 s, or needs more than 2 GiB, is a finding as much as a crash is.
  if "$build/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "${inputs[@]}" >"$log" 2>&1; then
    result="no finding"
  else
    result="FINDING (see $log and $findings/)"
    failed=$((failed + 1))
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "fuzz $target: ${runs:-?} executions in ${seconds} s, $result"
done
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
[[ $failed -eq 0 ]]
