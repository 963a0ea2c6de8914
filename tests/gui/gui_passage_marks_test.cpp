// The marks of a comparison's passages in a pane, offscreen: the way from
// offsets in the compared Text back to the pane's document, the marking of
// what the pane shows (and only that), the steps between passages and the
// counterpart's strong mark.

#include <QApplication>
#include <QScrollBar>
#include <QtTest>
#include <vector>

#include "app/pane_text.h"
#include "app/panes.h"
#include "app/passage_marks.h"

using Positions = std::vector<int>;
Q_DECLARE_METATYPE(Positions)

namespace {

using app::PanePassage;
using app::PaneSpan;

constexpr int kLines = 300;

// "строка N: общие слова здесь\n" for N from 0; each line's passage is "общие слова".
QString NumberedLines(int count) {
  QString text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += u'\n';
    text += QString::fromUtf8("строка %1: общие слова здесь").arg(i, 3, 10, QChar(u'0'));
  }
  return text;
}

std::vector<PanePassage> LinePassages(const QPlainTextEdit& pane) {
  std::vector<PanePassage> passages;
  const QString text = pane.toPlainText();
  const QString shared = QString::fromUtf8("общие слова");
  for (qsizetype at = text.indexOf(shared); at >= 0; at = text.indexOf(shared, at + 1)) {
    const int begin = static_cast<int>(at);
    passages.push_back({{begin, begin + int(shared.size())}, {begin, begin + 5}});
  }
  return passages;
}

std::vector<PaneSpan> MarkedSpans(const QPlainTextEdit& pane, const QColor& color) {
  std::vector<PaneSpan> spans;
  for (const QTextEdit::ExtraSelection& mark : pane.extraSelections()) {
    if (mark.format.background().color() == color) {
      spans.push_back({mark.cursor.selectionStart(), mark.cursor.selectionEnd()});
    }
  }
  return spans;
}

// The document positions from the first shown to the last shown.
PaneSpan Shown(const app::Pane& pane) {
  const auto ranges = pane.VisibleRanges();
  return {ranges.front().first, ranges.back().second};
}

bool Within(PaneSpan inner, PaneSpan outer) {
  return outer.begin <= inner.begin && inner.end <= outer.end;
}

}  // namespace

class PassageMarksTest : public QObject {
  Q_OBJECT

  std::unique_ptr<app::Pane> pane_;
  app::PassageMarks* marks_ = nullptr;

  void Fill(const QString& text) {
    pane_->setPlainText(text);
    QApplication::processEvents();
  }

