// The main window driven as a user drives it, offscreen: its layout and how
// its controls cover each other, the compare command with its message panel
// and keys, the passages it marks in the panes, the error box and the links.

#include <QCoreApplication>
#include <QFileInfo>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include "app/main.h"
#include "html/html_to_text.h"

namespace {

// Shown when either text has fewer than twenty characters; the tests compare the panel's text with
// it exactly.
const QString kTooShort = QString::fromUtf8(
    "Необходимо загрузить тексты для сравнения, где количество слов в тексте не менее "
    "длины шингла (5-10 слов).");
// Stands in the panel while the engine works, and stays there when the comparison fails, so the
// failure tests expect it as the final text.
const QString kComparing = QString::fromUtf8("Сравнениие..");
// Long enough to pass the twenty-character check, and at the default length of 5 it gives three
// shingles, so comparing it with itself takes the ordinary window route.
const QString kEightWords = QString::fromUtf8("один два три четыре пять шесть семь восемь");
const QString kSite = "http://varnolt.example";

QString Finished(int percent, int shingle_length) {
  return QString::fromUtf8("Сравнение завершено. Процент совпадения текстов: %1% (длина шингла %2)")
      .arg(percent)
      .arg(shingle_length);
}

// The HTML step as a scripted converter: hands the text back, each character
// from where it stood, or fails.
class ScriptedHtml final : public udShingles::HtmlConverter {
 public:
  udShingles::Text HtmlToText(const udShingles::Text& html) const override {
    // The call is counted and the hook run before any failure is thrown, so a test can look at the
    // window in the middle of a comparison whichever way the step ends.
    ++calls;
    if (on_call) on_call();
    if (fail) throw html::HtmlError("Не удалось разобрать HTML");
    if (out_of_memory) throw std::bad_alloc();
    return html;
  }
  udShingles::Text HtmlToTextWithSources(const udShingles::Text& html,
                                         udShingles::SourceMap& map) const override {
    const auto length = static_cast<std::uint32_t>(html.size());
    // One piece covers the whole text and maps offset 0 and its length onto themselves, so marks
    // found in the converted text land at the same places in the pane. The work then goes through
    // HtmlToText, which keeps counting and failures alike for both entry points.
    map = {{0, length, 0, length}};
    return HtmlToText(html);
  }
  bool fail = false;
  bool out_of_memory = false;
  std::function<void()> on_call;
  mutable int calls = 0;
};

// Sends Alt + one Cyrillic letter as the keyboard would.
void AltLetter(QWidget* target, char16_t letter) {
  // The key code is that of the capital for either case, so the small and the capital letter
  // differ only in the text the event carries. That is what lets a test tell whether the access
  // key heeds the case.
  const QString text(QChar{letter});
  const Qt::Key key = Qt::Key(QChar(letter).toUpper().unicode());
  QTest::sendKeyEvent(QTest::Press, target, key, text, Qt::AltModifier);
  QTest::sendKeyEvent(QTest::Release, target, key, text, Qt::AltModifier);
}

// Records the texts a label was painted with.
class PaintedTexts final : public QObject {
 public:
  explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
  QStringList texts;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The text is taken at the paint event, so a text that was set but replaced before any
    // painting is not recorded. Returning false lets the label go on and paint itself.
    if (watched == label_ && event->type() == QEvent::Paint) texts << label_->text();
    return false;
  }

 private:
  QLabel* label_;
};

// A few hundred lines of Russian prose, dense enough to show through anything
// that does not paint its own background.
QString FullPane() {
  const QString line = QString::fromUtf8(
      "ЖЖЖ Шёл Шура по шоссе и сосал сушку, а над шоссе шумели широкие шершавые ШШШ");
  QStringList lines;
  for (int i = 0; i < 300; ++i) lines << QString::number(i) + u' ' + line;
  return lines.join(u'\n');
}

// The pixels where `image` (the whole window) and `control`'s own picture
// differ, within the part of `control` that shows: inside its ancestors and
// not under a later sibling of it or of an ancestor.
int PixelsShowingThrough(const QImage& image, QWidget* control) {
  // The region starts as the whole control, in the control's own coordinates, and is cut down
  // while the loop climbs from the control to its window.
  QRegion own(control->rect());
  for (QWidget* w = control; !w->isWindow(); w = w->parentWidget()) {
    // Example: a control at (10, 20) inside w gives the offset (-10, -20); with w at (5, 5) in its
    // parent, the parent's origin is at (-15, -25). The parent's rectangle and the siblings are
    // shifted by that before they are applied.
    const QPoint offset = -control->mapTo(w, QPoint());  // w's origin, in control's terms
    own &= w->parentWidget()->rect().translated(offset - w->pos());
    const QObjectList siblings = w->parentWidget()->children();
    // Children are kept in stacking order, so the ones after w lie above it. What they cover is
    // not the control's to paint and must not be compared.
    for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
      auto* later = qobject_cast<QWidget*>(siblings[i]);
      if (later != nullptr && later->isVisible()) {
        own -= later->geometry().translated(offset - w->pos());
      }
    }
  }
  // Grabbed by itself, the control has no earlier sibling beneath it; if one shows through in the
  // window's picture, the two pictures differ. Both are brought to the same format without alpha
  // so that pixel values can be compared directly.
  const QImage alone = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint origin = control->mapTo(control->window(), QPoint());
  int differing = 0;
  for (const QRect& part : own) {
    for (int y = part.top(); y <= part.bottom(); ++y) {
      for (int x = part.left(); x <= part.right(); ++x) {
        // Widget coordinates are used as pixel coordinates, which holds at a device pixel ratio of
        // 1.
        if (image.pixel(origin + QPoint(x, y)) != alone.pixel(x, y)) ++differing;
      }
    }
  }
  return differing;
}

