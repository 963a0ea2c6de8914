// The compare command on two panes of about 1 MB each, with the window's
// default options (HTML dropped, words truncated, stop words kept, shingles
// of 5). PaneTexts measures the route from the panes' Unicode text to the
// engine's answer (and, with the argument 0, without the HTML step, to show
// that step's share); CompareCommand the whole bGoClick on an offscreen window,
// reading the panes and drawing the progress text included.

#include <QApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include "app/main.h"
#include "app/pane_text.h"
#include "common/bench_support.h"
#include "html/html_to_text.h"
#include "text/cp1251.h"

namespace {

constexpr std::size_t kPaneBytes = 1 << 20;

// A pane's text as the user sees it: Unicode, one line per paragraph.
QString PaneContent(std::uint32_t seed, double rewritten) {
  std::string text = bench::MakeRussianLikeText(kPaneBytes, seed);
  if (rewritten > 0) text = bench::RewriteText(text, rewritten, seed + 1);
  const std::u16string utf16 = cp1251::ToUtf16(text);
  return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()))
      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void PaneTexts(benchmark::State& state) {
  QTextDocument left_pane(PaneContent(1, 0));
  QTextDocument right_pane(PaneContent(1, 0.3));
  const html::GumboHtmlConverter html;
  const bool drop_html = state.range(0) != 0;
  int percent = 0;
  for (auto _ : state) {
    const udShingles::Text left = app::TextFromRaw(left_pane.toRawText());
    const udShingles::Text right = app::TextFromRaw(right_pane.toRawText());
    percent = udShingles::CompareTexts(left, right, false, true, drop_html, 5, &html);
    benchmark::DoNotOptimize(percent);
  }
  state.counters["percent"] = percent;
  state.SetBytesProcessed(state.iterations() * 2 * kPaneBytes);
}
BENCHMARK(PaneTexts)->ArgName("html")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void CompareCommand(benchmark::State& state) {
  Tmainform form;
  form.Memo1->setPlainText(PaneContent(1, 0));
  form.Memo2->setPlainText(PaneContent(1, 0.3));
  form.show();
  QApplication::processEvents();
  for (auto _ : state) {
    form.bGoClick();
  }
  state.SetLabel(form.s1->text().toStdString());
}
BENCHMARK(CompareCommand)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
