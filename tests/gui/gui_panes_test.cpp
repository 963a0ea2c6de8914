// The text panes driven offscreen: loading files through the shared open
// dialog or by dropping them, the selection and paste keys, the left pane's
// menu and the right pane's standard one, and what every route of insertion
// leaves in a pane; with Qt's in-process clipboard or a fake one where a
// failure must be shown.

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/main.h"
#include "app/panes.h"
#include "clipboard/fake_clipboard.h"
#include "clipboard/qt_clipboard.h"
#include "app/translations.h"
#include "html/html_to_text.h"
#include "text/cp1251.h"

namespace {

// The character 中 has no place in Windows-1251, so narrowing puts one '?' for it and leaves the
// Cyrillic as it is; both strings are 12 characters long.
const QString kWide = QString::fromUtf8("Привет 中 мир");
const QString kNarrowed = QString::fromUtf8("Привет ? мир");

// Takes the bytes of the string as they lie in memory, so the result is little-endian only on a
// little-endian machine. The size counts 16-bit units, hence the doubling: "Ab" gives the four
// bytes 41 00 62 00. QByteArray copies them, so the result may outlive `text`.
QByteArray Utf16Le(const QString& text) {
  return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Rich text and Unicode text, as a browser leaves them on the clipboard.
void PutRichText(const QString& text) {
  // The clipboard takes ownership in setMimeData(), so this object must not be deleted here,
  // unlike the data passed to Drop().
  auto* data = new QMimeData;
  data->setHtml("<b>" + text + "</b>");
  data->setText(text);
  QGuiApplication::clipboard()->setMimeData(data);
}

// A clipboard holding nothing but Unicode text that the code page lacks.
clipboard::FakeContents WideTextOnly() {
  clipboard::FakeContents contents;
  // The terminating zero is added by hand because joining a literal to a string drops the
  // literal's own; the contents are two units long.
  contents.unicode_text = u"中" + std::u16string(1, u'\0');
  return contents;
}

QStringList ClipboardFormats() { return QGuiApplication::clipboard()->mimeData()->formats(); }

// Drops `data` on `pane` as a drag from another program would.
void Drop(QPlainTextEdit* pane, QMimeData* data) {
  // A scroll area receives drag events on its viewport, not on the widget itself. The order is
  // that of a real drag: enter, move, drop. sendEvent() returns only after the event is handled,
  // and the events don't own `data`, so the caller keeps it and may reuse or delete it afterwards.
  QWidget* target = pane->viewport();
  const QPoint at(10, 10);
  QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &move);
  QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
}

// Looks an action up by object name, which stays the same when the visible text is translated. The
// result belongs to `menu` and is null if no action has that name.
QAction* StandardAction(QMenu& menu, const char* name) {
  for (QAction* action : menu.actions()) {
    if (action->objectName() == QLatin1String(name)) return action;
  }
  return nullptr;
}

// One Cyrillic letter is enough, so a label that mixes in Latin words or a shortcut still passes;
// an empty text does not.
bool HasCyrillic(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

}  // namespace

// Qt Test runs the private slots in order, and calls init() and cleanup() around every test
// function and every row of its _data() table, so each row starts with a new form. The form holds
// pointers to the converter, shell and error box, which is why form_ is declared last: members are
// destroyed in reverse order, so it goes first.
class PanesTest : public QObject {
  Q_OBJECT

 private:
  html::GumboHtmlConverter html_;
  platform::RecordingShell shell_;
  app::RecordingErrorBox errors_;
  QTemporaryDir dir_;
  // An empty optional stands for a cancelled dialog. One answer must be queued before each dialog
  // opens, since the chooser takes the front without checking that there is one.
  std::deque<std::optional<QString>> answers_;  // the user's choices, in turn
  QStringList starts_;                          // the dialog's starting names
  std::unique_ptr<Tmainform> form_;

