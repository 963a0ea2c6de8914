// Throughput and peak memory of the engine's comparison on generated
// Russian-like texts (the right text a rewrite of the left with 30% of its
// words changed), with the window's defaults but HTML off and L = 5; and the
// speed-up over the literal route, which builds every shingle string and
// scans the right list for each left shingle, on a pair small enough for it.
//
// Rates are per second of processor time, which a shared machine disturbs
// less than wall time. Counters: input_MB/s counts both sides' bytes; peak_MB is the process's peak
// resident memory during the comparisons, inputs included, and
// peak_per_input relates it to the two inputs' size.

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "common/bench_support.h"
#include "engine/udShingles.h"

namespace {

constexpr std::size_t kMegabyte = 1000 * 1000;
constexpr std::size_t kKilobyte = 1000;

struct TextPair {
  std::string left;
  std::string right;
  std::size_t Bytes() const { return left.size() + right.size(); }
};

// The pair of `bytes` per side. Only the latest pair is kept, so the 100 MB
// run does not carry the smaller ones.
const TextPair& PairOfSize(std::size_t bytes) {
  static std::unique_ptr<TextPair> pair;
  if (!pair || pair->left.size() < bytes || pair->left.size() > bytes + 64) {
    pair.reset();
    auto fresh = std::make_unique<TextPair>();
    fresh->left = bench::MakeRussianLikeText(bytes, 1);
    fresh->right = bench::RewriteText(fresh->left, 0.3, 2);
    pair = std::move(fresh);
  }
  return *pair;
}

udShingles::CompareOptions BenchOptions() {
  udShingles::CompareOptions options;
  options.drop_html = false;
  options.shingle_length = 5;
  return options;
}

// Restarts the peak that PeakMemoryBytes reports at the current resident
// size, so that generating the texts does not count (Linux only; elsewhere
// the peak since start is reported).
void ResetPeakMemory() {
#if defined(__linux__)
  std::ofstream("/proc/self/clear_refs") << "5";
#endif
}

void ReportMemory(benchmark::State& state, std::size_t input_bytes) {
  const double peak = static_cast<double>(bench::PeakMemoryBytes());
  state.counters["peak_MB"] = peak / kMegabyte;
  state.counters["peak_per_input"] = peak / static_cast<double>(input_bytes);
}

void ReportThroughput(benchmark::State& state, std::size_t input_bytes) {
  state.counters["input_MB/s"] = benchmark::Counter(
      static_cast<double>(input_bytes) / kMegabyte, benchmark::Counter::kIsIterationInvariantRate);
}

void ReportFigures(benchmark::State& state, const udShingles::Comparison& result) {
  state.counters["N"] = static_cast<double>(result.left_shingles);
  state.counters["M"] = static_cast<double>(result.found);
}

void BM_CompareTexts(benchmark::State& state) {
  const TextPair& pair = PairOfSize(static_cast<std::size_t>(state.range(0)) * kMegabyte);
  ResetPeakMemory();
  udShingles::Comparison result;
  for (auto _ : state) {
    result = udShingles::CompareTextsInDetail(pair.left, pair.right, BenchOptions(), nullptr);
    benchmark::DoNotOptimize(result);
  }
  ReportFigures(state, result);
  ReportThroughput(state, pair.Bytes());
  ReportMemory(state, pair.Bytes());
}
// Large pairs are compared on two threads: their processor time is the whole
// process's.
BENCHMARK(BM_CompareTexts)
    ->ArgName("MB")
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// Processor seconds per comparison and M of the two routes on the small pair, for the
// summary printed after the runs.
struct RouteRun {
  double seconds = 0;
  std::uint64_t found = 0;
};
std::optional<RouteRun> literal_run;
std::optional<RouteRun> fast_run;

udShingles::Comparison CompareLiterally(const TextPair& pair) {
  const udShingles::CompareOptions options = BenchOptions();
  udShingles::WordList left, right;
  udShingles::BuildShingles(udShingles::PrepareWords(pair.left, options, nullptr), left,
                            options.shingle_length);
  udShingles::BuildShingles(udShingles::PrepareWords(pair.right, options, nullptr), right,
                            options.shingle_length);
  udShingles::Comparison result;
  result.left_shingles = left.Count();
  result.found = udShingles::CountCommonShingles(left, right);
  return result;
}

template <typename Compare>
void RunRoute(benchmark::State& state, Compare compare, std::optional<RouteRun>& record) {
  const TextPair& pair = PairOfSize(static_cast<std::size_t>(state.range(0)) * kKilobyte);
  udShingles::Comparison result;
  const std::clock_t start = std::clock();
  for (auto _ : state) {
    result = compare(pair);
    benchmark::DoNotOptimize(result);
  }
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  record = RouteRun{seconds / static_cast<double>(state.iterations()), result.found};
  ReportFigures(state, result);
  ReportThroughput(state, pair.Bytes());
}

// The literal route is quadratic in the shingle count: 150 KB per side
// already takes about a second.
constexpr int kSmallPairKilobytes = 150;

void BM_LiteralRoute(benchmark::State& state) {
  RunRoute(state, CompareLiterally, literal_run);
}
BENCHMARK(BM_LiteralRoute)
    ->ArgName("KB")
    ->Arg(kSmallPairKilobytes)
    ->Unit(benchmark::kMillisecond);

void BM_FastRouteSmallPair(benchmark::State& state) {
  RunRoute(
      state,
      [](const TextPair& pair) {
        return udShingles::CompareTextsInDetail(pair.left, pair.right, BenchOptions(), nullptr);
      },
      fast_run);
}
BENCHMARK(BM_FastRouteSmallPair)
    ->ArgName("KB")
    ->Arg(kSmallPairKilobytes)
    ->Unit(benchmark::kMillisecond);

void PrintSpeedUp() {
  if (!literal_run || !fast_run) return;
  std::printf(
      "\nSpeed-up over the literal route on %d KB per side: %.0fx (M: literal %llu, fast %llu%s)\n",
      kSmallPairKilobytes, literal_run->seconds / fast_run->seconds,
      static_cast<unsigned long long>(literal_run->found),
      static_cast<unsigned long long>(fast_run->found),
      literal_run->found == fast_run->found ? ", equal" : ", DIFFERENT");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintSpeedUp();
  benchmark::Shutdown();
  return 0;
}
