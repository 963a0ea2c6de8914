#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test:
#   scripts/test.sh           the full run, as CI runs it
#   scripts/test.sh --quick   build and unit tests only, for quick checks while working
# The full run adds the non-GUI suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz targets: each replays its seed and
# regression inputs, then explores new inputs for a bounded time.
#
# Every build directory is configured with every option its stage needs, so a
# directory configured by hand or by scripts/run.sh never leaves a stage with
# nothing to run; ctest fails when it finds no test.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=false
case "${1:-}" in
  --quick) quick=true ;;
  "") ;;
  *) echo "Usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

scripts/setup.sh
jobs=$(nproc)
# The exploration tries a fixed number of new inputs a target (about a
# minute or two each here) from a seed taken from the commit under test: every
# commit explores inputs no earlier run tried, yet a red run can be repeated,
# on any machine, from the seed it prints. VARNOLT_FUZZ_SEED and
# VARNOLT_FUZZ_RUNS (a count for every target) set a hunt of one's own.
declare -A fuzz_runs=([engine]=100000 [html]=30000 [text_file]=300000)
fuzz_seed=${VARNOLT_FUZZ_SEED:-$(git rev-parse --short=7 HEAD 2>/dev/null | sed 's/^/0x/' || true)}
fuzz_seed=$(( ${fuzz_seed:-$RANDOM} % 2147483647 + 1 ))
# A safety net only: a run that hits it ends without failing.
fuzz_time_limit=900

run_ctest() {
  ctest --test-dir "$1" --output-on-failure --no-tests=error --parallel "$jobs"
}

stage_unit_tests() {
  echo "== Build and test"
  scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOLT_WERROR=ON \
    -DVARNOLT_BUILD_TESTS=ON -DVARNOLT_BUILD_GUI=ON -DVARNOLT_BUILD_BENCH=ON \
    -DVARNOLT_SANITIZE=OFF -DVARNOLT_FUZZ=OFF
  run_ctest build
}

stage_sanitizers() {
  echo "== Sanitizers (address, undefined)"
  scripts/build.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVARNOLT_WERROR=ON \
    -DVARNOLT_BUILD_TESTS=ON -DVARNOLT_BUILD_GUI=OFF -DVARNOLT_BUILD_BENCH=OFF \
    -DVARNOLT_SANITIZE=ON -DVARNOLT_FUZZ=OFF
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_ctest build-sanitize
}

# Limits shared by every fuzz run. Exploration keeps inputs short so that each
# second tries many; the replay runs the long seeds whole.
fuzz_limits=(-timeout=20 -rss_limit_mb=4096)
fuzz_artifacts=build-fuzz/artifacts

# What a failed run said, without libFuzzer's progress lines.
fuzz_failure() {
  grep -vE '^#[0-9]+[[:space:]]' "$1" | tail -n 60
}

# The fuzz targets' names, from their sources: fuzz/<name>_fuzz.cpp.
fuzz_names() {
  for source in fuzz/*_fuzz.cpp; do
    local stem=${source##*/}
    echo "${stem%_fuzz.cpp}"
  done
}

# The stored inputs of one target: its seeds and one file per fault found.
stored_inputs() {
  find "fuzz/corpus/$1" "fuzz/regressions/$1" -type f ! -name 'README*' | sort
}

