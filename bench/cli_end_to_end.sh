#!/usr/bin/env bash
# Times varnolt-cli end to end (process start and file reading included) on
# a generated 20 MB-per-side pair against a straightforward hash-set
# implementation, and prints the ratio of the two (target: at most 0.2).
#
#   bench/cli_end_to_end.sh [BUILD_DIR]     (default: build; needs varnolt-cli built)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cli=$build/varnolt-cli
megabytes=${VARNOLT_E2E_MB:-20}
runs=${VARNOLT_E2E_RUNS:-3}
[[ -x $cli ]] || { echo "no $cli: build it first (scripts/build.sh $build)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cxx=${CXX:-c++}
"$cxx" -O2 -std=c++20 -Ibench bench/tools/make_text_pair.cpp bench/common/bench_support.cpp \
  -o "$work/make_text_pair"
"$cxx" -O2 -std=c++20 bench/tools/hash_set_reference.cpp -o "$work/hash_set_reference"
"$work/make_text_pair" $((megabytes * 1000 * 1000)) "$work/left.txt" "$work/right.txt"

# Runs the command $runs times and prints its best wall time and its best
# processor time (user + system), in seconds; keeps its output in
# $work/output. On a shared machine the processor times are the steadier.
best_times() {
  local best_wall="" best_cpu="" wall cpu
  local TIMEFORMAT='%R %U %S'
  for ((i = 0; i < runs; i++)); do
    read -r wall cpu < <({ time "$@" >"$work/output"; } 2>&1 |
      awk '{ printf "%s %.3f\n", $1, $2 + $3 }')
    best_wall=$(awk -v a="$wall" -v b="${best_wall:-$wall}" 'BEGIN { print (a < b ? a : b) }')
    best_cpu=$(awk -v a="$cpu" -v b="${best_cpu:-$cpu}" 'BEGIN { print (a < b ? a : b) }')
  done
  echo "$best_wall $best_cpu"
}

read -r tool_wall tool_cpu < <(best_times "$cli" --no-html "$work/left.txt" "$work/right.txt")
tool_percent=$(cat "$work/output")
read -r ref_wall ref_cpu < <(best_times "$work/hash_set_reference" "$work/left.txt" "$work/right.txt")
ref_percent=$(cat "$work/output")

echo "Pair: ${megabytes} MB per side, L = 5, best of $runs runs (wall / processor seconds)"
echo "varnolt-cli --no-html: ${tool_wall} / ${tool_cpu} s (percent ${tool_percent})"
echo "hash-set reference:    ${ref_wall} / ${ref_cpu} s (percent ${ref_percent})"
awk -v tw="$tool_wall" -v rw="$ref_wall" -v tc="$tool_cpu" -v rc="$ref_cpu" \
  'BEGIN { printf "ratio: %.3f wall, %.3f processor (target: at most 0.2)\n", tw / rw, tc / rc }'
