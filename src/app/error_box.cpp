/*
 * Turns an error's text into the caption and message of a modal box, with the caption taken from
 * the running program's file name.
 */
#include "app/error_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace app {

QString ApplicationTitle(const QString& file_name) {
  const QString stem = file_name.section(u'.', 0, 0);
  // front() below needs at least one character; a name that starts with a full stop has an empty
  // stem.
  if (stem.isEmpty()) return stem;
  return stem.front() + stem.mid(1).toLower();
}

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back() > u'.') return message + u'.';
  return message;
}

void MessageErrorBox::Show(QWidget* owner, const QString& caption, const QString& message) {
  QMessageBox box(QMessageBox::Critical, caption, message, QMessageBox::Ok, owner);
  box.exec();
}

void ReportError(ErrorBox& box, QWidget* owner, const char* what) {
  const QString file_name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  box.Show(owner, ApplicationTitle(file_name), ErrorBoxText(QString::fromUtf8(what)));
}

}  // namespace app
