// Throughput of HtmlToText on plain text, clean markup, messy markup and deep
// nesting, with the process's peak memory. Targets: at least 15 MB/s on plain
// text and clean markup, no 10 MB input over 3 seconds.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "common/bench_support.h"
#include "html/html_to_text.h"

namespace {

constexpr std::size_t kMegabyte = 1 << 20;

// Splits the prose into its CR LF paragraphs and hands each to `wrap`.
template <typename Wrap>
std::string Markup(std::size_t bytes, Wrap wrap) {
  const std::string text = bench::MakeRussianLikeText(bytes, 7);
  std::string html = "<!DOCTYPE html><html><head><title>t</title></head><body>";
  std::size_t start = 0;
  for (int n = 0; start < text.size(); ++n) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    html += wrap(text.substr(start, end - start), n);
    start = end + 2;
  }
  return html + "</body></html>";
}

// Well-formed: sections, headings, paragraphs with inline markup, tables.
std::string CleanMarkup(std::size_t bytes) {
  return Markup(bytes, [](const std::string& paragraph, int n) {
    const std::size_t cut = paragraph.find(' ', paragraph.size() / 2);
    const std::string first = paragraph.substr(0, cut);
    const std::string rest = cut == std::string::npos ? "" : paragraph.substr(cut);
    if (n % 10 == 0) return "<div class=\"s\"><h2>" + first + "</h2><p>" + rest + "</p></div>";
    if (n % 10 == 5) {
      return "<table><tr><td>" + first + "</td><td><a href=\"/x\">" + rest + "</a></td></tr></table>";
    }
    return "<div><p class=\"t\">" + first + " <b>" + rest + "</b></p></div>";
  });
}

// Broken the way old pages are: unclosed b and a reopened in every paragraph,
// cut tags, stray end tags, unclosed font and li.
std::string MessyMarkup(std::size_t bytes) {
  return Markup(bytes, [](const std::string& paragraph, int n) {
    const std::size_t cut = paragraph.find(' ', paragraph.size() / 2);
    const std::string first = paragraph.substr(0, cut);
    const std::string rest = cut == std::string::npos ? "" : paragraph.substr(cut);
    switch (n % 4) {
      case 0: return "<p><b>" + first + "<a href=x>" + rest;
      case 1: return "<font face=Arial><li>" + first + "</div></span>" + rest + "<br>";
      case 2: return "<p>" + first + "<i " + rest + "</td>";
      default: return "<div><p>" + first + "</b></a>" + rest + "</font>";
    }
  });
}

void Run(benchmark::State& state, const std::string& input) {
  for (auto _ : state) benchmark::DoNotOptimize(html::HtmlToText(input));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["peak_MB"] = static_cast<double>(bench::PeakMemoryBytes()) / kMegabyte;
}

void BM_PlainText(benchmark::State& state) {
  const std::string input = bench::MakeRussianLikeText(state.range(0) * kMegabyte, 1);
  Run(state, input);
}

void BM_CleanMarkup(benchmark::State& state) {
  const std::string input = CleanMarkup(state.range(0) * kMegabyte);
  Run(state, input);
}

void BM_MessyMarkup(benchmark::State& state) {
  const std::string input = MessyMarkup(state.range(0) * kMegabyte);
  Run(state, input);
}

void BM_NestedDivs(benchmark::State& state) {
  std::string input;
  for (int i = 0; i < 100'000; ++i) input += "<div>\xF1\xEB\xEE\xE2\xEE ";
  Run(state, input);
}

// Formatting elements reopened inside every level, the costliest pattern for
// the parser's per-character checks.
void BM_NestedFormatting(benchmark::State& state) {
  std::string input;
  for (int i = 0; i < 10'000; ++i) input += "<div><b id=" + std::to_string(i) + ">";
  input += bench::MakeRussianLikeText(10 * kMegabyte, 3);
  Run(state, input);
}

}  // namespace

BENCHMARK(BM_PlainText)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CleanMarkup)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MessyMarkup)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NestedDivs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NestedFormatting)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