using Spans = QList<QPair<int, int>>;

// The spans of `pane` marked in `color`, as [begin, end) document positions.
Spans Marked(const QPlainTextEdit* pane, const QColor& color = app::kPassageColor) {
  Spans spans;
  for (const QTextEdit::ExtraSelection& mark : pane->extraSelections()) {
    // Passages and the counterpart of a click are both extra selections of the pane and are told
    // apart by background colour alone.
    if (mark.format.background().color() == color) {
      spans.append({mark.cursor.selectionStart(), mark.cursor.selectionEnd()});
    }
  }
  return spans;
}

// [begin, end) of the `nth` occurrence of `part` in `pane`'s text.
QPair<int, int> SpanOf(const QPlainTextEdit* pane, const QString& part, int nth = 0) {
  qsizetype at = -1;
  // Starting from -1 makes the first search begin at 0, and each later one begins one past the
  // last hit. The occurrence has to exist, since a miss gives a begin of -1. A line break is one
  // character in the plain text and one position in the document, so the indexes serve as cursor
  // positions.
  for (int i = 0; i <= nth; ++i) at = pane->toPlainText().indexOf(part, at + 1);
  return {int(at), int(at + part.size())};
}

bool Shows(QPlainTextEdit* pane, int position) {
  QTextCursor cursor(pane->document());
  cursor.setPosition(position);
  // The caret rectangle is in viewport coordinates, so its centre tells whether the position is
  // scrolled into view; nothing is scrolled by asking.
  return pane->viewport()->rect().contains(pane->cursorRect(cursor).center());
}

