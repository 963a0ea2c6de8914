// The application-level error box: where an error that ends a handler is
// reported. It is a modal message box with a stop icon and one OK button; its
// caption is the application's title (the program file's name up to its first
// full stop, every character after the first in lower case) and its text the
// error's message, with a full stop appended when the message's last character
// comes after '.' in character-code order.
//
// ErrorBox is the interface the window reports through; MessageErrorBox shows
// the real box, RecordingErrorBox keeps what would be shown, for tests.

#ifndef VARNOLT_APP_ERROR_BOX_H_
#define VARNOLT_APP_ERROR_BOX_H_

#include <QString>
#include <QWidget>
#include <vector>

namespace app {

// The title made of a program file's name: "VARNOLT.EXE" gives "Varnolt".
QString ApplicationTitle(const QString& file_name);

// The message as the box shows it: "Disk full" gives "Disk full.",
// "Stop!" and "Stop." stay as they are.
QString ErrorBoxText(const QString& message);

class ErrorBox {
 public:
  virtual ~ErrorBox() = default;
  // Shows `message` (already in ErrorBoxText form) under `caption`.
  virtual void Show(QWidget* owner, const QString& caption, const QString& message) = 0;
};

class MessageErrorBox final : public ErrorBox {
 public:
  void Show(QWidget* owner, const QString& caption, const QString& message) override;
};

class RecordingErrorBox final : public ErrorBox {
 public:
  struct Shown {
    QString caption;
    QString message;
  };
  void Show(QWidget*, const QString& caption, const QString& message) override {
    shown_.push_back({caption, message});
  }
  const std::vector<Shown>& shown() const { return shown_; }

 private:
  std::vector<Shown> shown_;
};

// Reports the message of an error that ended a handler: the box's caption is
// the title of the running program's file.
void ReportError(ErrorBox& box, QWidget* owner, const char* what);

}  // namespace app

#endif  // VARNOLT_APP_ERROR_BOX_H_
