#!/usr/bin/env bash
# Times varnolt-cli end to end (process start and file reading included) on
# generated pairs and prints each target's figure beside its goal, every ratio
# taken within this one run:
#   - 20 MB per side, HTML off, L = 5: against a straightforward hash-set
#     implementation, and against the floor, a bare read-and-split of the two
#     files on two threads;
#   - the same pair with the default options (the HTML step on plain text)
#     against HTML off;
#   - 100 MB per side against 20 MB, and its peak memory against the inputs;
#   - a messy-markup 20 MB pair with the HTML step: the two sides one after the
#     other (each compared with a tiny file) against the pair at once;
#   - 1 MB per side against an earlier build, when one is named.
#
#   bench/cli_end_to_end.sh [BUILD_DIR [EARLIER_CLI]]   (default: build; needs varnolt-cli built)
#
# VARNOLT_E2E_MB and VARNOLT_E2E_LARGE_MB set the sizes, VARNOLT_E2E_RUNS the
# runs of each command (the best is taken). Wall times are compared, since
# using both cores is part of what is measured; processor times are printed too.
set -euo pipefail
export LC_ALL=C  # a point in every decimal, the shell clock's included
cd "$(dirname "$0")/.."
build=${1:-build}
earlier=${2:-}
cli=$build/varnolt-cli
megabytes=${VARNOLT_E2E_MB:-20}
large=${VARNOLT_E2E_LARGE_MB:-100}
runs=${VARNOLT_E2E_RUNS:-3}
[[ -x $cli ]] || { echo "no $cli: build it first (scripts/build.sh $build)" >&2; exit 1; }
[[ -z $earlier || -x $earlier ]] || { echo "no $earlier" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cxx=${CXX:-c++}
"$cxx" -O2 -std=c++20 -Ibench bench/tools/make_text_pair.cpp bench/common/bench_support.cpp \
  -o "$work/make_text_pair"
"$cxx" -O2 -std=c++20 bench/tools/hash_set_reference.cpp -o "$work/hash_set_reference"
"$cxx" -O2 -std=c++20 -pthread bench/tools/read_and_split.cpp -o "$work/read_and_split"
pair() { "$work/make_text_pair" $(($1 * 1000 * 1000)) "$work/$2.left" "$work/$2.right" ${3:-}; }
pair "$megabytes" plain
pair "$megabytes" markup html
pair "$large" large
pair 1 small
printf 'a b c d e f' >"$work/tiny"

# The smaller of two figures; the first when the second is empty.
least() { awk -v a="$1" -v b="${2:-$1}" 'BEGIN { print (a < b ? a : b) }'; }

# Runs the command once and sets wall, cpu (user + system) and peak
# (resident kB); keeps its output in $work/output. The wall time is read from
# the shell's microsecond clock: time's own counts hundredths, too coarse for
# the ratio of two runs of a quarter second.
run_once() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" >"$work/output"
  wall=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
  read -r cpu peak < <(awk '{ printf "%.3f %s\n", $1 + $2, $3 }' "$work/time")
}

# Runs the command $runs times and sets wall, cpu and peak to the best of each.
measure() {
  local best_wall="" best_cpu="" best_peak=""
  for ((i = 0; i < runs; i++)); do
    run_once "$@"
    best_wall=$(least "$wall" "$best_wall") best_cpu=$(least "$cpu" "$best_cpu")
    best_peak=$(least "$peak" "$best_peak")
  done
  wall=$best_wall cpu=$best_cpu peak=$best_peak
}

# figure NAME VALUE GOAL: one line of the summary.
figure() { printf '  %-58s %7.3f   (goal: %s)\n' "$1" "$2" "$3"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }

