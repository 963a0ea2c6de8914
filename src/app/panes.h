// What the two text panes need beyond Qt's edit control: the edit control
// that holds only what a single-byte pane can hold, the choice of a file
// through the shared open dialog, the loading of a text file as a pane's whole
// text, and the clipboard that is normalized before the panes' pastes.
//
// Pane text is UTF-16 made from Windows-1251 Texts; its line breaks are CR LF.
// Used on the GUI thread only.

#ifndef VARNOLT_APP_PANES_H_
#define VARNOLT_APP_PANES_H_

#include <QFileDialog>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/pane_text.h"
#include "clipboard/clipboard.h"

namespace app {

// A pane's edit control. Text goes in narrowed (NarrowPaneText) by every
// route: pasted, dropped, typed or composed through an input method. Files
// dropped on it are not inserted as their addresses: the first one is handed
// to fileDropped, to be loaded as the load button would. A click of the left
// button that selects nothing is reported with its document position.
class Pane : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit Pane(QWidget* parent);

  // The document positions [first, second) shown in the viewport, one range
  // for each line on the screen.
  std::vector<std::pair<int, int>> VisibleRanges() const;

 signals:
  void fileDropped(const QString& file_name);
  void clickedAt(int position);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// Stands in for the user at an open dialog: shows `dialog` and answers the
// full name of the chosen file, or nullopt when the dialog was cancelled.
using FileChooser = std::function<std::optional<QString>(QFileDialog& dialog)>;

// The real user: runs `dialog` modally. The dialog's pop-ups (the file-name
// completions) close with it.
std::optional<QString> ChooseWithDialog(QFileDialog& dialog);

// The system clipboard, made on first use. REQUIRES: a QGuiApplication exists.
clipboard::Clipboard& SystemClipboard();

// The text of the file `file_name` as a pane holds it: the file read whole,
// Unicode recognised, CR LF line breaks, up to its first zero byte. Throws
// textfile::FileError when the file cannot be opened or read, or is too large
// to hold in memory.
QString LoadPaneText(const QString& file_name);

// Gives `pane` `text` as its whole text in a single undo step, the caret at
// the start; leaves the pane untouched when it holds that text already.
void ReplacePaneText(QPlainTextEdit& pane, const QString& text);

}  // namespace app

#endif  // VARNOLT_APP_PANES_H_
