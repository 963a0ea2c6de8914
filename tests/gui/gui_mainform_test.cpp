// The main window driven as a user drives it, offscreen: its layout, the
// compare command with its message panel, the error box and the links.

#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QtTest>
#include <memory>
#include <utility>

#include "app/main.h"
#include "html/html_to_text.h"

namespace {

const QString kTooShort = QString::fromUtf8(
    "Необходимо загрузить тексты для сравнения, где количество слов в тексте не менее "
    "длины шингла (5-10 слов).");
const QString kComparing = QString::fromUtf8("Сравнениие..");
const QString kSite = "http://varnolt.example";

QString Finished(int percent, int shingle_length) {
  return QString::fromUtf8("Сравнение завершено. Процент совпадения текстов: %1% (длина шингла %2)")
      .arg(percent)
      .arg(shingle_length);
}

// The HTML step as a scripted converter: hands the text back, or fails.
class ScriptedHtml final : public udShingles::HtmlConverter {
 public:
  udShingles::Text HtmlToText(const udShingles::Text& html) const override {
    ++calls;
    if (fail) throw html::HtmlError("Не удалось разобрать HTML");
    return html;
  }
  bool fail = false;
  mutable int calls = 0;
};

// Sends Alt + one Cyrillic letter as the keyboard would.
void AltLetter(QWidget* target, char16_t letter) {
  const QString text(QChar{letter});
  const Qt::Key key = Qt::Key(QChar(letter).toUpper().unicode());
  QTest::sendKeyEvent(QTest::Press, target, key, text, Qt::AltModifier);
  QTest::sendKeyEvent(QTest::Release, target, key, text, Qt::AltModifier);
}

void Drag(QWidget* widget, QPoint from, QPoint to) {
  auto send = [widget](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, {});
    QCoreApplication::sendEvent(widget, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private:
  ScriptedHtml html_;
  platform::RecordingShell shell_;
  app::RecordingErrorBox errors_;
  std::unique_ptr<Tmainform> form_;

  // Fills the panes and presses bGo with the mouse.
  QString Compare(const QString& left, const QString& right) {
    form_->Memo1->setPlainText(left);
    form_->Memo2->setPlainText(right);
    QTest::mouseClick(form_->bGo, Qt::LeftButton);
    return form_->s1->text();
  }

  // A click as the window system delivers it, at `at` within `control`.
  void WindowClick(QWidget* control, Qt::MouseButton button, QPoint at, bool twice = false) {
    const QPoint point = control->mapTo(form_.get(), at);
    if (twice) {
      QTest::mouseDClick(form_->windowHandle(), button, {}, point);
    } else {
      QTest::mouseClick(form_->windowHandle(), button, {}, point);
    }
  }

 private slots:
  void init() {
    html_ = ScriptedHtml();
    shell_.Clear();
    errors_ = app::RecordingErrorBox();
    form_ = std::make_unique<Tmainform>(Tmainform::Services{&html_, &shell_, &errors_});
    form_->show();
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
    f.resize(863 - frame, 672);
    const int client = f.width();
    QCOMPARE(f.frameGeometry().width(), 863);
    QCOMPARE(f.GroupBox1->geometry(), QRect(0, 0, client, 73));
    QCOMPARE(f.GroupBox8->geometry(), QRect(0, 73, client, 41));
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
    Drag(f.Splitter1, {3, 100}, {-1000, 100});
    QCOMPARE(f.GroupBox2->width(), 30);
    f.resize(863 - frame, 672);
    QCOMPARE(f.GroupBox2->width(), 421);
    QCOMPARE(f.GroupBox3->geometry(), QRect(427, 114, client - 427, 423));
  }

  void TooShortTexts_data() {
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("passes");
    const QString long_text = QString::fromUtf8("достаточно длинный текст");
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
    const QString text = QString::fromUtf8("один два три четыре пять шесть семь восемь");
    QCOMPARE(Compare(text, text), Finished(100, 5));
    QVERIFY(form_->Box->isVisible());
    QTest::mouseClick(form_->bHide, Qt::LeftButton);
    QVERIFY(form_->Box->isHidden());
    // No words at all on either side count as a full match.
    QCOMPARE(Compare(QString(20, ' '), QString(20, ' ')), Finished(100, 5));
  }

  void ShingleLengthAsRead() {
    Tmainform& f = *form_;
    const QString text = QString::fromUtf8("один два три четыре пять шесть семь восемь");
    f.Memo1->setPlainText(text);
    f.Memo2->setPlainText(text);

    // An empty field reads as 1 and stays empty.
    f.eShLen->SetText("");
    QTest::mouseClick(f.bGo, Qt::LeftButton);
    QCOMPARE(f.s1->text(), Finished(100, 1));
    QCOMPARE(f.eShLen->Text(), QString());

    // The mouse takes the focus first, so the field is brought into range.
    f.eShLen->setFocus();
    f.eShLen->SetText("");
    QTest::keyClicks(f.eShLen, "250");
    QTest::mouseClick(f.bGo, Qt::LeftButton);
    QCOMPARE(f.eShLen->Text(), QString("100"));
    QCOMPARE(f.s1->text(), Finished(100, 100));

    // The access key leaves the focus, and the number, where they are.
    f.eShLen->setFocus();
    f.eShLen->SetText("250");
    f.Box->hide();
    AltLetter(f.eShLen, u'с');  // the small letter is not the access key
    QVERIFY(f.Box->isHidden());
    AltLetter(f.eShLen, u'С');
    QCOMPARE(f.s1->text(), Finished(100, 250));
    QCOMPARE(QApplication::focusWidget(), f.eShLen);
    QCOMPARE(f.eShLen->Text(), QString("250"));
  }

  void FailingHtmlStepIsReported() {
    html_.fail = true;
    const QString text = QString::fromUtf8("<p>один два три четыре пять шесть</p>");
    QCOMPARE(Compare(text, text), kComparing);
    QCOMPARE(errors_.shown().size(), std::size_t{1});
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QCOMPARE(errors_.shown()[0].caption, app::ApplicationTitle(program));
    QCOMPARE(errors_.shown()[0].message, QString::fromUtf8("Не удалось разобрать HTML."));
    QVERIFY(form_->Box->isVisible());

    // The window stays usable.
    form_->bHTML->setChecked(false);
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
    QCOMPARE(shell_.opened(), QStringList{kSite + "/seo/43"});  // at the press
    QTest::mouseRelease(form_->windowHandle(), Qt::LeftButton, {}, on_label1);
    shell_.Clear();

    // A click needs the release over the control it was pressed on.
    const QPoint on_label2 = form_->Label2->mapTo(form_.get(), QPoint(5, 5));
    QTest::mousePress(form_->windowHandle(), Qt::LeftButton, {}, on_label2);
    QTest::mouseRelease(form_->windowHandle(), Qt::LeftButton, {}, on_label2 - QPoint(0, 100));
    QCOMPARE(shell_.opened(), QStringList{});
  }
};

QTEST_MAIN(MainFormTest)
#include "gui_mainform_test.moc"