# The tool with the HTML step off and with the default options take turns,
# so that a change in the machine's load weighs on both alike.
tool_wall="" tool_cpu="" html_wall="" html_cpu=""
for ((round = 0; round < runs; round++)); do
  run_once "$cli" --no-html "$work/plain.left" "$work/plain.right"
  tool_wall=$(least "$wall" "$tool_wall") tool_cpu=$(least "$cpu" "$tool_cpu")
  tool_percent=$(cat "$work/output")
  run_once "$cli" "$work/plain.left" "$work/plain.right"
  html_wall=$(least "$wall" "$html_wall") html_cpu=$(least "$cpu" "$html_cpu")
done
measure "$work/hash_set_reference" "$work/plain.left" "$work/plain.right"
ref_wall=$wall ref_cpu=$cpu ref_percent=$(cat "$work/output")
measure "$work/read_and_split" "$work/plain.left" "$work/plain.right"
floor_wall=$wall floor_cpu=$cpu
measure "$cli" --no-html "$work/large.left" "$work/large.right"
large_wall=$wall large_cpu=$cpu large_peak=$peak
large_inputs=$(($(stat -c %s "$work/large.left") + $(stat -c %s "$work/large.right")))
# The messy pair and each side alone (compared with a tiny file) take turns,
# so that a change in the machine's load weighs on the three alike.
markup_wall="" markup_cpu="" markup_left_wall="" markup_right_wall=""
for ((round = 0; round < runs; round++)); do
  run_once "$cli" "$work/markup.left" "$work/markup.right"
  markup_wall=$(least "$wall" "$markup_wall") markup_cpu=$(least "$cpu" "$markup_cpu")
  run_once "$cli" "$work/markup.left" "$work/tiny"
  markup_left_wall=$(least "$wall" "$markup_left_wall")
  run_once "$cli" "$work/markup.right" "$work/tiny"
  markup_right_wall=$(least "$wall" "$markup_right_wall")
done
measure "$cli" --no-html "$work/small.left" "$work/small.right"
small_wall=$wall

echo "Best of $runs runs, wall / processor seconds; load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "  ${megabytes} MB per side, HTML off:  varnolt-cli ${tool_wall} / ${tool_cpu} (percent ${tool_percent}), hash-set reference ${ref_wall} / ${ref_cpu} (percent ${ref_percent}), read-and-split floor ${floor_wall} / ${floor_cpu}"
echo "  ${megabytes} MB per side, default options: ${html_wall} / ${html_cpu}"
echo "  ${large} MB per side, HTML off: ${large_wall} / ${large_cpu}, peak $((large_peak / 1024)) MiB"
echo "  ${megabytes} MB messy markup per side: pair ${markup_wall} / ${markup_cpu}, left alone ${markup_left_wall}, right alone ${markup_right_wall}"
echo "  1 MB per side, HTML off: ${small_wall}"
echo "Targets:"
figure "${megabytes} MB, HTML off: varnolt-cli / hash-set reference" \
  "$(ratio "$tool_wall" "$ref_wall")" "at most 0.08"
figure "${megabytes} MB, HTML off: varnolt-cli / read-and-split floor" \
  "$(ratio "$tool_wall" "$floor_wall")" "at most 4"
figure "${megabytes} MB plain text: default options / HTML off" \
  "$(ratio "$html_wall" "$tool_wall")" "at most 1.1"
figure "${large} MB / ${megabytes} MB per side, HTML off" \
  "$(ratio "$large_wall" "$tool_wall")" "at most $(awk -v l="$large" -v m="$megabytes" 'BEGIN { print 1.2 * l / m }')"
figure "${large} MB per side: peak memory / the two inputs" \
  "$(ratio "$((large_peak * 1024))" "$large_inputs")" "at most 1.5"
figure "${megabytes} MB messy markup: one side after the other / both at once" \
  "$(ratio "$(awk -v a="$markup_left_wall" -v b="$markup_right_wall" 'BEGIN { print a + b }')" \
    "$markup_wall")" "at least 1.7"
if [[ -n $earlier ]]; then
  measure "$earlier" --no-html "$work/small.left" "$work/small.right"
  figure "1 MB, HTML off: varnolt-cli / $earlier" "$(ratio "$small_wall" "$wall")" "at most 1"
fi
