#include "app/panes.h"

#include <QTextCursor>
#include <QTextDocument>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "text/cp1251.h"
#include "text/text_file.h"

namespace app {
std::optional<QString> ChooseWithDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selectedFiles().value(0);
}

clipboard::Clipboard& SystemClipboard() {
  static const std::unique_ptr<clipboard::Clipboard> system = clipboard::NewSystemClipboard();
  return *system;
}

QString LoadPaneText(const QString& file_name) {
  const std::string path = file_name.toStdString();
  try {
    return QString::fromStdU16String(cp1251::ToUtf16(textfile::Load(path)));
  } catch (const std::bad_alloc&) {
    // Reading may succeed and the wider copies still not fit.
    throw textfile::FileError(path, textfile::kTooLarge);
  } catch (const std::length_error&) {
    throw textfile::FileError(path, textfile::kTooLarge);
  }
}

void ReplacePaneText(QPlainTextEdit& pane, const QString& text) {
  if (PaneString(pane) == text) return;
  // Not setPlainText(): that would also drop the pane's undo history.
  QTextCursor cursor(pane.document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  cursor.endEditBlock();
  pane.moveCursor(QTextCursor::Start);
}

}  // namespace app
