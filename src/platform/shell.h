// The desktop shell, as far as the window needs it: opening a web address in
// the user's browser.
//
// Callers fire and forget: a failure to open an address is not reported.
// DesktopShell asks Qt (QDesktopServices, which runs xdg-open on Linux);
// RecordingShell keeps the addresses for tests. Use from the GUI thread.

#ifndef VARNOLT_PLATFORM_SHELL_H_
#define VARNOLT_PLATFORM_SHELL_H_

#include <QString>
#include <QStringList>

namespace platform {

class Shell {
 public:
  virtual ~Shell() = default;
  // Asks the desktop to open `url` with its default action.
  virtual void OpenUrl(const QString& url) = 0;
};

class DesktopShell final : public Shell {
 public:
  void OpenUrl(const QString& url) override;
};

class RecordingShell final : public Shell {
 public:
  void OpenUrl(const QString& url) override { opened_.append(url); }
  // Every address asked for, in order.
  const QStringList& opened() const { return opened_; }
  void Clear() { opened_.clear(); }

 private:
  QStringList opened_;
};

}  // namespace platform

#endif  // VARNOLT_PLATFORM_SHELL_H_