  // Builds a form around the given clipboard, replacing the one from init() if there is one. Tests
  // that need a fake clipboard call it a second time.
  void MakeForm(clipboard::Clipboard* clipboard) {
    // Stands in for running the dialog: it notes what was selected when the dialog would have
    // opened, then hands back the next queued answer. With nothing selected, value(0) gives an
    // empty string instead of failing.
    auto choose = [this](QFileDialog& dialog) {
      starts_ << dialog.selectedFiles().value(0);
      std::optional<QString> answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    form_ = std::make_unique<Tmainform>(
        Tmainform::Services{&html_, &shell_, &errors_, choose, clipboard});
    form_->show();
    form_->activateWindow();  // no window manager does it under a bare X server
    // Focus and shortcuts work only in an active window, and activation arrives asynchronously, so
    // key tests must not start before it.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  }

  // Writes the file anew, so a name can be used again with other bytes. The file is closed when
  // the function returns, before the caller can load it. A failed write ends the whole run, as no
  // later result would mean anything.
  QString File(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write");
    return path;
  }

  void Load(QPushButton* button, std::optional<QString> answer) {
    // The answer has to be queued before the click, because the click itself runs the chooser.
    answers_.push_back(std::move(answer));
    QTest::mouseClick(button, Qt::LeftButton);
  }

  QPlainTextEdit* Pane(int number) const { return number == 1 ? form_->Memo1 : form_->Memo2; }

  void OpenMenuOnMemo1() {
    // Through the window, as the window system delivers it, so that Qt makes
    // the context menu event.
    const QPoint at = form_->Memo1->viewport()->mapTo(form_.get(), QPoint(20, 20));
    QTest::mouseClick(form_->windowHandle(), Qt::RightButton, {}, at);
    QVERIFY(QTest::qWaitFor([this] { return form_->PopupMenu1->isVisible(); }));
  }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }
  // Clears what the previous row recorded. The system clipboard is not emptied, so a test must put
  // its own data there before relying on it.
  void init() {
    errors_ = app::RecordingErrorBox();
    answers_.clear();
    starts_.clear();
    MakeForm(&app::SystemClipboard());
  }
  void cleanup() { form_.reset(); }

  void LoadsFileAsWholeText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("LF only") << QByteArray("one\ntwo\nthree") << "one\r\ntwo\r\nthree";
    // The lone CR counts as one line end, while LF followed by CR counts as two, so the text ends
    // with an empty line.
    QTest::newRow("Windows-1251, lone CR, LF CR")
        << QByteArray("\xEF\xF0\xE8\xE2\xE5\xF2\r\xEC\xE8\xF0\n\r") << QString::fromUtf8("привет\r\nмир\r\n\r\n");
    // The length is given because the constructor would otherwise stop at the zero byte. The
    // loaded text stops there instead.
    QTest::newRow("zero byte") << QByteArray("abc\0def", 7) << "abc";
    QTest::newRow("UTF-8") << QString::fromUtf8("ёж\nмир 中").toUtf8() << QString::fromUtf8("ёж\r\nмир ?");
    QTest::newRow("UTF-16 with mark")
        << QByteArray("\xFF\xFE") + Utf16Le(QString::fromUtf8("ёж\n")) << QString::fromUtf8("ёж\r\n");
    // Without a mark the bytes 41 00 62 00 are read as single-byte text, which ends at the zero
    // after "A".
    QTest::newRow("UTF-16 without mark") << Utf16Le("Ab") << "A";
    QTest::newRow("empty") << QByteArray() << "";
  }
  void LoadsFileAsWholeText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    for (int pane : {1, 2}) {
      // The old text shows that loading replaces the contents; in the empty row it must vanish.
      Pane(pane)->setPlainText("old");
      Load(pane == 1 ? form_->bLoad1 : form_->bLoad2, File("text.txt", bytes));
      QCOMPARE(app::PaneString(*Pane(pane)), text);
    }
    QCOMPARE(errors_.shown().size(), std::size_t{0});
  }

