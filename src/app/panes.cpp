/*
 * Keeps a pane's contents within what the code page can hold and brings files into it. Pasted,
 * typed and input-method text passes through NarrowPaneText before the base class inserts it, so
 * the pane shows what will be compared. Dropped files are only announced by a signal, while other
 * drags are left to the base class. The free functions run the file dialog, read a file into
 * UTF-16 and replace a pane's text as one undoable edit.
 */
#include "app/panes.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "text/cp1251.h"
#include "text/text_file.h"

namespace app {
namespace {

// The first local file of a drop, or an empty string when it brings none.
QString FirstDroppedFile(const QMimeData* data) {
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

// A completer's list is a top-level pop-up of its own; left open by a dialog
// that Return accepted, it would keep the mouse from the window.
void CloseCompletions(QFileDialog& dialog) {
  for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
    if (QCompleter* completer = edit->completer()) completer->popup()->hide();
  }
}

}  // namespace

Pane::Pane(QWidget* parent) : QPlainTextEdit(parent) {}

// Returns half-open ranges of document positions, one for each laid-out line in view, so a wrapped
// paragraph can give several. The walk starts at the first visible block and ends at the first one
// below the viewport.
std::vector<std::pair<int, int>> Pane::VisibleRanges() const {
  const QRectF view = viewport()->rect();
  std::vector<std::pair<int, int>> ranges;
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
    if (box.top() > view.bottom()) break;
    if (!block.isVisible() || block.layout() == nullptr) continue;
    const QTextLayout& layout = *block.layout();
    for (int i = 0; i < layout.lineCount(); ++i) {
      const QTextLine line = layout.lineAt(i);
      const qreal top = box.top() + line.y();
      if (top + line.height() < view.top() || top > view.bottom()) continue;
      // A character cut by either edge counts as shown.
      const int first = std::max(line.xToCursor(view.left() - box.left()) - 1, line.textStart());
      // Widened by one character, then cut to the line. For a line that starts at 10 and is 5
      // long, a hit at 15 gives min(16, 15) = 15. These numbers are relative to the block, hence
      // block.position() below.
      const int last = std::min(line.xToCursor(view.right() - box.left()) + 1,
                                line.textStart() + line.textLength());
      ranges.emplace_back(block.position() + first, block.position() + last);
    }
  }
  return ranges;
}

void Pane::mouseReleaseEvent(QMouseEvent* event) {
  // The base class goes first so that the selection is final: a drag that selected text is then
  // not taken for a click.
  QPlainTextEdit::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && !textCursor().hasSelection()) {
    emit clickedAt(cursorForPosition(event->position().toPoint()).position());
  }
}

void Pane::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText()) return;
  // Carries nothing but the plain text, so other formats in `source` never reach the base class.
  QMimeData narrowed;
  narrowed.setText(NarrowPaneText(source->text()));
  QPlainTextEdit::insertFromMimeData(&narrowed);
}

void Pane::keyPressEvent(QKeyEvent* event) {
  const QString narrowed = NarrowPaneText(event->text());
  // Keys without text, such as the arrows, compare equal and go on as the original event.
  if (narrowed == event->text()) return QPlainTextEdit::keyPressEvent(event);
  QKeyEvent as_held(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                    event->nativeVirtualKey(), event->nativeModifiers(), narrowed,
                    event->isAutoRepeat(), static_cast<quint16>(event->count()));
  QPlainTextEdit::keyPressEvent(&as_held);
  // Qt reads the acceptance from the event it sent, so the copy's answer has to be carried back.
  event->setAccepted(as_held.isAccepted());
}

void Pane::inputMethodEvent(QInputMethodEvent* event) {
  // Only the committed text goes into the document; the preedit is shown.
  const QString narrowed = NarrowPaneText(event->commitString());
  if (narrowed == event->commitString()) return QPlainTextEdit::inputMethodEvent(event);
  QInputMethodEvent as_held(event->preeditString(), event->attributes());
  // The replacement range refers to text already in the document, so narrowing the new string does
  // not alter it.
  as_held.setCommitString(narrowed, event->replacementStart(), event->replacementLength());
  QPlainTextEdit::inputMethodEvent(&as_held);
  event->setAccepted(as_held.isAccepted());
}

void Pane::dragEnterEvent(QDragEnterEvent* event) {
  if (FirstDroppedFile(event->mimeData()).isEmpty()) return QPlainTextEdit::dragEnterEvent(event);
  // Enter and move must accept a file drag by the same test as dropEvent, or Qt would not deliver
  // the drop.
  event->acceptProposedAction();
}

void Pane::dragMoveEvent(QDragMoveEvent* event) {
  if (FirstDroppedFile(event->mimeData()).isEmpty()) return QPlainTextEdit::dragMoveEvent(event);
  event->acceptProposedAction();
}

void Pane::dropEvent(QDropEvent* event) {
  const QString file = FirstDroppedFile(event->mimeData());
  if (file.isEmpty()) return QPlainTextEdit::dropEvent(event);
  event->acceptProposedAction();
  emit fileDropped(file);
}

std::optional<QString> ChooseWithDialog(QFileDialog& dialog) {
  const int result = dialog.exec();
  // Done before the result is looked at, so cancelling closes the lists as well.
  CloseCompletions(dialog);
  if (result != QDialog::Accepted) return std::nullopt;
  return dialog.selectedFiles().value(0);
}

clipboard::Clipboard& SystemClipboard() {
  // Created on the first call and shared by later ones.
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
  // An identical text makes no edit, so the undo history, the caret and the passage marks stay.
  // The comparison uses CR LF breaks; a text with bare LF differs and is inserted.
  if (PaneString(pane) == text) return;
  // Not setPlainText(): that would also drop the pane's undo history.
  QTextCursor cursor(pane.document());
  // Joins the removal and the insertion into one undo step, so a single undo brings the old text
  // back.
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  cursor.endEditBlock();
  // The local cursor is not the pane's caret, which is moved separately to show the text from its
  // beginning.
  pane.moveCursor(QTextCursor::Start);
}

}  // namespace app
