/*
 * Builds the window from the form table, connects its signals to handlers and takes a comparison
 * from the panes' texts to a result sentence and marked passages. The constructor binds the
 * controls first, because the connections, the passage marks and the resizing all dereference the
 * member pointers. Button, menu and file-drop signals reach their handlers through Guarded, which
 * turns a thrown error into a report. bGoClick reads both panes, hands their texts to the engine
 * and maps the passages it returns back to document positions. The marks then serve clicks and F3
 * steps until an edit clears them.
 */
#include "app/main.h"

#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QShortcut>
#include <QTextDocument>
#include <new>
#include <stdexcept>
#include <typeinfo>

#include "app/jpeg.h"
#include "app/pane_text.h"
#include "clipboard/clipboard_normalization.h"
#include "html/html_to_text.h"
#include "varnolt_release.h"

namespace {

// A build without the HTML parser offers no HTML step, and says why.
void DisableHtmlOption(QCheckBox& option) {
  // Unchecking matters as well as disabling: bGoClick reads isChecked() without asking whether the
  // box is enabled.
  option.setChecked(false);
  option.setEnabled(false);
  option.setToolTip(QString::fromUtf8(html::kCannotRemoveHtml));
}

constexpr char kCaption[] =
    "Varnolt v" VARNOLT_VERSION_SHORT " - программа для сравнения двух текстов глазами поисковиков";
constexpr char kTooShort[] =
    "Необходимо загрузить тексты для сравнения, где количество слов в тексте не "
    "менее длины шингла (5-10 слов).";
constexpr char kComparing[] = "Сравнениие..";
constexpr char kNoMemoryToCompare[] = "Not enough memory to compare the texts";
constexpr char kNoMemory[] = "Not enough memory to finish the command";
// Counted in characters as PaneLength counts them, with 2 for a line break. Ten lines of one
// letter make 10 + 9 * 2 = 28 and pass; a single line of 19 letters does not.
constexpr std::size_t kMinTextLength = 20;
constexpr int kWindowFontPixels = 13;
constexpr int kBoxTextMargin = 50;
constexpr int kBoxTextHeight = 60;
constexpr char16_t kAccessKey = u'С';  // the capital Cyrillic letter marked in bGo's caption

QString FinishedSentence(int percent, std::int32_t shingle_length) {
  return QString::fromUtf8("Сравнение завершено. Процент совпадения текстов: ") +
         QString::number(percent) + QString::fromUtf8("% (длина шингла ") +
         QString::number(shingle_length) + u')';
}

// Finds a control by its form name. An absent name gives a null pointer and a control of another
// class fails the cast, so both end in the same logic_error while the window is being constructed.
template <typename T>
T* Take(const QHash<QString, QWidget*>& controls, const char* name) {
  auto* control = dynamic_cast<T*>(controls.value(QString::fromLatin1(name)));
  if (control == nullptr) throw std::logic_error(std::string("The form has no ") + name);
  return control;
}

// Paints `control` and every control on it before returning; repaint() alone
// paints the one control, leaving what is on it to the next frame.
void PaintNow(QWidget* control) {
  control->repaint();
  // The search goes through all levels below `control`, so nested controls are painted too. Hidden
  // ones are skipped.
  for (QWidget* child : control->findChildren<QWidget*>()) {
    if (child->isVisible()) child->repaint();
  }
}

QImage BannerPicture() {
  QFile file(QStringLiteral(":/varnolt/banner.jpg"));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("The banner picture is missing");
  return app::DecodeJpeg(file.readAll());
}

}  // namespace

// The statics are made on the first call and last until the program ends, so the raw pointers in
// Services outlive the window. The file chooser and the clipboard are not listed here and take
// their default member initializers.
Tmainform::Services Tmainform::DefaultServices() {
  static const html::GumboHtmlConverter html;
  static platform::DesktopShell shell;
  static app::MessageErrorBox errors;
  return {&html, &shell, &errors};
}