  void LoadIsOneUndoStepUnlessTextIsSame() {
    QPlainTextEdit* pane = form_->Memo1;
    // setPlainText() clears the undo history, so any step found later comes from the load.
    pane->setPlainText("old\ntext");
    Load(form_->bLoad1, File("new.txt", "new\ntext"));
    QCOMPARE(pane->toPlainText(), QString("new\ntext"));
    pane->undo();
    QCOMPARE(pane->toPlainText(), QString("old\ntext"));
    QVERIFY(!pane->document()->isUndoAvailable());

    pane->setPlainText("same\ntext");
    pane->moveCursor(QTextCursor::End);
    // The file differs from the pane only in its CR LF, which is the same line end once loaded.
    // The document must stay untouched: no undo step, and the cursor still at the end, 4 + 1 + 4 =
    // 9.
    Load(form_->bLoad1, File("same.txt", "same\r\ntext"));
    QVERIFY(!pane->document()->isUndoAvailable());
    QCOMPARE(pane->textCursor().position(), 9);
  }

  void DialogIsSharedAndRemembersLastChoice() {
    const QString first = File("first.txt", "first");
    const QString missing = dir_.filePath("missing.txt");
    const QString folder = dir_.path();
    form_->Memo2->setPlainText("kept");

    // Five dialogs open in all, for both buttons. Each should start at the last name chosen:
    // cancelling keeps the former one, while a choice that fails to load still counts.
    Load(form_->bLoad1, first);
    Load(form_->bLoad2, std::nullopt);  // cancelled
    Load(form_->bLoad2, missing);
    Load(form_->bLoad1, folder);
    Load(form_->bLoad2, std::nullopt);

    QVERIFY(QFileInfo(starts_[0]).isDir());  // no file yet: a folder only
    QCOMPARE(starts_.mid(1), (QStringList{first, first, missing, folder}));
    QCOMPARE(form_->Memo1->toPlainText(), QString("first"));
    QCOMPARE(form_->Memo2->toPlainText(), QString("kept"));
    QCOMPARE(errors_.shown().size(), std::size_t{2});
    // The system's own wording is asked for with strerror(), as it can differ between platforms.
    QCOMPARE(errors_.shown()[0].message,
             QString("Cannot open file \"%1\". %2.").arg(missing, std::strerror(ENOENT)));
    QCOMPARE(errors_.shown()[1].message,
             QString("Cannot open file \"%1\". It is a folder, not a file.").arg(folder));
  }

  // Whatever way text goes into a pane, the pane holds what the comparison
  // reads: Windows-1251 characters, best fit or '?' for the rest.
  void EveryInsertionIsNarrowed_data() {
    QTest::addColumn<QString>("route");
    // Each string is both the row's name and the key the test branches on. "input method" is
    // handled by the final else, so a new route needs its own branch before that.
    for (const char* route : {"standard menu paste", "text drop", "typed", "input method"}) {
      QTest::newRow(route) << route;
    }
  }
  void EveryInsertionIsNarrowed() {
    QFETCH(QString, route);
    // Each part narrows differently: 中文 gives two '?', the emoji only one although it is a
    // surrogate pair, é falls back to a plain e, and е with the combining U+0308 is joined into
    // the single letter ё.
    const QString offered = QString::fromUtf8("Ёлка 中文 😀 café е\u0308");
    const QString held = QString::fromUtf8("Ёлка ?? ? cafe ё");
    QPlainTextEdit* memo = form_->Memo2;
    memo->setFocus();
    if (route == "standard menu paste") {
      QGuiApplication::clipboard()->setText(offered);
      // The caller owns the menu that createStandardContextMenu() returns.
      std::unique_ptr<QMenu> menu(memo->createStandardContextMenu());
      StandardAction(*menu, "edit-paste")->trigger();
      QCOMPARE(QGuiApplication::clipboard()->text(), offered);  // not normalized by this route
    } else if (route == "text drop") {
      auto* data = new QMimeData;
      data->setText(offered);
      Drop(memo, data);
      delete data;
    } else if (route == "typed") {
      // The first 8 units are "Ёлка 中文 " with its last space, so the cut falls just before the
      // emoji and splits neither its surrogate pair nor the combining ё.
      for (const QString& piece : {offered.left(8), offered.mid(8)}) {
        QTest::sendKeyEvent(QTest::Press, memo, Qt::Key_unknown, piece, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, memo, Qt::Key_unknown, piece, Qt::NoModifier);
      }
    } else {
      // Text being composed comes first, as from a real input method. The commit event carries an
      // empty preedit, so 中 disappears and only the committed text stays.
      QInputMethodEvent preedit(QString::fromUtf8("中"), {});
      QCoreApplication::sendEvent(memo, &preedit);
      QInputMethodEvent commit;
      commit.setCommitString(offered);
      QCoreApplication::sendEvent(memo, &commit);
    }
    QCOMPARE(memo->toPlainText(), held);
    // What the pane shows and what is read from it as Windows-1251 must agree, or the user would
    // see one text and compare another.
    QCOMPARE(QString::fromStdU16String(cp1251::ToUtf16(app::PaneText(*memo))), held);
  }

