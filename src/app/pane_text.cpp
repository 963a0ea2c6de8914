#include "app/pane_text.h"

#include <QTextDocument>
#include <string_view>
#include <utility>

#include "text/cp1251.h"

namespace app {
namespace {

QString WithCrLfLineBreaks(QString raw) {
  const QString crlf = QStringLiteral("\r\n");
  return raw.replace(QChar::ParagraphSeparator, crlf).replace(QChar::LineSeparator, crlf);
}

}  // namespace

udShingles::Text TextFromRaw(QString raw) {
  raw = WithCrLfLineBreaks(std::move(raw));
  const std::u16string_view utf16(reinterpret_cast<const char16_t*>(raw.utf16()),
                                  static_cast<std::size_t>(raw.size()));
  return cp1251::FromUtf16(utf16, cp1251::Composition::kNone);
}

udShingles::Text PaneText(const QPlainTextEdit& pane) {
  return TextFromRaw(pane.document()->toRawText());
}

QString PaneString(const QPlainTextEdit& pane) {
  return WithCrLfLineBreaks(pane.document()->toRawText());
}

}  // namespace app
