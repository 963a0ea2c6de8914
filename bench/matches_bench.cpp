// The cost of finding where two texts agree: FindMatches against the score
// alone (CompareTextsInDetail) on the 20 MB-per-side pair (the right text a
// rewrite of the left with 30% of its words changed), L = 5, with the HTML
// step off and on. Goal: at most 1.5 times the score's time, reported as
// goal_ratio (above 1 misses it).
//
// Each iteration runs both routes one after the other, so that a shared
// machine's load falls on both alike, and the ratio is that of the two
// routes' median times, which a few runs slowed by the machine's neighbours
// leave alone; times are wall-clock, since both routes run on two threads.
// The label says whether both routes gave the same figures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "common/bench_support.h"
#include "engine/matches.h"
#include "html/html_to_text.h"

namespace {

constexpr std::size_t kBytesPerSide = 20 * 1000 * 1000;
constexpr double kGoal = 1.5;

template <typename Run>
double Seconds(Run run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

void BM_MatchesAgainstScore(benchmark::State& state) {
  static const std::string left = bench::MakeRussianLikeText(kBytesPerSide, 1);
  static const std::string right = bench::RewriteText(left, 0.3, 2);
  const html::GumboHtmlConverter html;
  udShingles::CompareOptions options;
  options.drop_html = state.range(0) != 0;
  options.shingle_length = 5;

  std::vector<double> score_seconds, matches_seconds;
  udShingles::Comparison score;
  udShingles::Matches matches;
  for (auto _ : state) {
    score_seconds.push_back(Seconds([&] { score = udShingles::CompareTextsInDetail(left, right, options, &html); }));
    matches_seconds.push_back(Seconds([&] { matches = udShingles::FindMatches(left, right, options, &html); }));
    benchmark::DoNotOptimize(score);
    benchmark::DoNotOptimize(matches);
    state.SetIterationTime(matches_seconds.back());
  }
  const double ratio = Median(matches_seconds) / Median(score_seconds);
  state.counters["score_ms"] = 1000 * Median(score_seconds);
  state.counters["matches_ms"] = 1000 * Median(matches_seconds);
  state.counters["ratio"] = ratio;
  state.counters["goal"] = kGoal;
  state.counters["goal_ratio"] = ratio / kGoal;
  state.counters["passages"] = static_cast<double>(matches.left_passages.size());
  const bool same = matches.left_in_right.left_shingles == score.left_shingles &&
                    matches.left_in_right.found == score.found &&
                    matches.left_in_right.percent == score.percent;
  state.SetLabel(same ? "same figures as the score" : "FIGURES DIFFER from the score");
}
BENCHMARK(BM_MatchesAgainstScore)
    ->ArgName("html")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
