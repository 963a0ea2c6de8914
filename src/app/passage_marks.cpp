/*
 * Turns the passages of a comparison into document positions and tints those the pane shows. Show
 * stores the list that At, Next and Previous search by bisection. Scrolling, resizing, Show, Flash
 * and the end of a flash all lead to MarkShownPart, which rebuilds the extra selections from
 * passages_ and flashed_. The pointers the searches return point into passages_ and hold only
 * until the next Show or Clear.
 */
#include "app/passage_marks.h"

#include <QEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <utility>

namespace app {
namespace {

PaneSpan ToPaneSpan(const udShingles::SourceSpan& span, const PanePositions& positions) {
  return {positions.Position(span.begin), positions.Position(span.end)};
}

QTextEdit::ExtraSelection Mark(QTextDocument* document, PaneSpan span, const QColor& color) {
  QTextEdit::ExtraSelection mark;
  mark.cursor = QTextCursor(document);
  mark.cursor.setPosition(span.begin);
  mark.cursor.setPosition(span.end, QTextCursor::KeepAnchor);
  mark.format.setBackground(color);
  return mark;
}

}  // namespace

std::vector<PanePassage> ToPanePassages(const std::vector<udShingles::Passage>& passages,
                                        const PanePositions& own, const PanePositions& other) {
  std::vector<PanePassage> shown;
  shown.reserve(passages.size());
  for (const udShingles::Passage& passage : passages) {
    // The span lies in this pane and the counterpart in the other, so each goes through its own
    // pane's positions.
    shown.push_back({ToPaneSpan(passage.span, own), ToPaneSpan(passage.counterpart, other)});
  }
  return shown;
}

PassageMarks::PassageMarks(Pane* pane) : QObject(pane), pane_(pane) {
  flash_end_.setSingleShot(true);
  flash_end_.setInterval(kCounterpartMilliseconds);
  connect(&flash_end_, &QTimer::timeout, this, [this] {
    // Without the reset, the next scroll would mark the counterpart again.
    flashed_.reset();
    MarkShownPart();
  });
  for (const QScrollBar* bar : {pane->verticalScrollBar(), pane->horizontalScrollBar()}) {
    connect(bar, &QScrollBar::valueChanged, this, &PassageMarks::MarkShownPart);
  }
  pane->viewport()->installEventFilter(this);
}

bool PassageMarks::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == pane_->viewport()) MarkShownPart();
  return false;
}

void PassageMarks::Show(std::vector<PanePassage> passages) {
  passages_ = std::move(passages);
  // A flash still running belongs to the former passages.
  flashed_.reset();
  flash_end_.stop();
  MarkShownPart();
}

void PassageMarks::Clear() { Show({}); }

const PanePassage* PassageMarks::At(int position) const {
  // Finds the first passage that does not end before `position`. Where [0, 5) and [5, 9) touch, 5
  // gives the first.
  const auto it = std::lower_bound(passages_.begin(), passages_.end(), position,
                                   [](const PanePassage& p, int at) { return p.span.end < at; });
  return it != passages_.end() && it->span.begin <= position ? &*it : nullptr;
}

const PanePassage* PassageMarks::Next(int position) const {
  if (passages_.empty()) return nullptr;
  // With passages starting at 10, 40 and 70, 40 gives 70, and 70 goes round to 10.
  const auto it = std::upper_bound(passages_.begin(), passages_.end(), position,
                                   [](int at, const PanePassage& p) { return at < p.span.begin; });
  return it != passages_.end() ? &*it : &passages_.front();
}

const PanePassage* PassageMarks::Previous(int position) const {
  if (passages_.empty()) return nullptr;
  // Finds the first start at or after `position`; the passage before it starts strictly earlier.
  // Of 10, 40 and 70, 40 gives 10, and 10 goes round to 70.
  const auto it = std::lower_bound(passages_.begin(), passages_.end(), position,
                                   [](const PanePassage& p, int at) { return p.span.begin < at; });
  return it != passages_.begin() ? &*std::prev(it) : &passages_.back();
}

void PassageMarks::Flash(PaneSpan span) {
  QTextCursor caret(pane_->document());
  caret.setPosition(span.begin);
  pane_->setTextCursor(caret);
  pane_->centerCursor();  // only up or down
  pane_->ensureCursorVisible();
  flashed_ = span;
  // Starting a running timer restarts it, so a second flash gets its full time.
  flash_end_.start();
  MarkShownPart();
}

void PassageMarks::MarkShownPart() {
  QList<QTextEdit::ExtraSelection> marks;
  const std::vector<std::pair<int, int>> ranges = pane_->VisibleRanges();
  if (!ranges.empty()) {
    // Clipped to what is shown, a passage of megabytes is marked as cheaply
    // as a short one.
    const int shown_first = ranges.front().first;
    const int shown_last = ranges.back().second;
    auto mark = [&](PaneSpan span, const QColor& color) {
      span = {std::max(span.begin, shown_first), std::min(span.end, shown_last)};
      if (span.begin < span.end) marks.append(Mark(pane_->document(), span, color));
    };
    std::vector<const PanePassage*> shown;
    for (const auto& [first, last] : ranges) {
      // Skips the passages that end at or before this range, ends being exclusive.
      auto it = std::upper_bound(passages_.begin(), passages_.end(), first,
                                 [](int at, const PanePassage& p) { return at < p.span.end; });
      for (; it != passages_.end() && it->span.begin < last; ++it) shown.push_back(&*it);
    }
    // A passage across the lines [0, 80) and [80, 160) was collected for both. The ranges run in
    // document order, so its copies are adjacent, as std::unique needs.
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    for (const PanePassage* passage : shown) mark(passage->span, kPassageColor);
    // Last, so that it is drawn over the passages.
    if (flashed_) mark(*flashed_, kCounterpartColor);
  }
  pane_->setExtraSelections(marks);
}

}  // namespace app