Tmainform::Tmainform(Services services) : services_(services) {
  setObjectName(QStringLiteral("mainform"));
  setWindowTitle(QString::fromUtf8(kCaption));
  setWindowIcon(QIcon(QStringLiteral(":/varnolt/icon.png")));
  setFont(app::WindowFont(kWindowFontPixels));
  // Has to come before the steps below: they use the bound members, and a resize event runs
  // FormResize, which moves several of them.
  BindControls();
  // A missing or damaged banner throws out of the constructor. Guarded is not involved here, so
  // whoever creates the window gets the exception.
  Image1->SetImage(BannerPicture());
  new app::AccessKey(bGo, QChar(kAccessKey));
  ConnectHandlers();
  ConnectPassages();
  resize(app::kClientSize);
  move(app::kDesignedPosition);
  bLoad1->setFocus();
  FormCreate();
}

void Tmainform::BindControls() {
  // The table of names is needed only during binding. The members are plain pointers, and the
  // controls belong to the window's widget tree.
  const QHash<QString, QWidget*> c = app::BuildForm(this, app::MainFormRows());
  GroupBox1 = Take<QGroupBox>(c, "GroupBox1");
  GroupBox2 = Take<QGroupBox>(c, "GroupBox2");
  Splitter1 = Take<app::Splitter>(c, "Splitter1");
  GroupBox3 = Take<QGroupBox>(c, "GroupBox3");
  GroupBox4 = Take<QGroupBox>(c, "GroupBox4");
  bStops = Take<QCheckBox>(c, "bStops");
  bLemma = Take<QCheckBox>(c, "bLemma");
  bGo = Take<QPushButton>(c, "bGo");
  GroupBox5 = Take<QGroupBox>(c, "GroupBox5");
  GroupBox6 = Take<QGroupBox>(c, "GroupBox6");
  GroupBox7 = Take<QGroupBox>(c, "GroupBox7");
  Memo1 = Take<app::Pane>(c, "Memo1");
  Memo2 = Take<app::Pane>(c, "Memo2");
  Image1 = Take<app::Picture>(c, "Image1");
  bLoad2 = Take<QPushButton>(c, "bLoad2");
  bLoad1 = Take<QPushButton>(c, "bLoad1");
  Box = Take<QGroupBox>(c, "Box");
  bHide = Take<QPushButton>(c, "bHide");
  s1 = Take<QLabel>(c, "s1");
  Label1 = Take<QLabel>(c, "Label1");
  Label2 = Take<QLabel>(c, "Label2");
  eShLen = Take<app::SpinField>(c, "eShLen");
  sShLen = Take<QLabel>(c, "sShLen");
  GroupBox8 = Take<QGroupBox>(c, "GroupBox8");
  Label3 = Take<QLabel>(c, "Label3");
  bHTML = Take<QCheckBox>(c, "bHTML");
  if (!html::kCanRemoveHtml) DisableHtmlOption(*bHTML);

  // Not controls on the window's face: the open dialog keeps Qt's defaults
  // (no filter, no title, the current folder) and the menu belongs to Memo1.
  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  N1 = PopupMenu1->addAction(QString::fromUtf8("Копировать"));
  N1->setObjectName(QStringLiteral("N1"));
  N2 = PopupMenu1->addAction(QString::fromUtf8("Вставить"));
  N2->setObjectName(QStringLiteral("N2"));
  // Replaces Memo1's built-in menu with the customContextMenuRequested signal, which
  // ConnectHandlers answers by opening PopupMenu1. Memo2's policy is left as it is.
  Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
}

