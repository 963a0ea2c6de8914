// The compare command with the window's default options (HTML dropped, words
// truncated, stop words kept, shingles of 5).
//  - PaneTexts: the route from two 1 MB panes' Unicode text to the engine's
//    answer (and, with the argument 0, without the HTML step, to show that
//    step's share).
//  - CompareCommand: the whole bGoClick on an offscreen window with 1 MB
//    panes, reading the panes and drawing the progress text included.
//  - ProgressTextShown: on two 20 MB panes, the time from the click to the
//    progress text being painted; goal 100 ms, reported as goal_ratio.
//  - AgainstCli: the whole compare of two 3 MB panes beside varnolt-cli on the
//    same texts as files (process start and reading included); goal at most
//    1.2 times the tool's time, reported as goal_ratio.
//  - MarkingPassages: on two 20 MB panes, the time that marking the passages
//    adds to a compare (leading them back to the panes, marking what each
//    pane shows and painting both) beside the compare's own time (reading
//    the panes and finding the passages); goal at most the compare's time,
//    reported as goal_ratio. scroll_ms is a page down in the marked left
//    pane, painted.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <chrono>
#include <stdexcept>

#include "app/main.h"
#include "app/pane_text.h"
#include "app/passage_marks.h"
#include "common/bench_support.h"
#include "html/html_to_text.h"
#include "text/cp1251.h"

namespace {

constexpr std::size_t kPaneBytes = 1 << 20;

std::string PaneBytes(std::size_t bytes, std::uint32_t seed, double rewritten) {
  std::string text = bench::MakeRussianLikeText(bytes, seed);
  if (rewritten > 0) text = bench::RewriteText(text, rewritten, seed + 1);
  return text;
}

// A pane's text as the user sees it: Unicode, one line per paragraph.
QString PaneContent(const std::string& text) {
  const std::u16string utf16 = cp1251::ToUtf16(text);
  return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()))
      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString PaneContent(std::uint32_t seed, double rewritten) {
  return PaneContent(PaneBytes(kPaneBytes, seed, rewritten));
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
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

// Stops the comparison at its HTML step, once the progress text is up and
// both panes are read, so that an iteration does not pay for the engine.
class StoppingHtml final : public udShingles::HtmlConverter {
 public:
  udShingles::Text HtmlToText(const udShingles::Text&) const override {
    throw std::runtime_error("stopped");
  }
};

// Notes when a watched label is first painted showing `text`.
class PaintWatch final : public QObject {
 public:
  PaintWatch(QLabel* label, QString text) : label_(label), text_(std::move(text)) {
    label->installEventFilter(this);
  }
  std::optional<std::chrono::steady_clock::time_point> painted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::Paint && label_->text() == text_ && !painted) {
      painted = std::chrono::steady_clock::now();
    }
    return false;
  }

 private:
  QLabel* label_;
  QString text_;
};

void ProgressTextShown(benchmark::State& state) {
  constexpr std::size_t kBytes = 20'000'000;
  const StoppingHtml html;
  platform::RecordingShell shell;
  app::RecordingErrorBox errors;
  Tmainform form(Tmainform::Services{&html, &shell, &errors});
  form.Memo1->setPlainText(PaneContent(PaneBytes(kBytes, 1, 0)));
  form.Memo2->setPlainText(PaneContent(PaneBytes(kBytes, 1, 0.3)));
  form.show();
  QApplication::processEvents();
  PaintWatch watch(form.s1, QString::fromUtf8("Сравнениие.."));
  double worst = 0;
  for (auto _ : state) {
    form.Box->hide();
    QApplication::processEvents();
    watch.painted.reset();
    const auto clicked = std::chrono::steady_clock::now();
    form.bGo->click();
    if (!watch.painted) {
      state.SkipWithError("the progress text was never painted");
      return;
    }
    const double ms = Milliseconds(*watch.painted - clicked);
    worst = std::max(worst, ms);
    state.SetIterationTime(ms / 1000);
  }
  state.counters["worst_ms"] = worst;
  state.counters["goal_ms"] = 100;
  state.counters["goal_ratio"] = worst / 100;
}
BENCHMARK(ProgressTextShown)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void WriteFile(const QString& path, const std::string& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) != qint64(bytes.size())) {
    throw std::runtime_error("cannot write " + path.toStdString());
  }
}