void Drag(QWidget* widget, QPoint from, QPoint to) {
  // Points are relative to the widget and are mapped to the screen as each event is sent. A
  // splitter that has followed the move therefore gets its release at another screen point, and
  // the widths expected after a drag hold only if the release moves nothing.
  auto send = [widget](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, {});
    QCoreApplication::sendEvent(widget, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

}  // namespace

// Gives each test a new, shown and active window whose converter, shell, error box and file dialog
// are scripted. The window holds pointers to these members, so they are declared before it and
// outlive it. Tests fill the panes, press controls as a user would, then read the panel text, the
// marks or what the scripted services recorded.
class MainFormTest : public QObject {
  Q_OBJECT

 private:
  ScriptedHtml html_;
  platform::RecordingShell shell_;
  app::RecordingErrorBox errors_;
  std::unique_ptr<Tmainform> form_;
  int chosen_ = 0;  // times the open dialog was shown

  void FillPanes(const QString& left, const QString& right) {
    form_->Memo1->setPlainText(left);
    form_->Memo2->setPlainText(right);
  }
  void FillPanes(const QString& both) { FillPanes(both, both); }

  // Fills the panes and presses bGo with the mouse.
  QString Compare(const QString& left, const QString& right) {
    FillPanes(left, right);
    // The comparison runs within the click, so its final text can be read at once. A mouse click
    // also moves the focus to bGo, which matters to tests that leave a number out of range in the
    // length field.
    QTest::mouseClick(form_->bGo, Qt::LeftButton);
    return form_->s1->text();
  }

  // A click as the window system delivers it, at `at` within `control`.
  void WindowClick(QWidget* control, Qt::MouseButton button, QPoint at, bool twice = false) {
    // The click goes to the window, not the control, so Qt itself finds what lies under the point;
    // a control covered there would not get it.
    const QPoint point = control->mapTo(form_.get(), at);
    if (twice) {
      QTest::mouseDClick(form_->windowHandle(), button, {}, point);
    } else {
      QTest::mouseClick(form_->windowHandle(), button, {}, point);
    }
  }

 private slots:
  void init() {
    // The services are reset in place, keeping the addresses handed to the window, and this also
    // drops a hook left by the previous test together with its references to that test's locals.
    html_ = ScriptedHtml();
    shell_.Clear();
    errors_ = app::RecordingErrorBox();
    chosen_ = 0;
    auto choose = [this](QFileDialog&) -> std::optional<QString> {
      ++chosen_;
      // No value stands for a dialog the user cancelled, so the load buttons can be pressed
      // without a file being read.
      return std::nullopt;
    };
    form_ = std::make_unique<Tmainform>(Tmainform::Services{&html_, &shell_, &errors_, choose});
    form_->show();
    // Focus and key tests depend on an active window; without the wait there may be no focus
    // widget to send keys to.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  }
  void cleanup() { form_.reset(); }

  void StartsAsDesigned() {
    Tmainform& f = *form_;
    QCOMPARE(f.windowTitle(), QString::fromUtf8(
        "Varnolt v1.1 - программа для сравнения двух текстов глазами поисковиков"));
    QCOMPARE(f.size(), QSize(855, 672));
    QVERIFY(f.Box->isHidden());
    QVERIFY(!f.bStops->isChecked());
    QVERIFY(f.bLemma->isChecked());
    QVERIFY(f.bHTML->isChecked());
    QCOMPARE(f.eShLen->Text(), QString("5"));
    QCOMPARE(f.GroupBox5->title(), QString::fromUtf8(" Софт от varnolt.example "));
    QCOMPARE(f.font().pixelSize(), 13);
    QCOMPARE(f.bGo->font().pixelSize(), 19);
    QCOMPARE(f.Image1->image().size(), QSize(468, 62));
    // Every control bears its designer name.
    const std::pair<QObject*, const char*> names[] = {
        {&f, "mainform"}, {f.Box, "Box"},
        {f.GroupBox1, "GroupBox1"}, {f.GroupBox2, "GroupBox2"}, {f.GroupBox3, "GroupBox3"},
        {f.GroupBox4, "GroupBox4"}, {f.GroupBox5, "GroupBox5"}, {f.GroupBox6, "GroupBox6"},
        {f.GroupBox7, "GroupBox7"}, {f.GroupBox8, "GroupBox8"},
        {f.Memo1, "Memo1"}, {f.Memo2, "Memo2"}, {f.Splitter1, "Splitter1"},
        {f.bLoad1, "bLoad1"}, {f.bLoad2, "bLoad2"}, {f.bGo, "bGo"}, {f.bHide, "bHide"},
        {f.bStops, "bStops"}, {f.bLemma, "bLemma"}, {f.bHTML, "bHTML"},
        {f.eShLen, "eShLen"}, {f.sShLen, "sShLen"}, {f.s1, "s1"},
        {f.Label1, "Label1"}, {f.Label2, "Label2"}, {f.Label3, "Label3"}, {f.Image1, "Image1"},
        {f.OpenDialog1, "OpenDialog1"}, {f.PopupMenu1, "PopupMenu1"}, {f.N1, "N1"}, {f.N2, "N2"},
    };
    for (const auto& [component, name] : names) {
      QCOMPARE(component->objectName(), QString(name));
    }

    // Tab order from the initial focus; the hidden panel's button is skipped.
    QStringList order;
    for (int i = 0; i < 10; ++i) {
      // The name is noted before Tab is sent, so the first entry is the initial focus. Nine
      // controls take the focus, and the tenth entry shows that the order comes round to bLoad1.
      order << QApplication::focusWidget()->objectName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order, QStringList({"bLoad1", "Memo1", "bLoad2", "Memo2", "bStops", "bLemma", "bGo",
                                 "eShLen", "bHTML", "bLoad1"}));
  }

  void LayoutFollowsTheWindow() {
    Tmainform& f = *form_;
    // The rule reads the outer width; make it the designed 863.
    const int frame = f.frameGeometry().width() - f.width();
    // The frame's width depends on the platform, so it is measured and taken off to reach a given
    // outer width. Widths that reach the right edge are then written in terms of the client width.
    f.resize(863 - frame, 672);
    const int client = f.width();
    QCOMPARE(f.frameGeometry().width(), 863);
    QCOMPARE(f.GroupBox1->geometry(), QRect(0, 0, client, 73));
    QCOMPARE(f.GroupBox8->geometry(), QRect(0, 73, client, 41));
    // The left pane is half the outer width less 10: 863 gives 421 and 1000 gives 490. The strips
    // take 73 + 41 + 76 + 59 = 249 of the height, which leaves 423 of 672 and 551 of 800 for the
    // panes.
    QCOMPARE(f.GroupBox2->geometry(), QRect(0, 114, 421, 423));
    QCOMPARE(f.Splitter1->geometry(), QRect(421, 114, 6, 423));
    QCOMPARE(f.GroupBox3->geometry(), QRect(427, 114, client - 427, 423));
    QCOMPARE(f.GroupBox5->geometry(), QRect(0, 537, client, 76));
    QCOMPARE(f.GroupBox4->geometry(), QRect(0, 613, client, 59));
    QCOMPARE(f.Memo1->geometry(), QRect(2, 18, 417, 358));
    QCOMPARE(f.GroupBox6->geometry(), QRect(2, 376, 417, 45));
    QCOMPARE(f.bGo->geometry(), QRect(693, 16, 155, 33));
    QCOMPARE(f.Box->geometry(), QRect(210, 216, 421, 185));
    QCOMPARE(f.bHide->x(), 321);
    QCOMPARE(f.s1->width(), 321);
    QCOMPARE(f.Image1->geometry(), QRect(2, 9, 851, 62));

    // Strips keep their heights; the panes take the change.
    f.resize(1000 - frame, 800);
    QCOMPARE(f.GroupBox2->geometry(), QRect(0, 114, 490, 551));
    QCOMPARE(f.GroupBox3->geometry(), QRect(496, 114, 504 - frame, 551));
    QCOMPARE(f.GroupBox4->geometry(), QRect(0, 741, 1000 - frame, 59));
    QCOMPARE(f.Memo2->geometry(), QRect(2, 18, 500 - frame, 486));
    QCOMPARE(f.Box->geometry(), QRect(245, 216, 490, 185));

    // The splitter moves the panes only; the next resize restores the rule.
    Drag(f.Splitter1, {3, 100}, {-97, 100});
    QCOMPARE(f.GroupBox2->width(), 390);
    QCOMPARE(f.GroupBox3->geometry(), QRect(396, 114, 604 - frame, 551));
    QCOMPARE(f.Box->geometry(), QRect(245, 216, 490, 185));
    // Dragging far past the edge stops at the pane's least width of 30.
    Drag(f.Splitter1, {3, 100}, {-1000, 100});
    QCOMPARE(f.GroupBox2->width(), 30);
    f.resize(863 - frame, 672);
    QCOMPARE(f.GroupBox2->width(), 421);
    QCOMPARE(f.GroupBox3->geometry(), QRect(427, 114, client - 427, 423));
  }

  // Where controls overlap, the later one in the form's order covers the
  // earlier: no pane text, scroll bar or caption shows through it.
  void LaterControlsCoverEarlierOnes_data() {
    QTest::addColumn<int>("outer_width");
    QTest::addColumn<QString>("message");
    QTest::newRow("designed, warning") << 863 << kTooShort;
    QTest::newRow("designed, progress") << 863 << kComparing;
    QTest::newRow("narrow, result") << 700 << Finished(42, 5);
    QTest::newRow("very narrow, result") << 420 << Finished(100, 5);
    // An empty message means that the panel stays hidden, so this row checks the controls without
    // it.
    QTest::newRow("wide, no panel") << 1200 << QString();
  }
  void LaterControlsCoverEarlierOnes() {
    QFETCH(int, outer_width);
    QFETCH(QString, message);
    Tmainform& f = *form_;
    f.Memo1->setPlainText(FullPane());
    f.Memo2->setPlainText(FullPane());
    f.resize(outer_width - (f.frameGeometry().width() - f.width()), f.height());
    if (!message.isEmpty()) {
      f.SetBoxText(message);
      f.Box->show();
    }
    const QImage window = f.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (QWidget* control : f.findChildren<QWidget*>()) {
      // Hidden controls have no pixels in the picture, and widgets that are windows of their own,
      // such as menus or dialogs, are not part of the form's picture.
      if (!control->isVisible() || control->window() != &f) continue;
      QVERIFY2(PixelsShowingThrough(window, control) == 0, qPrintable(control->objectName()));
    }
  }

  void ReturnClicksFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    for (const char* name : {"bGo", "bLoad1", "bLoad2", "bHide"}) {
      for (const auto& [key_name, key] : {std::pair{"Return", Qt::Key_Return},
                                          std::pair{"Enter", Qt::Key_Enter},
                                          std::pair{"Space", Qt::Key_Space}}) {
        QTest::newRow(qPrintable(QString("%1 %2").arg(name, key_name))) << name << int(key);
      }
    }
  }
  void ReturnClicksFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    Tmainform& f = *form_;
    FillPanes(kEightWords);
    f.SetBoxText(kTooShort);
    // The panel has to be visible for bHide to take the focus and to have something to hide.
    f.Box->show();
    auto* pressed = f.findChild<QPushButton*>(button);
    QSignalSpy clicks(pressed, &QPushButton::clicked);
    pressed->setFocus();
    QTest::keyClick(pressed, Qt::Key(key));
    // Exactly one click: the key must not be handled by both the button and the form.
    QCOMPARE(clicks.size(), 1);
    if (button == "bGo") QCOMPARE(f.s1->text(), Finished(100, 5));
    if (button == "bHide") QVERIFY(f.Box->isHidden());
    QCOMPARE(chosen_, button.startsWith("bLoad") ? 1 : 0);
  }

  void ReturnInShingleFieldComparesNothing() {
    Tmainform& f = *form_;
    QSignalSpy clicks(f.bGo, &QPushButton::clicked);
    f.eShLen->setFocus();
    QTest::keyClick(f.eShLen, Qt::Key_Return);
    QTest::keyClick(f.eShLen, Qt::Key_Enter);
    // Return in the field must not reach bGo as a default button would have it, and the number
    // stays as typed.
    QCOMPARE(clicks.size(), 0);
    QVERIFY(f.Box->isHidden());
    QCOMPARE(f.eShLen->Text(), QString("5"));
  }

  void CtrlEnterComparesFromAnywhere_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    for (const char* name : {"Memo1", "Memo2", "eShLen", "bLoad1", "bStops", "bHTML"}) {
      QTest::newRow(qPrintable(QString("%1 Return").arg(name))) << name << int(Qt::Key_Return);
    }
    QTest::newRow("Memo2 keypad Enter") << "Memo2" << int(Qt::Key_Enter);
  }
  void CtrlEnterComparesFromAnywhere() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    Tmainform& f = *form_;
    FillPanes(kEightWords);
    auto* focused = f.findChild<QWidget*>(focus);
    focused->setFocus();
    // The keypad's Enter arrives with the keypad modifier set besides Ctrl, so a test for Ctrl
    // alone would miss it.
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::ControlModifier | Qt::KeypadModifier : Qt::ControlModifier;
    QTest::keyClick(focused, Qt::Key(key), modifiers);
    QCOMPARE(f.s1->text(), Finished(100, 5));
    // The shortcut leaves the focus alone, and the control that has it must not act on the key as
    // well: a pane would gain a line break and bLoad1 would open the dialog.
    QCOMPARE(QApplication::focusWidget(), focused);
    QCOMPARE(f.Memo1->toPlainText(), kEightWords);  // no line break typed
    QCOMPARE(f.Memo2->toPlainText(), kEightWords);
    QCOMPARE(chosen_, 0);
  }

  // The panel with its progress text is on the screen before the engine runs.
  void ProgressTextIsDrawnBeforeTheWork() {
    PaintedTexts painted(form_->s1);
    QStringList painted_at_work;
    // Copies what the label had been painted with by the time the converter runs; a paint after
    // the work would come too late to be in the copy.
    html_.on_call = [&] { painted_at_work = painted.texts; };
    FillPanes(kEightWords);
    // Paints still due from showing the window and filling the panes are done first, so they
    // cannot draw the progress text on the comparison's behalf.
    QApplication::processEvents();
    form_->bGo->click();  // a click with no paint request already due
    QCOMPARE(form_->s1->text(), Finished(100, 5));
    QVERIFY2(painted_at_work.contains(kComparing), qPrintable(painted_at_work.join(" | ")));
  }

  void OutOfMemoryIsReportedAndPanesKept() {
    html_.out_of_memory = true;
    const QString left = QString::fromUtf8("левый текст для сравнения, довольно длинный");
    const QString right = QString::fromUtf8("правый текст для сравнения, тоже длинный");
    // The memory error comes from inside the HTML step. The panel keeps the progress text, the
    // error box gets one message and the panes keep their texts, so the same window can compare
    // again below.
    QCOMPARE(Compare(left, right), kComparing);
    QCOMPARE(errors_.shown().size(), std::size_t{1});
    QCOMPARE(errors_.shown()[0].message, QString("Not enough memory to compare the texts."));
    QCOMPARE(form_->Memo1->toPlainText(), left);
    QCOMPARE(form_->Memo2->toPlainText(), right);

    html_.out_of_memory = false;
    QCOMPARE(Compare(left, left), Finished(100, 5));
  }

  void TooShortTexts_data() {
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("passes");
    const QString long_text = QString::fromUtf8("достаточно длинный текст");
    // The limit is twenty characters on each side, so nineteen on either one is enough to refuse
    // both.
    const QString nineteen = QString(19, QChar(0x0436));
    QTest::newRow("left 19") << nineteen << long_text << false;
    QTest::newRow("right 19") << long_text << nineteen << false;
    QTest::newRow("both 20") << nineteen + "a" << nineteen + "b" << true;
    // Nine letters, CR LF, nine letters: twenty characters.
    const QString lines = QString::fromUtf8("абвгдежзи\nабвгдежзи");
    QTest::newRow("two lines") << lines << lines << true;
    QTest::newRow("one line less") << QString::fromUtf8("абвгдежзи\nабвгдежз") << lines << false;
  }
  void TooShortTexts() {
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(bool, passes);
    const QString shown = Compare(left, right);
    QVERIFY(form_->Box->isVisible());
    QCOMPARE(shown.startsWith(QString::fromUtf8("Сравнение завершено")), passes);
    QCOMPARE(shown == kTooShort, !passes);
    // Texts that are too short are refused before the HTML step, hence no calls; otherwise it runs
    // once for each pane.
    QCOMPARE(html_.calls, passes ? 2 : 0);
    QCOMPARE(form_->s1->size(), QSize(form_->Box->width() - 50, 60));
  }

  void FinishedSentence() {
    form_->bHTML->setChecked(false);
    form_->bLemma->setChecked(false);
    form_->eShLen->SetText("1");
    // With one word a shingle the windows are the first four words of each.
    QCOMPARE(Compare(QString::fromUtf8("альфа бета гамма дельта омега"),
                     QString::fromUtf8("альфа бета каппа лямбда сигма")),
             Finished(50, 1));
    form_->eShLen->SetText("5");
    QCOMPARE(Compare(kEightWords, kEightWords), Finished(100, 5));
    QVERIFY(form_->Box->isVisible());
    QTest::mouseClick(form_->bHide, Qt::LeftButton);
    QVERIFY(form_->Box->isHidden());
    // No words at all on either side count as a full match.
    QCOMPARE(Compare(QString(20, ' '), QString(20, ' ')), Finished(100, 5));
  }

  void ShingleLengthAsRead() {
    Tmainform& f = *form_;
    FillPanes(kEightWords);

    // An empty field reads as 1 and stays empty.
    f.eShLen->SetText("");
    // The field did not have the focus before this click, so it loses none and is not corrected;
    // the comparison itself reads the empty text as 1.
    QTest::mouseClick(f.bGo, Qt::LeftButton);
    QCOMPARE(f.s1->text(), Finished(100, 1));
    QCOMPARE(f.eShLen->Text(), QString());

    // The mouse takes the focus first, so the field is brought into range.
    f.eShLen->setFocus();
    f.eShLen->SetText("");
    QTest::keyClicks(f.eShLen, "250");
    QTest::mouseClick(f.bGo, Qt::LeftButton);
    QCOMPARE(f.eShLen->Text(), QString("100"));
    // With eight words and a length of 100 each side is a single whole-list shingle, so equal
    // texts still give 100.
    QCOMPARE(f.s1->text(), Finished(100, 100));

    // The access key leaves the focus, and the number, where they are.
    f.eShLen->setFocus();
    f.eShLen->SetText("250");
    // Hidden so that its staying hidden after the small letter proves that no comparison ran.
    f.Box->hide();
    AltLetter(f.eShLen, u'с');  // the small letter is not the access key
    QVERIFY(f.Box->isHidden());
    AltLetter(f.eShLen, u'С');
    // 250 is used as it stands because the range is applied when the field loses the focus, which
    // the access key does not cause.
    QCOMPARE(f.s1->text(), Finished(100, 250));
    QCOMPARE(QApplication::focusWidget(), f.eShLen);
    QCOMPARE(f.eShLen->Text(), QString("250"));
  }

  // The left passage crosses a line break; a full stop or a comma keeps the
  // words on either side of a break apart.
  void ComparisonMarksPassagesInBothPanes() {
    Tmainform& f = *form_;
    f.bHTML->setChecked(false);
    f.bLemma->setChecked(false);
    f.eShLen->SetText("3");
    const QString left = QString::fromUtf8("каппа лямбда.\nальфа бета,\nгамма дельта. мю ню кси");
    const QString right = QString::fromUtf8("омикрон пи альфа бета гамма дельта ро сигма тау");
    // Nine words at length 3 give six windows on the left. Only "альфа бета гамма" and "бета гамма
    // дельта" are found, so 2 of 6 is 33.
    QCOMPARE(Compare(left, right), Finished(33, 3));
    const QPair<int, int> left_span{SpanOf(f.Memo1, "альфа").first,
                                    SpanOf(f.Memo1, "дельта").second};
    // The two found shingles overlap and make one passage, marked from the first letter of альфа
    // to the last of дельта with the comma and the line break between them.
    QCOMPARE(Marked(f.Memo1), Spans{left_span});
    QCOMPARE(Marked(f.Memo2), Spans{SpanOf(f.Memo2, "альфа бета гамма дельта")});
    QVERIFY(Marked(f.Memo1, app::kCounterpartColor).isEmpty());
  }

  void EditingEitherPaneClearsTheMarks_data() {
    QTest::addColumn<QString>("edit");
    QTest::newRow("typing left") << "type";
    QTest::newRow("pasting right") << "paste";
    QTest::newRow("loading right") << "load";
    QTest::newRow("undo left") << "undo";
  }
  void EditingEitherPaneClearsTheMarks() {
    QFETCH(QString, edit);
    QTemporaryDir dir;
    const QString file = dir.filePath("other.txt");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write("fresh text of the file") > 0);
    out.close();
    // The window from init always cancels the dialog, so this test needs its own with a chooser
    // that names the file. It has to be shown and activated again before keys are sent.
    form_ = std::make_unique<Tmainform>(Tmainform::Services{
        &html_, &shell_, &errors_, [&](QFileDialog&) -> std::optional<QString> { return file; }});
    Tmainform& f = *form_;
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.Memo1->setFocus();
    // Typed rather than set, because setting the plain text clears the undo history that the undo
    // row needs.
    QTest::keyClicks(f.Memo1, "one two three four five six");  // undoable
    f.Memo2->setPlainText("zero one two three four five six seven");
    QTest::mouseClick(f.bGo, Qt::LeftButton);
    // Six words on the left at length 5 give one window, "one two three four five", which the
    // right side also has, so 1 of 1 is 100 and each pane gets one mark.
    QCOMPARE(f.s1->text(), Finished(100, 5));
    QCOMPARE(Marked(f.Memo1).size(), 1);
    QCOMPARE(Marked(f.Memo2).size(), 1);
    // Looking around changes nothing.
    f.Memo2->moveCursor(QTextCursor::End);
    f.Memo1->verticalScrollBar()->setValue(1);
    QCOMPARE(Marked(f.Memo1).size(), 1);

    if (edit == "type") {
      QTest::keyClick(f.Memo1, Qt::Key_X);
    } else if (edit == "paste") {
      QApplication::clipboard()->setText("pasted");
      QTest::keyClick(f.Memo2, Qt::Key_V, Qt::ControlModifier);
      QVERIFY(f.Memo2->toPlainText().contains("pasted"));
    } else if (edit == "load") {
      f.bLoad2->click();
      QCOMPARE(f.Memo2->toPlainText(), QString("fresh text of the file"));
    } else {
      QVERIFY(f.Memo1->document()->isUndoAvailable());
      f.Memo1->undo();
    }
    // Either pane's edit makes the positions of both sides stale, so the marks must go from the
    // two panes together, whatever their colour.
    QVERIFY(f.Memo1->extraSelections().isEmpty());
    QVERIFY(f.Memo2->extraSelections().isEmpty());
  }

  // A click in a passage brings its counterpart into the other pane and marks
  // it strongly for a moment; the focus stays.
  void ClickShowsTheCounterpart() {
    Tmainform& f = *form_;
    f.bHTML->setChecked(false);
    f.eShLen->SetText("3");
    QStringList filler;
    for (int i = 0; i < 200; ++i) filler << QString::fromUtf8("строка %1 без общих слов.").arg(i);
    const QString shared = QString::fromUtf8("альфа бета гамма дельта");
    Compare(shared + QString::fromUtf8(" эпсилон. и ещё немного"),
            filler.join(u'\n') + u'\n' + shared + QString::fromUtf8(" эпсилон."));
    const QPair<int, int> counterpart = SpanOf(f.Memo2, QString::fromUtf8("альфа бета гамма"));
    // The right passage lies below two hundred lines of filler, so it starts out of sight and can
    // only come into view through the click.
    QVERIFY(!Shows(f.Memo2, counterpart.first));

    QTextCursor inside(f.Memo1->document());
    // Position 7 is inside the second word, бета. The strong mark then covers one shingle of three
    // words, from альфа to гамма, and not the whole passage.
    inside.setPosition(7);
    WindowClick(f.Memo1->viewport(), Qt::LeftButton, f.Memo1->cursorRect(inside).center());
    QCOMPARE(QApplication::focusWidget(), f.Memo1);
    QVERIFY(Shows(f.Memo2, counterpart.first));
    QCOMPARE(Marked(f.Memo2, app::kCounterpartColor), Spans{counterpart});
    // The strong mark goes by a timer; waiting up to twice its time leaves room for a slow
    // machine.
    QTRY_VERIFY_WITH_TIMEOUT(Marked(f.Memo2, app::kCounterpartColor).isEmpty(),
                             2 * app::kCounterpartMilliseconds);
    // The ordinary mark is still there afterwards. It stops at дельта because эпсилон is the last
    // word on the right and so belongs to no shingle there.
    QCOMPARE(Marked(f.Memo2), Spans{SpanOf(f.Memo2, shared)});

    // Outside a passage a click shows nothing.
    f.Memo2->verticalScrollBar()->setValue(0);
    QTextCursor outside(f.Memo1->document());
    outside.setPosition(int(f.Memo1->toPlainText().size()) - 2);
    WindowClick(f.Memo1->viewport(), Qt::LeftButton, f.Memo1->cursorRect(outside).center());
    QVERIFY(!Shows(f.Memo2, counterpart.first));
  }

  // F3 and Shift+F3 step through the passages of the pane with the focus,
  // round from the last to the first, and show each one's counterpart.
  void F3StepsThroughPassages() {
    Tmainform& f = *form_;
    f.bHTML->setChecked(false);
    f.eShLen->SetText("3");
    const QString left = QString::fromUtf8(
        "альфа бета гамма дельта. ноль один два. альфа бета гамма дельта. три четыре пять");
    Compare(left, QString::fromUtf8("альфа бета гамма дельта"));
    // The right text has four words and thus one shingle at length 3, which occurs twice on the
    // left: two passages there share one counterpart.
    QCOMPARE(Marked(f.Memo1).size(), 2);
    const int first = SpanOf(f.Memo1, QString::fromUtf8("альфа"), 0).first;
    const int second = SpanOf(f.Memo1, QString::fromUtf8("альфа"), 1).first;
    f.Memo1->setFocus();
    f.Memo1->moveCursor(QTextCursor::Start);
    struct Step {
      Qt::KeyboardModifiers modifiers;
      int caret;
    };
    // The caret starts at 0, already in the first passage, so F3 goes to the second and then round
    // to the first. Shift+F3 goes round the other way to the second and back to the first.
    for (const Step step : {Step{{}, second}, Step{{}, first}, Step{Qt::ShiftModifier, second},
                            Step{Qt::ShiftModifier, first}}) {
      QTest::keyClick(f.Memo1, Qt::Key_F3, step.modifiers);
      QCOMPARE(f.Memo1->textCursor().position(), step.caret);
    }
    QCOMPARE(Marked(f.Memo2, app::kCounterpartColor),
             Spans{SpanOf(f.Memo2, QString::fromUtf8("альфа бета гамма"))});
    QCOMPARE(f.Memo1->toPlainText(), left);
  }

  void FailingHtmlStepIsReported() {
    html_.fail = true;
    const QString text = QString::fromUtf8("<p>один два три четыре пять шесть</p>");
    QCOMPARE(Compare(text, text), kComparing);
    QCOMPARE(errors_.shown().size(), std::size_t{1});
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QCOMPARE(errors_.shown()[0].caption, app::ApplicationTitle(program));
    // The box ends the message with a full stop that the thrown text does not have.
    QCOMPARE(errors_.shown()[0].message, QString::fromUtf8("Не удалось разобрать HTML."));
    QVERIFY(form_->Box->isVisible());

    // The window stays usable.
    form_->bHTML->setChecked(false);
    // With the HTML step off the converter is not called although it is still set to fail, and the
    // count of errors stays at one.
    QCOMPARE(Compare(text, text), Finished(100, 5));
    QCOMPARE(errors_.shown().size(), std::size_t{1});
  }

  void Links_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("twice");
    QTest::addColumn<QStringList>("opened");
    const QString page43 = kSite + "/seo/43";
    const QString page63 = kSite + "/seo/63";
    // Label1 acts on the press of any button, so a double click opens its page twice. Label2 and
    // the banner act on a left click, and a double click opens theirs once.
    QTest::newRow("Label1 left") << "Label1" << int(Qt::LeftButton) << false << QStringList{page43};
    QTest::newRow("Label1 right") << "Label1" << int(Qt::RightButton) << false << QStringList{page43};
    QTest::newRow("Label1 middle") << "Label1" << int(Qt::MiddleButton) << false << QStringList{page43};
    QTest::newRow("Label1 double") << "Label1" << int(Qt::LeftButton) << true
                                   << QStringList{page43, page43};
    QTest::newRow("Label2 left") << "Label2" << int(Qt::LeftButton) << false << QStringList{page63};
    QTest::newRow("Label2 right") << "Label2" << int(Qt::RightButton) << false << QStringList{};
    QTest::newRow("Label2 double") << "Label2" << int(Qt::LeftButton) << true << QStringList{page63};
    QTest::newRow("Image1 left") << "Image1" << int(Qt::LeftButton) << false << QStringList{kSite};
    QTest::newRow("Image1 right") << "Image1" << int(Qt::RightButton) << false << QStringList{};
    QTest::newRow("Image1 double") << "Image1" << int(Qt::LeftButton) << true << QStringList{kSite};
  }
  void Links() {
    QFETCH(QString, control);
    QFETCH(int, button);
    QFETCH(bool, twice);
    QFETCH(QStringList, opened);
    auto* widget = form_->findChild<QWidget*>(control);
    // The banner reacts right of its picture too.
    const QPoint at = control == "Image1" ? QPoint(800, 30) : QPoint(5, 5);
    WindowClick(widget, Qt::MouseButton(button), at, twice);
    QCOMPARE(shell_.opened(), opened);
  }

  void LinkPressAndRelease() {
    const QPoint on_label1 = form_->Label1->mapTo(form_.get(), QPoint(5, 5));
    QTest::mousePress(form_->windowHandle(), Qt::LeftButton, {}, on_label1);
    // Checked before the release is sent, which shows that the press alone opens the page.
    QCOMPARE(shell_.opened(), QStringList{kSite + "/seo/43"});  // at the press
    QTest::mouseRelease(form_->windowHandle(), Qt::LeftButton, {}, on_label1);
    shell_.Clear();

    // A click needs the release over the control it was pressed on.
    const QPoint on_label2 = form_->Label2->mapTo(form_.get(), QPoint(5, 5));
    QTest::mousePress(form_->windowHandle(), Qt::LeftButton, {}, on_label2);
    // The release is 100 pixels above the press and so off the label, which makes it no click and
    // opens nothing.
    QTest::mouseRelease(form_->windowHandle(), Qt::LeftButton, {}, on_label2 - QPoint(0, 100));
    QCOMPARE(shell_.opened(), QStringList{});
  }
};

// Supplies a main that creates the application and runs the private slots as tests, with init and
// cleanup around each. The generated file below is included because the Q_OBJECT class is defined
// in this source and not in a header.
QTEST_MAIN(MainFormTest)
#include "gui_mainform_test.moc"
