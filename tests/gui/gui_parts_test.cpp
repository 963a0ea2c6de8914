// The window's parts on their own: the resize rule, the error box's text and
// caption, the banner decoder, the shingle-length field and the counting of a
// pane's length.

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QtTest>
#include <climits>

#include "app/error_box.h"
#include "app/form.h"
#include "app/jpeg.h"
#include "app/pane_text.h"
#include "app/spin_field.h"

using app::ResizeFigures;
// Test columns store their values by Qt meta-type, so both types are declared before addColumn and
// QFETCH name them.
Q_DECLARE_METATYPE(ResizeFigures)
Q_DECLARE_METATYPE(std::optional<std::int32_t>)

class PartsTest : public QObject {
  Q_OBJECT

 private slots:
  // The rows agree on one rule: pane and box are width / 2 - 10, go is width - 170, left is pane /
  // 2, and hide and s1 are pane - 100. For 863 that gives 431 - 10 = 421, then 693, 210 and 321.
  void ResizeRule_data() {
    QTest::addColumn<int>("outer_width");
    QTest::addColumn<ResizeFigures>("expected");
    //                                 pane   go   box  left  hide  s1
    QTest::newRow("designed 863") << 863 << ResizeFigures{421, 693, 421, 210, 321, 321};
    QTest::newRow("frameless 855") << 855 << ResizeFigures{417, 685, 417, 208, 317, 317};
    QTest::newRow("odd 1281") << 1281 << ResizeFigures{630, 1111, 630, 315, 530, 530};
    // Nothing is held at zero: 160 gives a pane of 70, but go is 160 - 170 = -10 and hide is 70 -
    // 100 = -30.
    QTest::newRow("go left negative") << 160 << ResizeFigures{70, -10, 70, 35, -30, -30};
    // Division rounds toward zero: (11 / 2 - 10) / 2 is -2, not -3.
    QTest::newRow("toward zero") << 11 << ResizeFigures{-5, -159, -5, -2, -105, -105};
  }
  void ResizeRule() {
    QFETCH(int, outer_width);
    QFETCH(ResizeFigures, expected);
    QCOMPARE(app::FormResizeFigures(outer_width), expected);
  }

