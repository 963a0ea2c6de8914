// The files named on the window's command line, as a file manager's "Open
// with" passes them: the first loads into the left pane, the second into the
// right, each as if the user had picked it in the open dialog of its pane's
// load button. The loading, its errors and the error box are thus those of
// the buttons; a name past the second is ignored.

#ifndef VARNOLT_APP_COMMAND_LINE_FILES_H_
#define VARNOLT_APP_COMMAND_LINE_FILES_H_

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/main.h"
#include "app/panes.h"

namespace app {

class CommandLineFiles {
 public:
  explicit CommandLineFiles(QStringList names);

  // The chooser to give the window: it answers the name being loaded from the
  // command line, and at any other time asks `user`.
  FileChooser Chooser(FileChooser user) const;

  // Presses the load buttons of `form`, which must have been made with
  // Chooser(), once for each name.
  void LoadInto(Tmainform& form) const;

 private:
  QStringList names_;
  // The name the next choice answers; shared with the chooser.
  std::shared_ptr<std::optional<QString>> pending_;
};

}  // namespace app

#endif  // VARNOLT_APP_COMMAND_LINE_FILES_H_