// The tool's wall time on the two files, process start included.
double CliMilliseconds(const QString& left, const QString& right, QString* output) {
  QProcess cli;
  const auto start = std::chrono::steady_clock::now();
  cli.start(QStringLiteral(VARNOLT_CLI), {left, right});
  if (!cli.waitForFinished(-1) || cli.exitCode() != 0) throw std::runtime_error("varnolt-cli failed");
  const double ms = Milliseconds(std::chrono::steady_clock::now() - start);
  *output = QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
  return ms;
}

void AgainstCli(benchmark::State& state) {
  constexpr std::size_t kBytes = 3'000'000;
  const std::string left = PaneBytes(kBytes, 7, 0);
  const std::string right = PaneBytes(kBytes, 7, 0.3);
  QTemporaryDir dir;
  const QString left_file = dir.filePath("left.txt");
  const QString right_file = dir.filePath("right.txt");
  WriteFile(left_file, left);
  WriteFile(right_file, right);

  const html::GumboHtmlConverter html;
  platform::RecordingShell shell;
  app::RecordingErrorBox errors;
  Tmainform form(Tmainform::Services{&html, &shell, &errors});
  form.Memo1->setPlainText(PaneContent(left));
  form.Memo2->setPlainText(PaneContent(right));
  form.show();
  QApplication::processEvents();

  double window_total = 0;
  double cli_total = 0;
  QString cli_said;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    form.bGoClick();
    const double window_ms = Milliseconds(std::chrono::steady_clock::now() - start);
    window_total += window_ms;
    cli_total += CliMilliseconds(left_file, right_file, &cli_said);
    state.SetIterationTime(window_ms / 1000);
  }
  const bool agree = form.s1->text().contains(QStringLiteral(": %1%").arg(cli_said));
  state.SetLabel(agree ? "same percent as the tool" : "the tool gave another percent");
  const double n = static_cast<double>(state.iterations());
  state.counters["window_ms"] = window_total / n;
  state.counters["cli_ms"] = cli_total / n;
  state.counters["vs_cli"] = window_total / cli_total;
  state.counters["goal_ratio"] = (window_total / cli_total) / 1.2;
}
BENCHMARK(AgainstCli)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void MarkingPassages(benchmark::State& state) {
  constexpr std::size_t kBytes = 20'000'000;
  const html::GumboHtmlConverter html;
  const udShingles::CompareOptions options;  // the window's defaults
  // Panes as the window makes them: 405 x 358, no line wrap.
  app::Pane left_pane(nullptr);
  app::Pane right_pane(nullptr);
  for (app::Pane* pane : {&left_pane, &right_pane}) {
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    pane->resize(405, 358);
  }
  left_pane.setPlainText(PaneContent(PaneBytes(kBytes, 3, 0)));
  right_pane.setPlainText(PaneContent(PaneBytes(kBytes, 3, 0.3)));
  left_pane.show();
  right_pane.show();
  QApplication::processEvents();
  app::PassageMarks left_marks(&left_pane);
  app::PassageMarks right_marks(&right_pane);

  double compare_total = 0;
  double mark_total = 0;
  double scroll_total = 0;
  std::size_t passages = 0;
  for (auto _ : state) {
    left_marks.Clear();
    right_marks.Clear();
    left_pane.verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    const app::PaneContents left = app::ReadPane(left_pane);
    const app::PaneContents right = app::ReadPane(right_pane);
    const udShingles::Matches matches =
        udShingles::FindMatches(left.text, right.text, options, &html);
    const auto compared = std::chrono::steady_clock::now();
    left_marks.Show(app::ToPanePassages(matches.left_passages, left.positions, right.positions));
    right_marks.Show(app::ToPanePassages(matches.right_passages, right.positions, left.positions));
    left_pane.viewport()->repaint();
    right_pane.viewport()->repaint();
    const auto marked = std::chrono::steady_clock::now();
    QScrollBar& bar = *left_pane.verticalScrollBar();
    bar.setValue(bar.value() + bar.pageStep());
    left_pane.viewport()->repaint();
    const auto scrolled = std::chrono::steady_clock::now();

    compare_total += Milliseconds(compared - start);
    mark_total += Milliseconds(marked - compared);
    scroll_total += Milliseconds(scrolled - marked);
    passages = matches.left_passages.size() + matches.right_passages.size();
    state.SetIterationTime(Milliseconds(marked - compared) / 1000);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["passages"] = static_cast<double>(passages);
  state.counters["compare_ms"] = compare_total / n;
  state.counters["mark_ms"] = mark_total / n;
  state.counters["scroll_ms"] = scroll_total / n;
  state.counters["goal_ratio"] = mark_total / compare_total;
}
BENCHMARK(MarkingPassages)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
