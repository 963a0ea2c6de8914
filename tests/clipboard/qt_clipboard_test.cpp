/*
 * Runs the normalization through QtClipboard on the clipboard that Qt gives the application. Each
 * test offers data with Qt's own classes, normalizes, and reads the result back through
 * QClipboard. The tests share one application and one clipboard, so each sets or clears the
 * contents before it checks them.
 */
#include "clipboard/qt_clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStringList>

#include "clipboard/clipboard_normalization.h"

namespace clipboard {
namespace {

class QtClipboardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QGuiApplication keeps references to argc and argv, so they must live as long as the
    // application does. Locals of this function would be gone when it returns.
    static int argc = 1;
    static char name[] = "qt_clipboard_test";
    static char* argv[] = {name, nullptr};
    app_ = new QGuiApplication(argc, argv);
  }
  static void TearDownTestSuite() { delete app_; }

  static QClipboard& system() { return *QGuiApplication::clipboard(); }
  // The clipboard takes ownership of data, so callers allocate it with new and do not delete it.
  static void Offer(QMimeData* data) { system().setMimeData(data); }
  // The platform may answer an empty clipboard with no data at all.
  static QStringList Formats() {
    const QMimeData* data = system().mimeData();
    return data ? data->formats() : QStringList();
  }

  static void Normalize() {
    QtClipboard clipboard;
    NormalizeClipboardText(clipboard);
  }

  static inline QGuiApplication* app_ = nullptr;
};

TEST_F(QtClipboardTest, ReplacesRichContentWithSingleByteText) {
  auto* data = new QMimeData;
  data->setText(QStringLiteral(u"Привет 中"));
  data->setHtml(QStringLiteral(u"<b>Привет</b> 中"));
  data->setImageData(QImage(2, 2, QImage::Format_RGB32));
  Offer(data);

  Normalize();

  EXPECT_EQ(system().text(), QStringLiteral(u"Привет ?"));
  EXPECT_EQ(system().mimeData()->data(kTextMimeType),
            QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2 ?"));
  // The length is passed because the value holds zeros, at which a plain literal would be cut to
  // two bytes.
  EXPECT_EQ(system().mimeData()->data(kLocaleMimeType),
            QByteArray("\x19\x04\0\0", 4));
  QStringList formats = Formats();
  // Sorting makes the comparison independent of the order in which the platform lists formats.
  formats.sort();
  EXPECT_EQ(formats,
            QStringList({kLocaleMimeType, "text/plain", kTextMimeType}));
}

TEST_F(QtClipboardTest, TextTakesWhatTheCodePageCanHold) {
  // The combining mark U+0308 is above 255, so the first text is converted and its two units
  // become one ё. In "café" the largest unit is 0xE9, so it takes the narrow path and loses its
  // accent.
  const struct {
    const char16_t* offered;
    const char16_t* normalized;
  } cases[] = {
      {u"е\u0308ж", u"ёж"},      // composed where the code page can
      {u"caf\u00E9", u"cafe"},   // narrow text: best fit on the way
      {u"№ «Ё» —", u"№ «Ё» —"},  // the code page's own signs stay
  };
  for (const auto& c : cases) {
    const QString offered = QString::fromUtf16(c.offered);
    SCOPED_TRACE(offered.toStdString());
    system().setText(offered);
    Normalize();
    EXPECT_EQ(system().text(), QString::fromUtf16(c.normalized));
  }
}

TEST_F(QtClipboardTest, LeavesClipboardWithoutTextAlone) {
  system().clear();
  Normalize();
  EXPECT_EQ(Formats(), QStringList());

  system().setImage(QImage(2, 2, QImage::Format_RGB32));
  const QStringList before = Formats();
  Normalize();
  EXPECT_EQ(Formats(), before);
  // Confirms that the image brought no text along, without which the test would not cover the path
  // it is for.
  EXPECT_FALSE(before.contains("text/plain"));
}

}  // namespace
}  // namespace clipboard
