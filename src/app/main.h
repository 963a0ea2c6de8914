// The main window, mainform of class Tmainform: the banner, the warning line,
// the two text panes with the splitter, the advertising strip, the options
// with the compare button and the message panel. Its controls come from the
// form description (form.h); each is a member named as the control, and each
// handler is a method named after its control and event.
//
// Handlers run on the GUI thread. An error thrown inside a handler ends it and
// is reported once in the error box; the window stays usable and keeps what
// the handler had changed (running out of memory included: the panes keep
// their texts). Texts handed to the engine are Windows-1251.
//
// Beyond the designed controls: Ctrl+Enter compares wherever the focus is, and
// a file dropped on a pane loads into it as its load button would. A finished
// comparison marks the passages the two texts share in both panes until
// either pane's text changes; a click in a passage shows its counterpart in
// the other pane, and F3 / Shift+F3 step to the next / previous passage of the
// pane with the focus.

#ifndef VARNOLT_APP_MAIN_H_
#define VARNOLT_APP_MAIN_H_

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "app/controls.h"
#include "app/align_layout.h"
#include "app/error_box.h"
#include "app/form.h"
#include "app/panes.h"
#include "app/passage_marks.h"
#include "app/spin_field.h"
#include "clipboard/clipboard.h"
#include "engine/matches.h"
#include "engine/udShingles.h"
#include "platform/shell.h"

class Tmainform : public QWidget {
  Q_OBJECT

 public:
  // What the window uses of the world outside it; tests pass their own.
  struct Services {
    const udShingles::HtmlConverter* html;
    platform::Shell* shell;
    app::ErrorBox* errors;
    // The user at OpenDialog1.
    app::FileChooser choose_file = app::ChooseWithDialog;
    // Normalized before the panes' pastes.
    clipboard::Clipboard* clipboard = &app::SystemClipboard();
  };
  static Services DefaultServices();

  explicit Tmainform(Services services = DefaultServices());

  // The message shown in s1; s1 is then Box's width less 50 wide, 60 high.
  void SetBoxText(const QString& text);

  // The components, in the form's order.
  QGroupBox* GroupBox1;
  QGroupBox* GroupBox2;
  app::Splitter* Splitter1;
  QGroupBox* GroupBox3;
  QGroupBox* GroupBox4;
  QCheckBox* bStops;
  QCheckBox* bLemma;
  QPushButton* bGo;
  QGroupBox* GroupBox5;
  QGroupBox* GroupBox6;
  QGroupBox* GroupBox7;
  app::Pane* Memo1;
  app::Pane* Memo2;
  app::Picture* Image1;
  QPushButton* bLoad2;
  QPushButton* bLoad1;
  QFileDialog* OpenDialog1;
  QGroupBox* Box;
  QPushButton* bHide;
  QLabel* s1;
  QLabel* Label1;
  QLabel* Label2;
  app::SpinField* eShLen;
  QLabel* sShLen;
  QGroupBox* GroupBox8;
  QLabel* Label3;
  QCheckBox* bHTML;
  QMenu* PopupMenu1;
  QAction* N1;
  QAction* N2;

  // The handlers.
  void FormResize();
  void Image1Click();
  void bLoad1Click();
  void bLoad2Click();
  void bGoClick();
  void FormCreate();
  void bHideClick();
  // Key-down in either pane; true when the key was handled here.
  bool Memo1KeyDown(QPlainTextEdit* sender, QKeyEvent* event);
  void Label1MouseDown();
  void Label2Click();
  void N2Click();
  void N1Click();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BindControls();
  void ConnectHandlers();
  void ConnectPassages();
  void ShowPassages(const udShingles::Matches& matches, const app::PanePositions& left,
                    const app::PanePositions& right);
  void ClearPassages();
  // The marks of `pane`, and those of the other pane.
  app::PassageMarks& MarksOf(const QPlainTextEdit* pane) const;
  app::PassageMarks& OtherMarks(const QPlainTextEdit* pane) const;
  void ShowCounterpart(const app::Pane* pane, int position);
  void StepToPassage(const app::Pane* pane, bool forward);
  void OpenSitePage(const char* path);
  void LoadFileInto(QPlainTextEdit* pane);
  void LoadFile(QPlainTextEdit* pane, const QString& file_name);
  // The pane that PopupMenu1's commands act on.
  QPlainTextEdit* PopupTarget() const;
  // Runs a handler; an error that escapes it goes to the error box.
  template <typename Handler>
  void Guarded(Handler&& handler);

  Services services_;
  // OpenDialog1's file name: the last file chosen through it.
  QString dialog_file_name_;
  // The control that PopupMenu1 was last opened for.
  QWidget* popup_component_ = nullptr;
  app::PassageMarks* left_marks_ = nullptr;
  app::PassageMarks* right_marks_ = nullptr;
};

#endif  // VARNOLT_APP_MAIN_H_