 private slots:
  void init() {
    pane_ = std::make_unique<app::Pane>(nullptr);
    pane_->setLineWrapMode(QPlainTextEdit::NoWrap);
    pane_->resize(300, 200);
    marks_ = new app::PassageMarks(pane_.get());
    pane_->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane_.get()));
  }
  void cleanup() { pane_.reset(); }

  // Every offset of the Text, one past its end and far beyond it, against
  // the document position it must lead to.
  void TextOffsetsToPositions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Positions>("positions");
    QTest::newRow("one line") << QString::fromUtf8("абв") << Positions{0, 1, 2, 3, 3};
    // "аб" CR LF "в": the LF and the character after it share a position.
    QTest::newRow("paragraphs") << QString::fromUtf8("аб\nв") << Positions{0, 1, 2, 3, 3, 4, 4};
    QTest::newRow("empty lines") << QString("\n\n") << Positions{0, 1, 1, 2, 2, 2};
    QTest::newRow("line separator") << QString::fromUtf8("а\u2028б") << Positions{0, 1, 2, 2, 3, 3};
    // One character of the Text, two units of the document.
    QTest::newRow("surrogate pair") << QString::fromUtf8("😀а\nб")
                                    << Positions{0, 2, 3, 4, 4, 5, 5};
    QTest::newRow("lone surrogate") << (QString(QChar(0xDC00)) + "a") << Positions{0, 1, 2, 2};
    QTest::newRow("empty") << QString() << Positions{0, 0};
  }
  void TextOffsetsToPositions() {
    QFETCH(QString, text);
    QFETCH(Positions, positions);
    Fill(text);
    const app::PaneContents contents = app::ReadPane(*pane_);
    QCOMPARE(contents.text, app::PaneText(*pane_));
    QCOMPARE(contents.text.size() + 2, positions.size());
    Positions got;
    for (std::size_t offset = 0; offset <= contents.text.size(); ++offset) {
      got.push_back(contents.positions.Position(offset));
    }
    got.push_back(contents.positions.Position(contents.text.size() + 1000));
    QCOMPARE(got, positions);
  }

  void MarksWhatIsShownAsItScrolls() {
    Fill(NumberedLines(kLines));
    marks_->Show(LinePassages(*pane_));
    std::vector<PaneSpan> marked = MarkedSpans(*pane_, app::kPassageColor);
    QVERIFY(!marked.empty());
    QVERIFY2(marked.size() < 30, "passages off the screen are marked");
    QCOMPARE(marked.front(), marks_->passages().front().span);
    for (const PaneSpan& span : marked) QVERIFY(Within(span, Shown(*pane_)));

    pane_->verticalScrollBar()->setValue(pane_->verticalScrollBar()->maximum());
    marked = MarkedSpans(*pane_, app::kPassageColor);
    QCOMPARE(marked.back(), marks_->passages().back().span);
    for (const PaneSpan& span : marked) QVERIFY(Within(span, Shown(*pane_)));

    marks_->Clear();
    QVERIFY(pane_->extraSelections().isEmpty());
  }

  // A passage of the whole text, and a line far wider than the pane with a
  // passage every few characters: marked only where shown.
  void MarksOnlyTheShownPartOfLongText() {
    Fill(NumberedLines(kLines));
    const int end = static_cast<int>(pane_->toPlainText().size());
    marks_->Show({{{0, end}, {0, 1}}});
    const std::vector<PaneSpan> whole = MarkedSpans(*pane_, app::kPassageColor);
    QCOMPARE(whole.size(), std::size_t{1});
    QVERIFY(Within(whole[0], Shown(*pane_)));
    QVERIFY(whole[0].end < end / 10);

    Fill(QString::fromUtf8("слово ").repeated(20'000));
    std::vector<PanePassage> words;
    for (int at = 0; at < 120'000; at += 6) words.push_back({{at, at + 5}, {0, 1}});
    marks_->Show(words);
    const std::size_t marked_at_start = MarkedSpans(*pane_, app::kPassageColor).size();
    QVERIFY(marked_at_start > 0 && marked_at_start < 100);
    pane_->horizontalScrollBar()->setValue(pane_->horizontalScrollBar()->maximum() / 2);
    const std::vector<PaneSpan> marked = MarkedSpans(*pane_, app::kPassageColor);
    QVERIFY(marked.size() > 0 && marked.size() < 100);
    QVERIFY(marked.front().begin > 20'000);
  }

  void FindsPassages() {
    Fill(QString(100, u'ж'));
    marks_->Show({{{10, 20}, {}}, {{30, 40}, {}}, {{50, 60}, {}}});
    auto begin = [](const PanePassage* p) { return p == nullptr ? -1 : p->span.begin; };
    struct Case {
      int position, at, next, previous;
    };
    for (const Case c : {Case{0, -1, 10, 50}, Case{10, 10, 30, 50}, Case{20, 10, 30, 10},
                         Case{25, -1, 30, 10}, Case{35, 30, 50, 30}, Case{50, 50, 10, 30},
                         Case{99, -1, 10, 50}}) {
      QCOMPARE(begin(marks_->At(c.position)), c.at);
      QCOMPARE(begin(marks_->Next(c.position)), c.next);
      QCOMPARE(begin(marks_->Previous(c.position)), c.previous);
    }
    marks_->Clear();
    QVERIFY(marks_->Next(0) == nullptr && marks_->Previous(0) == nullptr);
  }

  void FlashedSpanIsShownAndFades() {
    Fill(NumberedLines(kLines));
    marks_->Show(LinePassages(*pane_));
    const PaneSpan far = marks_->passages()[250].span;
    marks_->Flash(far);
    QCOMPARE(pane_->textCursor().position(), far.begin);
    QVERIFY(Within(far, Shown(*pane_)));
    QCOMPARE(MarkedSpans(*pane_, app::kCounterpartColor), std::vector<PaneSpan>{far});
    // Still a passage underneath, drawn first.
    QCOMPARE(pane_->extraSelections().back().format.background().color(), app::kCounterpartColor);
    QTRY_VERIFY_WITH_TIMEOUT(MarkedSpans(*pane_, app::kCounterpartColor).empty(),
                             2 * app::kCounterpartMilliseconds);
    QVERIFY(!MarkedSpans(*pane_, app::kPassageColor).empty());

    // Far along a line wider than the pane, too.
    Fill(QString::fromUtf8("слово ").repeated(20'000));
    const PaneSpan along{60'000, 60'005};
    marks_->Show({{along, {}}});
    marks_->Flash(along);
    QVERIFY(Within(along, Shown(*pane_)));
  }
};

QTEST_MAIN(PassageMarksTest)
#include "gui_passage_marks_test.moc"