  // The last character alone decides in these rows: a letter, a digit or a question mark gets a
  // full stop after it, while "!", ")", a space and a full stop leave the message alone. The
  // message is not trimmed first, and an empty one stays empty.
  void ErrorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Disk full" << "Disk full.";
    QTest::newRow("cyrillic") << "Ошибка разбора" << "Ошибка разбора.";
    QTest::newRow("digit") << "Code 5" << "Code 5.";
    QTest::newRow("question mark") << "Why?" << "Why?.";
    QTest::newRow("exclamation") << "Stop!" << "Stop!";
    QTest::newRow("parenthesis") << "Failed (disk)" << "Failed (disk)";
    QTest::newRow("space") << "Failed " << "Failed ";
    QTest::newRow("full stop") << "Done." << "Done.";
    QTest::newRow("empty") << "" << "";
  }
  void ErrorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(app::ErrorBoxText(message), shown);
  }

  void ApplicationTitle() {
    QCOMPARE(app::ApplicationTitle("varnolt"), QString("varnolt"));
    // The name is cut at its first dot, as "my.tool.bin" below shows, and a name all in capitals
    // keeps only its first one. Names in small letters are not capitalised.
    QCOMPARE(app::ApplicationTitle("VARNOLT.EXE"), QString("Varnolt"));
    QCOMPARE(app::ApplicationTitle("my.tool.bin"), QString("my"));
  }

  void DecodesTheBanner() {
    QFile file(":/varnolt/banner.jpg");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QImage banner = app::DecodeJpeg(file.readAll());
    QCOMPARE(banner.size(), QSize(468, 62));
    const QColor ground = banner.pixelColor(460, 5);  // orange, clear of lettering
    // JPEG is lossy, so the colour is checked by wide ranges instead of an exact value.
    QVERIFY2(ground.red() > 200 && ground.green() > 100 && ground.blue() < 100,
             qPrintable(ground.name()));
  }

  void DamagedPictureIsAnError_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a JPEG") << QByteArray("GIF89a and more bytes");
    // These bytes open as a JPEG does, with the start-of-image marker and an APP0 marker, and then
    // stop. The error must therefore come from reading on, not from a look at the first bytes.
    QTest::newRow("header only") << QByteArray("\xFF\xD8\xFF\xE0", 4);
  }
  void DamagedPictureIsAnError() {
    QFETCH(QByteArray, bytes);
    try {
      app::DecodeJpeg(bytes);
      QFAIL("no error");
    } catch (const app::JpegError& error) {
      QVERIFY(qstrlen(error.what()) > 0);
    }
  }

  void ParseInt32_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<std::int32_t>>("value");
    using V = std::optional<std::int32_t>;
    QTest::newRow("plain") << "5" << V(5);
    QTest::newRow("signs") << "+7" << V(7);
    QTest::newRow("negative") << "-12" << V(-12);
    // The digits without the sign are one more than INT_MAX, as the next row shows by refusing
    // them, so the sign has to count in the range check.
    QTest::newRow("lowest") << "-2147483648" << V(INT_MIN);
    QTest::newRow("too large") << "2147483648" << V();
    QTest::newRow("empty") << "" << V();
    QTest::newRow("lone sign") << "-" << V();
    QTest::newRow("decimal") << "1.5" << V();
    QTest::newRow("letters") << "5a" << V();
  }
  void ParseInt32() {
    QFETCH(QString, text);
    QFETCH(std::optional<std::int32_t>, value);
    QCOMPARE(app::ParseInt32(text), value);
  }

  void SpinFieldTyping() {
    QWidget window;
    app::SpinField field(&window, 1, 100);
    QLineEdit other(&window);
    other.move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    field.setFocus();
    field.SetText("");
    QTest::keyClicks(&field, "1x2");
    QTest::keyClick(&field, Qt::Key_Return);
    // Signs are let through at any place, here after digits, so the field can hold text that is no
    // number.
    QTest::keyClicks(&field, "+-");
    QCOMPARE(field.Text(), QString("12+-"));  // x and Enter refused

    QGuiApplication::clipboard()->setText("abc");
    field.SetText("");
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field.Text(), QString("abc"));  // pasting takes anything
    // Text that does not parse reads as 1, the lower bound given to the constructor.
    QCOMPARE(field.Value(), 1);
  }

  void SpinFieldSteps_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("stepped");
    QTest::newRow("up") << "5" << int(Qt::Key_Up) << "6";
    QTest::newRow("down") << "5" << int(Qt::Key_Down) << "4";
    QTest::newRow("up at top") << "100" << int(Qt::Key_Up) << "100";
    QTest::newRow("down at bottom") << "1" << int(Qt::Key_Down) << "1";
    // The empty field counts as 1, so one step up gives 2.
    QTest::newRow("up from empty") << "" << int(Qt::Key_Up) << "2";
    // The step comes before the clamp: 250 - 1 = 249, which is cut to 100. Clamping first would
    // give 99.
    QTest::newRow("down from 250") << "250" << int(Qt::Key_Down) << "100";
  }
  void SpinFieldSteps() {
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(QString, stepped);
    app::SpinField field(nullptr, 1, 100);
    field.SetText(text);
    QTest::keyClick(&field, Qt::Key(key));
    QCOMPARE(field.Text(), stepped);
  }

  void SpinFieldFocusOut_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    QTest::newRow("above") << "250" << "100";
    QTest::newRow("below") << "0" << "1";
    // "+05" parses to 5, which is in range, so the text is not rewritten as "5". Only a number
    // outside 1 to 100 is replaced; text that is no number stays too.
    QTest::newRow("in range stays as written") << "+05" << "+05";
    QTest::newRow("empty stays") << "" << "";
    QTest::newRow("text stays") << "abc" << "abc";
  }
  void SpinFieldFocusOut() {
    QFETCH(QString, text);
    QFETCH(QString, after);
    QWidget window;
    app::SpinField field(&window, 1, 100);
    // A second widget that can take the focus is what makes the field lose it below.
    QLineEdit other(&window);
    other.move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    field.setFocus();
    field.SetText(text);
    // SetText itself does not clamp; "250" must still stand here, so that the change checked below
    // comes from losing focus.
    QCOMPARE(field.Text(), text);
    other.setFocus();
    QCOMPARE(field.Text(), after);
  }

  // The length counted without converting agrees with the converted text.
  void PaneLength_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("Cyrillic") << QString::fromUtf8("абвгд ёж");
    QTest::newRow("paragraphs") << QString::fromUtf8("абв\nгд\n\nе");
    QTest::newRow("line separator") << QString::fromUtf8("абв\u2028гд");
    // Each pair is one character of the converted text but two units in the document: 8 units
    // here, 6 characters.
    QTest::newRow("surrogate pairs") << QString::fromUtf8("😀😀 中 x");
    // The first two units form a valid pair, so only the second 0xDC00 stands alone.
    QTest::newRow("lone surrogates") << (QString(QChar(0xD800)) + QChar(0xDC00) + QChar(0xDC00) + "a");
  }
  void PaneLength() {
    QFETCH(QString, text);
    QPlainTextEdit pane;
    pane.setPlainText(text);
    const std::size_t length = app::PaneText(pane).size();
    QCOMPARE(app::PaneLength(pane, 1000), length);
    // Counting stops once there is enough.
    pane.setPlainText(text + QString(50, u'ж') + "\n" + text);
    QVERIFY(app::PaneLength(pane, 20) >= 20);
    // Being shorter than the whole proves the early stop. Even in the empty row the break after
    // the 50 letters adds CR LF, so the full length is 52 and a count that ends with the first
    // paragraph stays below it.
    QVERIFY(app::PaneLength(pane, 20) < app::PaneText(pane).size());
  }
};

QTEST_MAIN(PartsTest)
#include "gui_parts_test.moc"