void Tmainform::ConnectHandlers() {
  // Turns a handler without arguments into a slot that runs under Guarded. The inner lambda copies
  // `handler`, because the parameter is gone by the time a signal arrives.
  auto guarded = [this](void (Tmainform::*handler)()) {
    return [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
  };
  connect(bGo, &QPushButton::clicked, this, guarded(&Tmainform::bGoClick));
  connect(bHide, &QPushButton::clicked, this, guarded(&Tmainform::bHideClick));
  connect(bLoad1, &QPushButton::clicked, this, guarded(&Tmainform::bLoad1Click));
  connect(bLoad2, &QPushButton::clicked, this, guarded(&Tmainform::bLoad2Click));
  connect(N1, &QAction::triggered, this, guarded(&Tmainform::N1Click));
  connect(N2, &QAction::triggered, this, guarded(&Tmainform::N2Click));
  // The control is noted before the menu opens, since popup() returns at once and N1Click or
  // N2Click runs later. The point is in viewport coordinates, so it is mapped through the viewport
  // and not through Memo1 itself.
  connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    popup_component_ = Memo1;
    PopupMenu1->popup(Memo1->viewport()->mapToGlobal(at));
  });
  connect(new app::PointerEvents(Image1), &app::PointerEvents::clicked, this,
          guarded(&Tmainform::Image1Click));
  connect(new app::PointerEvents(Label1), &app::PointerEvents::mouseDown, this,
          guarded(&Tmainform::Label1MouseDown));
  connect(new app::PointerEvents(Label2), &app::PointerEvents::clicked, this,
          guarded(&Tmainform::Label2Click));
  // The filter sees a key before the pane's own keyPressEvent does, which lets Memo1KeyDown take
  // over select-all and paste.
  Memo1->installEventFilter(this);
  Memo2->installEventFilter(this);
  // A dropped file goes straight to LoadFile, so dialog_file_name_ still holds the last file
  // picked in the dialog.
  for (app::Pane* pane : {Memo1, Memo2}) {
    connect(pane, &app::Pane::fileDropped, this, [this, pane](const QString& file_name) {
      Guarded([&] { LoadFile(pane, file_name); });
    });
  }
  // Qt gives the main Enter key and the keypad's one separate codes, so each needs a shortcut.
  // Both go through bGo's click() and so reach the same guarded handler as the mouse.
  for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
    connect(new QShortcut(keys, this), &QShortcut::activated, bGo, &QPushButton::click);
  }
}

void Tmainform::ConnectPassages() {
  // The marks must exist before the connections below are made, because ClearPassages,
  // ShowCounterpart and StepToPassage dereference both pointers.
  left_marks_ = new app::PassageMarks(Memo1);
  right_marks_ = new app::PassageMarks(Memo2);
  for (app::Pane* pane : {Memo1, Memo2}) {
    // Marks of an older text would point at the wrong words.
    connect(pane->document(), &QTextDocument::contentsChange, this, &Tmainform::ClearPassages);
    connect(pane, &app::Pane::clickedAt, this,
            [this, pane](int position) { ShowCounterpart(pane, position); });
    for (const bool forward : {true, false}) {
      const QKeySequence keys =
          forward ? QKeySequence(Qt::Key_F3) : QKeySequence(Qt::SHIFT | Qt::Key_F3);
      // Both panes use the same two key sequences. The widget context makes a shortcut fire only
      // while its own pane has the focus; with the window context the two would be ambiguous and
      // neither would step.
      auto* step = new QShortcut(keys, pane, nullptr, nullptr, Qt::WidgetShortcut);
      connect(step, &QShortcut::activated, this,
              [this, pane, forward] { StepToPassage(pane, forward); });
    }
  }
}

template <typename Handler>
void Tmainform::Guarded(Handler&& handler) {
  // bad_alloc is itself a std::exception, so its clause has to stand first; otherwise the user
  // would see the library's text for it instead of kNoMemory.
  try {
    handler();
  } catch (const std::bad_alloc&) {
    app::ReportError(*services_.errors, this, kNoMemory);
  } catch (const std::exception& error) {
    app::ReportError(*services_.errors, this, error.what());
  }
}

bool Tmainform::eventFilter(QObject* watched, QEvent* event) {
  // Returning false passes the event on to its receiver. The test on `watched` is also what
  // justifies the cast to QPlainTextEdit below.
  if (event->type() != QEvent::KeyPress || (watched != Memo1 && watched != Memo2)) return false;
  // A key whose handling failed goes no further: a paste key must not paste
  // what could not be normalized.
  bool handled = true;
  Guarded([&] {
    handled = Memo1KeyDown(static_cast<QPlainTextEdit*>(watched), static_cast<QKeyEvent*>(event));
  });
  return handled;
}

