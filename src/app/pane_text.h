// The text of a pane as the engine takes it: a Text (Windows-1251) whose lines
// are joined by CR LF, with no CR LF after the last line. Characters that the
// code page lacks become their best-fit character or '?'.

#ifndef VARNOLT_APP_PANE_TEXT_H_
#define VARNOLT_APP_PANE_TEXT_H_

#include <QPlainTextEdit>
#include <QString>

#include "engine/udShingles.h"

namespace app {

// `raw` is a document's raw text: lines end in U+2029 (paragraph) or U+2028
// (line) separators.
udShingles::Text TextFromRaw(QString raw);

udShingles::Text PaneText(const QPlainTextEdit& pane);

// The pane's whole text with CR LF line breaks, still in UTF-16.
QString PaneString(const QPlainTextEdit& pane);

}  // namespace app

#endif  // VARNOLT_APP_PANE_TEXT_H_
