/*
 * Converts a pane's document into the engine's text and leads offsets in that text back to the
 * document. TextFromRaw, PanePositions and Cp1251Length share one way of counting: a line break is
 * two characters, a surrogate pair one, any other unit one. They have to change together, or marks
 * land on the wrong words and the length check disagrees with the text compared.
 */
#include "app/pane_text.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <string_view>
#include <utility>

#include "text/cp1251.h"

namespace app {
namespace {

QString WithCrLfLineBreaks(QString raw) {
  const QString crlf = QStringLiteral("\r\n");
  return raw.replace(QChar::ParagraphSeparator, crlf).replace(QChar::LineSeparator, crlf);
}

// The view borrows the string's buffer, so `text` must outlive it and stay unmodified.
std::u16string_view Utf16(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// The Windows-1251 characters that `line` (a block's text) turns into: a line
// separator into CR LF, a surrogate pair into one character, any other unit
// (a lone surrogate too) into one.
std::size_t Cp1251Length(const QString& line) {
  std::size_t length = 0;
  QChar previous;
  for (const QChar unit : line) {
    if (unit == QChar::LineSeparator) {
      length += 2;
    } else if (!(unit.isLowSurrogate() && previous.isHighSurrogate())) {
      ++length;
    }
    previous = unit;
  }
  return length;
}

}  // namespace

udShingles::Text TextFromRaw(QString raw) {
  raw = WithCrLfLineBreaks(std::move(raw));
  // Without composition a letter and its combining mark stay two characters, as PanePositions and
  // Cp1251Length count them.
  return cp1251::FromUtf16(Utf16(raw), cp1251::Composition::kNone);
}

udShingles::Text PaneText(const QPlainTextEdit& pane) {
  return TextFromRaw(pane.document()->toRawText());
}

PanePositions::PanePositions(const QString& raw) {
  std::size_t offset = 0;  // in the Text
  std::ptrdiff_t delta = 0;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const QChar unit = raw[i];
    if (unit == QChar::ParagraphSeparator || unit == QChar::LineSeparator) {
      offset += 2;
      // The shift takes effect after the whole line break. For "ab", a separator and "c" it is {4,
      // -1}: "c" has offset 4 in the Text and position 3 in the document.
      shifts_.push_back({offset, --delta});
    } else if (unit.isHighSurrogate() && i + 1 < raw.size() && raw[i + 1].isLowSurrogate()) {
      ++i;
      offset += 1;
      shifts_.push_back({offset, ++delta});
    } else {
      offset += 1;
    }
  }
  text_length_ = offset;
  end_ = static_cast<int>(raw.size());
}

int PanePositions::Position(std::size_t offset) const {
  if (offset >= text_length_) return end_;
  // Finds the first shift beyond `offset`; the one before it applies. In the example above, offset
  // 3 (the LF) precedes the shift at 4 and so maps to 3, just past the separator.
  const auto after = std::upper_bound(shifts_.begin(), shifts_.end(), offset,
                                      [](std::size_t o, const Shift& s) { return o < s.from; });
  const std::ptrdiff_t delta = after == shifts_.begin() ? 0 : std::prev(after)->delta;
  return static_cast<int>(static_cast<std::ptrdiff_t>(offset) + delta);
}

PaneContents ReadPane(const QPlainTextEdit& pane) {
  QString raw = pane.document()->toRawText();
  // Must precede the return, which moves `raw` away.
  PanePositions positions(raw);
  return {TextFromRaw(std::move(raw)), std::move(positions)};
}

QString PaneString(const QPlainTextEdit& pane) {
  return WithCrLfLineBreaks(pane.document()->toRawText());
}

std::size_t PaneLength(const QPlainTextEdit& pane, std::size_t enough) {
  constexpr std::size_t kBlockBreak = 2;  // CR LF
  std::size_t length = 0;
  for (QTextBlock block = pane.document()->begin(); block.isValid() && length < enough;
       block = block.next()) {
    // The break is counted in front of a block, so the last line adds none.
    if (block != pane.document()->begin()) length += kBlockBreak;
    length += Cp1251Length(block.text());
  }
  return length;
}

QString NarrowPaneText(const QString& text) {
  QString lines = text;
  lines.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
  const std::string narrow = cp1251::FromUtf16(Utf16(lines), cp1251::Composition::kCompose);
  return QString::fromStdU16String(cp1251::ToUtf16(narrow));
}

}  // namespace app