void Tmainform::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void Tmainform::SetBoxText(const QString& text) {
  s1->setText(text);
  // The size follows Box's present width, so a message set after a resize fits the panel: a Box
  // 400 wide gives a label 350 wide.
  s1->resize(Box->width() - kBoxTextMargin, kBoxTextHeight);
}

void Tmainform::FormResize() {
  // The figures are worked out from the outer width, frame included. For the designed window that
  // is 855 + 2 * 4 = 863, not the client width that width() would return.
  const app::ResizeFigures f = app::FormResizeFigures(frameGeometry().width());
  GroupBox2->resize(f.pane_width, GroupBox2->height());
  GroupBox3->resize(f.pane_width, GroupBox3->height());
  bGo->move(f.go_left, bGo->y());
  Box->setGeometry(f.box_left, Box->y(), f.box_width, Box->height());
  bHide->move(f.hide_left, bHide->y());
  s1->resize(f.text_width, s1->height());
  // Runs last, after the new pane widths and positions have been set, so that the aligned controls
  // are arranged around them.
  app::AlignLayout::Of(this)->Arrange();
}

void Tmainform::FormCreate() { Box->hide(); }

void Tmainform::bGoClick() {
  // Read once, before waiting events are handled, and used both for the options and for the
  // closing sentence, so the length shown is the length compared with even if the field changes
  // meanwhile.
  const std::int32_t shingle_length = eShLen->Value();
  // PaneLength stops counting at the minimum, so a huge text costs no more here than a short one.
  // 19 characters are refused and 20 are accepted; either pane being short is enough to stop.
  if (app::PaneLength(*Memo1, kMinTextLength) < kMinTextLength ||
      app::PaneLength(*Memo2, kMinTextLength) < kMinTextLength) {
    SetBoxText(QString::fromUtf8(kTooShort));
    Box->show();
    return;
  }
  SetBoxText(QString::fromUtf8(kComparing));
  Box->show();
  // Qt paints when the platform next asks for a frame, which a single pass
  // over the waiting events may come before: draw the panel now.
  PaintNow(Box);
  // Input waiting by now is handled too, and may run a whole nested
  // comparison.
  QCoreApplication::processEvents();
  // A comparison that fails leaves no marks of an earlier one.
  ClearPassages();
  // The check boxes are read after the waiting events, so a click on one of them that was still
  // queued counts for this comparison.
  const udShingles::CompareOptions options{bStops->isChecked(), bLemma->isChecked(),
                                           bHTML->isChecked(), shingle_length};
  app::PaneContents left;
  app::PaneContents right;
  udShingles::Matches matches;
  try {
    // Each pane is read in one go, text and positions together, and after the waiting events, so
    // edits those brought are included and the positions belong to the text compared.
    left = app::ReadPane(*Memo1);
    right = app::ReadPane(*Memo2);
    matches = udShingles::FindMatches(left.text, right.text, options, services_.html);
  } catch (const std::bad_alloc&) {
    // Rethrown as another type so that Guarded reports this message and not its general one for
    // lack of memory.
    throw std::runtime_error(kNoMemoryToCompare);
  }
  // The percentage is the left text's share found in the right one; the opposite direction is not
  // shown in the sentence.
  SetBoxText(FinishedSentence(matches.left_in_right.percent, shingle_length));
  ShowPassages(matches, left.positions, right.positions);
}

void Tmainform::ShowPassages(const udShingles::Matches& matches, const app::PanePositions& left,
                             const app::PanePositions& right) {
  // The first positions belong to the pane that gets the marks and the second to the pane of the
  // counterparts, hence the swapped arguments in the next call.
  left_marks_->Show(app::ToPanePassages(matches.left_passages, left, right));
  right_marks_->Show(app::ToPanePassages(matches.right_passages, right, left));
}

void Tmainform::ClearPassages() {
  left_marks_->Clear();
  right_marks_->Clear();
}

