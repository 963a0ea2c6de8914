#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: the full suite, the
# non-GUI suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and each fuzz target on a repeatable run of generated inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
# Each fuzz target runs a fixed number of inputs from a fixed seed, so that a
# run is repeatable: the same inputs in the same order, whatever the machine's
# speed. The time limit is only a safety net.
declare -A fuzz_runs=([engine]=400000 [html]=60000)
fuzz_time_limit=600

echo "== Build and test"
scripts/build.sh build
ctest --test-dir build --output-on-failure --parallel "$jobs"

echo "== Sanitizers (address, undefined)"
scripts/build.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVARNOLT_SANITIZE=ON \
  -DVARNOLT_BUILD_GUI=OFF -DVARNOLT_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs"

echo "== Fuzzing (a fixed seed and number of inputs a target)"
CC=clang-14 CXX=clang++-14 scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNOLT_FUZZ=ON -DVARNOLT_SANITIZE=ON -DVARNOLT_BUILD_GUI=OFF \
  -DVARNOLT_BUILD_TESTS=OFF -DVARNOLT_BUILD_BENCH=OFF
artifacts=build-fuzz/artifacts
mkdir -p "$artifacts"
for target in build-fuzz/fuzz/fuzz_*; do
  name=${target##*/fuzz_}
  corpus=$(mktemp -d)
  log=$artifacts/$name.log
  [[ -d fuzz/corpus/$name ]] && cp -r "fuzz/corpus/$name/." "$corpus/"
  echo "-- $name"
  if ! "$target" -seed=1 -runs="${fuzz_runs[$name]:-100000}" -max_total_time="$fuzz_time_limit" \
      -rss_limit_mb=4096 -timeout=20 \
      -artifact_prefix="$artifacts/$name-" -print_final_stats=1 "$corpus" >"$log" 2>&1; then
    cat "$log"
    echo "fuzz_$name failed; the input that broke it is in $artifacts/"
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$log" || tail -n 2 "$log"
  rm -rf "$corpus"
done

echo "== Debian package (build, lintian, contents, installed tree)"
scripts/test_package.sh build-package

echo "All tests passed."
