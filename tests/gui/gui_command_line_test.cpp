// Files named on the window's command line, offscreen: they load into the
// panes as the load buttons load a chosen file, errors included, and leave
// the buttons asking the user afterwards.

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/command_line_files.h"
#include "app/main.h"
#include "app/panes.h"

class CommandLineTest : public QObject {
  Q_OBJECT

 private:
  app::RecordingErrorBox errors_;
  QTemporaryDir dir_;
  QStringList asked_;  // the names the dialog started from when the user was asked
  std::optional<QString> user_answer_;
  std::unique_ptr<Tmainform> form_;

  void MakeForm(const app::CommandLineFiles& files) {
    app::FileChooser user = [this](QFileDialog& dialog) {
      asked_ << dialog.selectedFiles().value(0);
      return user_answer_;
    };
    // Loading neither compares nor opens links.
    form_ = std::make_unique<Tmainform>(
        Tmainform::Services{nullptr, nullptr, &errors_, files.Chooser(user)});
    form_->Memo1->setPlainText("left before");
    form_->Memo2->setPlainText("right before");
  }

  QString File(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write");
    return path;
  }

 private slots:
  void init() {
    errors_ = app::RecordingErrorBox();
    asked_.clear();
    user_answer_.reset();
  }
  void cleanup() { form_.reset(); }

  void NamesLoadLeftThenRight_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    const QString first = QString::fromUtf8("Мама мыла раму\r\nвечером");
    const QString second = QString::fromUtf8("Папа читал газету");
    QTest::newRow("none") << 0 << "left before" << "right before";
    QTest::newRow("one") << 1 << first << "right before";
    QTest::newRow("two") << 2 << first << second;
    QTest::newRow("three") << 3 << first << second;
  }
  void NamesLoadLeftThenRight() {
    QFETCH(int, count);
    QFETCH(QString, left);
    QFETCH(QString, right);
    // Windows-1251 bytes with a bare LF, UTF-8, and one more that must stay unread.
    const QStringList names{File("first.txt", "\xCC\xE0\xEC\xE0 \xEC\xFB\xEB\xE0 \xF0\xE0\xEC\xF3\n"
                                              "\xE2\xE5\xF7\xE5\xF0\xEE\xEC"),
                            File("second.txt", QString::fromUtf8("Папа читал газету").toUtf8()),
                            File("third.txt", "third")};
    const app::CommandLineFiles files(names.mid(0, count));
    MakeForm(files);
    files.LoadInto(*form_);
    QCOMPARE(app::PaneString(*form_->Memo1), left);
    QCOMPARE(app::PaneString(*form_->Memo2), right);
    QCOMPARE(errors_.shown().size(), std::size_t{0});
    QVERIFY(asked_.isEmpty());
  }

  void UnreadableFileIsReportedAsTheButtonReportsIt() {
    // Named relative to the current folder, as in a shell.
    const QString missing = dir_.filePath("missing.txt");
    const QString folder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_.path()));
    const app::CommandLineFiles files({"missing.txt", File("right.txt", "right text")});
    MakeForm(files);
    files.LoadInto(*form_);
    QVERIFY(QDir::setCurrent(folder));
    // The same file chosen in the dialog, for the message the button gives.
    user_answer_ = missing;
    QTest::mouseClick(form_->bLoad1, Qt::LeftButton);

    QCOMPARE(form_->Memo1->toPlainText(), QString("left before"));
    QCOMPARE(form_->Memo2->toPlainText(), QString("right text"));
    QCOMPARE(errors_.shown().size(), std::size_t{2});
    QVERIFY(errors_.shown()[0].message.contains(missing));
    QCOMPARE(errors_.shown()[0].message, errors_.shown()[1].message);
    QCOMPARE(errors_.shown()[0].caption, errors_.shown()[1].caption);
  }

  void ButtonsAskTheUserAfterwards() {
    const QString left = File("left.txt", "left text");
    const app::CommandLineFiles files({left});
    MakeForm(files);
    files.LoadInto(*form_);

    user_answer_ = File("chosen.txt", "chosen text");
    QTest::mouseClick(form_->bLoad2, Qt::LeftButton);
    QTest::mouseClick(form_->bLoad1, Qt::LeftButton);
    // The dialog starts from the file last loaded, as after a choice of the user.
    QCOMPARE(asked_, (QStringList{left, *user_answer_}));
    QCOMPARE(form_->Memo1->toPlainText(), QString("chosen text"));
    QCOMPARE(form_->Memo2->toPlainText(), QString("chosen text"));
  }
};

QTEST_MAIN(CommandLineTest)
#include "gui_command_line_test.moc"