  void DroppedFilesLoadLikeTheLoadButton() {
    const QString first = File("first.txt", QString::fromUtf8("ёж\nмир").toUtf8());
    const QString second = File("second.txt", "second");
    QPlainTextEdit* memo = form_->Memo1;
    memo->setPlainText("old");
    auto* data = new QMimeData;
    // Of several dropped files only the first is loaded; the second must leave neither text nor
    // error. The single undo below shows that the drop is one step, like the button.
    data->setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    Drop(memo, data);
    QCOMPARE(app::PaneString(*memo), QString::fromUtf8("ёж\r\nмир"));
    QCOMPARE(errors_.shown().size(), std::size_t{0});
    memo->undo();
    QCOMPARE(memo->toPlainText(), QString("old"));

    // A file that cannot be opened: the error, and the pane as it was.
    const QString missing = dir_.filePath("missing.txt");
    data->setUrls({QUrl::fromLocalFile(missing)});
    Drop(form_->Memo2, data);
    delete data;
    QCOMPARE(form_->Memo2->toPlainText(), QString());
    QCOMPARE(errors_.shown().size(), std::size_t{1});
    QCOMPARE(errors_.shown()[0].message,
             QString("Cannot open file \"%1\". %2.").arg(missing, std::strerror(ENOENT)));
    // The dialog still starts where the user last left it.
    Load(form_->bLoad1, std::nullopt);
    // This is the first dialog of the test, so starts_ has one entry. Neither the loaded nor the
    // missing dropped file has become its starting name.
    QVERIFY(QFileInfo(starts_.value(0)).isDir());
  }

  // Reading a named pipe would wait for a writer for ever, and a device such
  // as /dev/zero never ends. Should the loader
  // open it anyway, a helper here plays the writer and closes at once, so the
  // test fails on an emptied pane instead of hanging.
  void NamedPipeIsRefused() {
    const QString fifo = dir_.filePath("pipe");
    QVERIFY(mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
      while (!done) {
        // With O_NONBLOCK, opening a pipe for writing fails at once while nobody reads it, so the
        // loop goes round until a reader appears or `done` is set. Closing straight away gives
        // that reader an end of file.
        const int fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        std::this_thread::yield();
      }
    });
    form_->Memo1->setPlainText("kept");
    Load(form_->bLoad1, fifo);
    // The flag must be set before join(), which would otherwise wait for ever. Both come before
    // the checks, because a failed QCOMPARE returns from the function, and destroying a thread
    // that is still joinable terminates the program.
    done = true;
    writer.join();
    QCOMPARE(form_->Memo1->toPlainText(), QString("kept"));
    QCOMPARE(errors_.shown().size(), std::size_t{1});
    QCOMPARE(errors_.shown()[0].message,
             QString("Cannot open file \"%1\". It is a named pipe, not a regular file.").arg(fifo));