# Runs every stored input of a target once; fails on the first that breaks it.
replay() {
  local name=$1 log=$fuzz_artifacts/$1-replay.log
  local inputs
  mapfile -t inputs < <(stored_inputs "$name")
  if [[ ${#inputs[@]} -eq 0 ]]; then
    echo "fuzz_$name has no seed inputs in fuzz/corpus/$name"
    return 1
  fi
  if ! "build-fuzz/fuzz/fuzz_$name" "${fuzz_limits[@]}" "${inputs[@]}" >"$log" 2>&1; then
    fuzz_failure "$log"
    echo "fuzz_$name failed on a stored input (log: $log)"
    return 1
  fi
  echo "-- $name: replayed ${#inputs[@]} stored inputs"
}

# The edges covered (libFuzzer's "cov:") at a run's INITED or DONE line.
edges_at() {
  grep -E "^#[0-9]+[[:space:]]+$1" "$2" | grep -oE 'cov: [0-9]+' | grep -oE '[0-9]+' || true
}

# Explores from the stored inputs and what earlier runs found (kept in
# build-fuzz/corpus/<name>); an input that breaks the target is written to
# build-fuzz/artifacts/<name>/ and fails the run.
explore() {
  local name=$1 log=$fuzz_artifacts/$1-explore.log
  local corpus=build-fuzz/corpus/$name
  local runs=${VARNOLT_FUZZ_RUNS:-${fuzz_runs[$name]:-100000}}
  # Inputs of the open fault that fuzz/html_fuzz.cpp describes are kept here
  # and reported, not stopped at.
  local losses=build-fuzz/guard-losses/$name
  mkdir -p "$corpus" "$fuzz_artifacts/$name" "$losses"
  # A target's dictionary (fuzz/<name>.dict) gives the tokens that reach the
  # rarer states of what it parses.
  local dictionary=()
  [[ -f fuzz/$name.dict ]] && dictionary=(-dict="fuzz/$name.dict")
  if ! VARNOLT_FUZZ_GUARD_LOSSES=$losses \
      "build-fuzz/fuzz/fuzz_$name" "${fuzz_limits[@]}" "${dictionary[@]}" -max_len=4096 -seed="$fuzz_seed" \
      -runs="$runs" -max_total_time="$fuzz_time_limit" -print_final_stats=1 \
      -artifact_prefix="$fuzz_artifacts/$name/" \
      "$corpus" "fuzz/corpus/$name" "fuzz/regressions/$name" >"$log" 2>&1; then
    fuzz_failure "$log"
    local written
    written=$(grep -oE 'Test unit written to .*' "$log" || echo "see $log")
    echo "fuzz_$name broke on a new input ($written); seed $fuzz_seed repeats the run."
    echo "Keep it: copy it into fuzz/regressions/$name/ under a name that says the fault."
    return 1
  fi
  local before after executed seconds
  before=$(edges_at INITED "$log")
  after=$(edges_at DONE "$log")
  executed=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  seconds=$(grep -oE 'Done [0-9]+ runs in [0-9]+ second' "$log" | grep -oE '[0-9]+ second' | grep -oE '[0-9]+' || true)
  echo "-- $name: ${executed:-?} inputs in ${seconds:-?} s; edges covered: ${before:-?} by the" \
       "stored and earlier inputs, ${after:-?} after exploring"
  local kept
  kept=$(find "$losses" -type f | wc -l)
  if [[ $kept -gt 0 ]]; then
    echo "   $kept inputs lose text in the HTML guard, an open fault;" \
         "kept in $losses/"
  fi
}

stage_fuzz() {
  echo "== Fuzzing (stored inputs, then new inputs from seed $fuzz_seed)"
  CC=clang-14 CXX=clang++-14 scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARNOLT_WERROR=ON -DVARNOLT_FUZZ=ON -DVARNOLT_SANITIZE=ON \
    -DVARNOLT_BUILD_TESTS=OFF -DVARNOLT_BUILD_GUI=OFF -DVARNOLT_BUILD_BENCH=OFF
  mkdir -p "$fuzz_artifacts"
  local names
  mapfile -t names < <(fuzz_names)
  for name in "${names[@]}"; do
    for folder in "fuzz/corpus/$name" "fuzz/regressions/$name"; do
      [[ -d $folder ]] || { echo "fuzz_$name needs the folder $folder"; return 1; }
    done
  done
  # Every target runs even when an earlier one failed, so that one known
  # fault does not hide another.
  local failed=()
  for name in "${names[@]}"; do
    if ! replay "$name"; then failed+=("$name"); fi
  done
  for name in "${names[@]}"; do
    if [[ " ${failed[*]} " != *" $name "* ]] && ! explore "$name"; then failed+=("$name"); fi
  done
  if [[ ${#failed[@]} -gt 0 ]]; then
    echo "Fuzz targets that failed: ${failed[*]}"
    return 1
  fi
}

stage_package() {
  echo "== Debian package (build, lintian, contents, installed tree)"
  scripts/test_package.sh build-package
}

stage_windows() {
  echo "== Windows (mingw-w64 cross build, tests under Wine)"
  scripts/test_windows.sh
}

stage_unit_tests
if $quick; then
  echo "The tests in build/ passed (quick run: no sanitizer or fuzz stages)."
  exit 0
fi
stage_sanitizers
stage_fuzz
stage_package
stage_windows
echo "All tests passed."
