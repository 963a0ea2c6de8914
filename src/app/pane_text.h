// The text of a pane as the engine takes it: a Text (Windows-1251) whose lines
// are joined by CR LF, with no CR LF after the last line. Characters that the
// code page lacks become their best-fit character or '?'; so that a pane shows
// what is compared, text going into a pane is narrowed the same way first.
// PanePositions leads back from that Text to the pane's document.

#ifndef VARNOLT_APP_PANE_TEXT_H_
#define VARNOLT_APP_PANE_TEXT_H_

#include <QPlainTextEdit>
#include <QString>
#include <cstddef>
#include <vector>

#include "engine/udShingles.h"

namespace app {

// `raw` is a document's raw text: lines end in U+2029 (paragraph) or U+2028
// (line) separators.
udShingles::Text TextFromRaw(QString raw);

udShingles::Text PaneText(const QPlainTextEdit& pane);

// Where the characters of TextFromRaw(raw) lie in the document whose raw text
// is `raw`: a CR LF there is one line or paragraph separator here, and one
// character made of a surrogate pair is two units here.
class PanePositions {
 public:
  PanePositions() = default;
  explicit PanePositions(const QString& raw);

  // The document position of the Text's character at `offset`. The LF of a
  // CR LF maps past the separator, so a span that ends on either side of the
  // LF ends past the line break; offsets from the Text's length on map to
  // the document's end.
  int Position(std::size_t offset) const;

 private:
  // From Text offset `from` on, position = offset + delta (until the next).
  struct Shift {
    std::size_t from;
    std::ptrdiff_t delta;
  };
  std::vector<Shift> shifts_;  // in order of `from`
  std::size_t text_length_ = 0;
  int end_ = 0;
};

// A pane's Text read once, with the way back to its document.
struct PaneContents {
  udShingles::Text text;
  PanePositions positions;
};
PaneContents ReadPane(const QPlainTextEdit& pane);

// The pane's whole text with CR LF line breaks, still in UTF-16.
QString PaneString(const QPlainTextEdit& pane);

// The length of PaneText(pane), counted without converting the text and only
// as far as `enough`: the answer is exact when below `enough`, else at least
// `enough`.
std::size_t PaneLength(const QPlainTextEdit& pane, std::size_t enough);

// `text` as a pane holds it: each character the code page lacks replaced by
// its best fit or '?' (a base letter and its combining marks composed first),
// line and paragraph separators made plain line breaks.
QString NarrowPaneText(const QString& text);

}  // namespace app

#endif  // VARNOLT_APP_PANE_TEXT_H_