    // A device never ends: it is refused at once too.
    Load(form_->bLoad1, QString("/dev/zero"));
    QCOMPARE(form_->Memo1->toPlainText(), QString("kept"));
    QCOMPARE(errors_.shown().size(), std::size_t{2});
    QCOMPARE(errors_.shown()[1].message,
             QString("Cannot open file \"/dev/zero\". It is a device, not a regular file."));
  }

  void QtTextsAreRussian() {
    // The translations go in before the dialog and the menu are made, since these take their texts
    // when created.
    QVERIFY2(app::InstallRussianQtTexts(*qApp), "Qt's Russian translations are not installed");
    QFileDialog dialog;
    // A native dialog would bring its labels from the platform, not from Qt's translations.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    for (auto label : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType,
                       QFileDialog::Accept, QFileDialog::Reject}) {
      QVERIFY2(HasCyrillic(dialog.labelText(label)), qPrintable(dialog.labelText(label)));
    }
    std::unique_ptr<QMenu> menu(form_->Memo2->createStandardContextMenu());
    for (const QAction* action : menu->actions()) {
      // Separators carry no text and would fail the check.
      if (!action->isSeparator()) QVERIFY2(HasCyrillic(action->text()), qPrintable(action->text()));
    }
  }

  void CtrlASelectsWholeText_data() {
    QTest::addColumn<int>("pane");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("left") << 1 << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("right") << 2 << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("with Alt") << 1 << (Qt::ControlModifier | Qt::AltModifier);
    QTest::newRow("with Shift") << 2 << (Qt::ControlModifier | Qt::ShiftModifier);
  }
  void CtrlASelectsWholeText() {
    QFETCH(int, pane);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QPlainTextEdit* memo = Pane(pane);
    memo->setPlainText("one\ntwo");
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_A, modifiers);
    // The key must select without typing a letter or replacing anything. The selection covers 3 +
    // 1 + 3 = 7 positions, the line break counting as one.
    QCOMPARE(memo->toPlainText(), QString("one\ntwo"));
    QCOMPARE(memo->textCursor().selectionStart(), 0);
    QCOMPARE(memo->textCursor().selectionEnd(), 7);
  }

  void PasteKeysNormalizeThenPaste_data() {
    QTest::addColumn<int>("pane");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    const Qt::KeyboardModifiers ctrl(Qt::ControlModifier), shift(Qt::ShiftModifier);
    QTest::newRow("Ctrl+V left") << 1 << int(Qt::Key_V) << ctrl;
    QTest::newRow("Ctrl+V right") << 2 << int(Qt::Key_V) << ctrl;
    QTest::newRow("Ctrl+Shift+V") << 1 << int(Qt::Key_V) << (ctrl | shift);
    QTest::newRow("Shift+Insert left") << 1 << int(Qt::Key_Insert) << shift;
    QTest::newRow("Shift+Insert right") << 2 << int(Qt::Key_Insert) << shift;
    QTest::newRow("Ctrl+Shift+Insert") << 2 << int(Qt::Key_Insert) << (ctrl | shift);
  }
  void PasteKeysNormalizeThenPaste() {
    QFETCH(int, pane);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QPlainTextEdit* memo = Pane(pane);
    memo->setPlainText("<>");
    // The cursor stands between the brackets, so the result shows that the text went in at the
    // cursor, and just once.
    memo->moveCursor(QTextCursor::NextCharacter);
    PutRichText(kWide);
    QTest::keyClick(memo, Qt::Key(key), modifiers);
    QCOMPARE(memo->toPlainText(), "<" + kNarrowed + ">");
    // The clipboard itself is rewritten, not only the pasted text: it now holds the narrowed text
    // with a locale entry, and the HTML is gone.
    QCOMPARE(QGuiApplication::clipboard()->text(), kNarrowed);
    QVERIFY(!ClipboardFormats().contains("text/html"));
    QVERIFY(ClipboardFormats().contains(clipboard::kLocaleMimeType));
  }

  void CopyAndCutKeysLeaveClipboardToPane() {
    // The form is given the fake, while the pane's own copy and cut go to Qt's clipboard. Any
    // normalization set off by these keys would therefore show as a change in the fake.
    clipboard::FakeClipboard watched(WideTextOnly());
    const clipboard::FakeContents before = watched.contents();
    MakeForm(&watched);
    QPlainTextEdit* memo = form_->Memo1;
    memo->setPlainText("abc");
    QTest::keyClick(memo, Qt::Key_Right, Qt::ShiftModifier);  // selects "a"
    QTest::keyClick(memo, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("a"));
    // The "a" is still selected after copying, so the cut leaves "bc".
    QTest::keyClick(memo, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(memo->toPlainText(), QString("bc"));
    QVERIFY(watched.contents() == before);
  }

  void MenuCommandsActOnPaneItWasOpenedFor() {
    // Not yet opened for Memo1: the commands go to the other pane.
    PutRichText("x");
    form_->N2->trigger();
    QCOMPARE(form_->Memo2->toPlainText(), QString("x"));
    QCOMPARE(form_->Memo1->toPlainText(), QString());

    QPlainTextEdit* memo = form_->Memo1;
    memo->setPlainText("abc");
    memo->moveCursor(QTextCursor::NextCharacter);
    memo->moveCursor(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);  // "b"
    OpenMenuOnMemo1();
    form_->N1->trigger();
    // trigger() doesn't close the menu. Left open, it would already be visible at the next
    // OpenMenuOnMemo1(), whose wait would then prove nothing.
    form_->PopupMenu1->close();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("b"));
    QVERIFY(!ClipboardFormats().contains(clipboard::kLocaleMimeType));  // copied as it was

    PutRichText(kWide);
    OpenMenuOnMemo1();
    form_->N2->trigger();
    form_->PopupMenu1->close();
    // The "b" is still selected, so the new text takes its place between "a" and "c".
    QCOMPARE(memo->toPlainText(), "a" + kNarrowed + "c");
    QVERIFY(!ClipboardFormats().contains("text/html"));
    QCOMPARE(form_->Memo2->toPlainText(), QString("x"));
  }

  void FailedNormalizationPastesNothing_data() {
    QTest::addColumn<bool>("by_menu");
    QTest::newRow("Ctrl+V") << false;
    QTest::newRow("Вставить") << true;
  }
  void FailedNormalizationPastesNothing() {
    QFETCH(bool, by_menu);
    clipboard::FakeClipboard failing(WideTextOnly());
    failing.FailSizeQuery({});
    MakeForm(&failing);
    // Qt's clipboard holds text that could be pasted, so a paste made in spite of the failure
    // would show in the pane.
    QGuiApplication::clipboard()->setText("pasted");
    if (by_menu) {
      OpenMenuOnMemo1();
      form_->N2->trigger();
      form_->PopupMenu1->close();
    } else {
      QTest::keyClick(form_->Memo1, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(form_->Memo1->toPlainText(), QString());
    QCOMPARE(errors_.shown().size(), std::size_t{1});
    const QString message = errors_.shown()[0].message;
    // Only the start and the end are compared, so that the line number in the message may change
    // with the source.
    QVERIFY2(message.startsWith("NewSize must not be zero! (clipboard_normalization.cpp, line ") &&
                 message.endsWith(')'),
             qPrintable(message));
  }
};

// Creates the QApplication that widgets need and runs the slots. The .moc file is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(PanesTest)
#include "gui_panes_test.moc"