app::PassageMarks& Tmainform::MarksOf(const QPlainTextEdit* pane) const {
  // A pane other than Memo1 is taken to be Memo2.
  return pane == Memo1 ? *left_marks_ : *right_marks_;
}

app::PassageMarks& Tmainform::OtherMarks(const QPlainTextEdit* pane) const {
  return pane == Memo1 ? *right_marks_ : *left_marks_;
}

void Tmainform::ShowCounterpart(const app::Pane* pane, int position) {
  // A click outside the marked passages finds nothing and has no effect.
  if (const app::PanePassage* passage = MarksOf(pane).At(position)) {
    OtherMarks(pane).Flash(passage->counterpart);
  }
}

void Tmainform::StepToPassage(const app::Pane* pane, bool forward) {
  app::PassageMarks& marks = MarksOf(pane);
  const int caret = pane->textCursor().position();
  // The search starts from the caret, not from the passage flashed last, so moving the caret
  // changes where the next step leads.
  const app::PanePassage* passage = forward ? marks.Next(caret) : marks.Previous(caret);
  if (passage == nullptr) return;
  marks.Flash(passage->span);
  OtherMarks(pane).Flash(passage->counterpart);
}

void Tmainform::bHideClick() { Box->hide(); }

void Tmainform::OpenSitePage(const char* path) {
  // `path` is joined directly to the host name, so it must be empty or begin with a slash.
  services_.shell->OpenUrl(QStringLiteral("http://") + QLatin1String(app::kMakerSite) +
                           QLatin1String(path));
}

void Tmainform::Image1Click() { OpenSitePage(""); }
void Tmainform::Label1MouseDown() { OpenSitePage("/seo/43"); }
void Tmainform::Label2Click() { OpenSitePage("/seo/63"); }

void Tmainform::bLoad1Click() { LoadFileInto(Memo1); }
void Tmainform::bLoad2Click() { LoadFileInto(Memo2); }

void Tmainform::LoadFileInto(QPlainTextEdit* pane) {
  // Offers the last chosen file again. Before the first choice the name is empty and the dialog
  // keeps its own starting state.
  if (!dialog_file_name_.isEmpty()) OpenDialog1->selectFile(dialog_file_name_);
  const std::optional<QString> chosen = services_.choose_file(*OpenDialog1);
  if (!chosen) return;
  // Stored before loading, so a file that turns out to be unreadable is still preselected the next
  // time. A cancelled dialog leaves the old name.
  dialog_file_name_ = *chosen;
  LoadFile(pane, *chosen);
}

void Tmainform::LoadFile(QPlainTextEdit* pane, const QString& file_name) {
  // The file is read and converted completely before the pane is touched; if that throws, the pane
  // keeps its text.
  app::ReplacePaneText(*pane, app::LoadPaneText(file_name));
}

bool Tmainform::Memo1KeyDown(QPlainTextEdit* sender, QKeyEvent* event) {
  // Only the named modifier counts; others held with it change nothing.
  const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  if (ctrl && event->key() == Qt::Key_A) {
    sender->selectAll();
    return true;
  }
  // Tested by flags, so Ctrl+Shift+V pastes as well.
  if ((ctrl && event->key() == Qt::Key_V) || (shift && event->key() == Qt::Key_Insert)) {
    clipboard::NormalizeClipboardText(*services_.clipboard);
    // The pane pastes by itself only on the exact key sequences.
    sender->paste();
    // Reports the key as used up; with false the pane would see it too and could paste a second
    // time.
    return true;
  }
  return false;
}

QPlainTextEdit* Tmainform::PopupTarget() const {
  // Until the menu has been opened for Memo1 the noted control is null, and the commands would act
  // on Memo2.
  return popup_component_ == Memo1 ? Memo1 : Memo2;
}

void Tmainform::N1Click() { PopupTarget()->copy(); }

void Tmainform::N2Click() {
  // The menu's paste bypasses Memo1KeyDown, so it has to normalize the clipboard itself. An error
  // here leaves before paste().
  clipboard::NormalizeClipboardText(*services_.clipboard);
  PopupTarget()->paste();
}
