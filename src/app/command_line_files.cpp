#include "app/command_line_files.h"

#include <QFileInfo>
#include <QPushButton>
#include <utility>

namespace app {

CommandLineFiles::CommandLineFiles(QStringList names)
    : names_(std::move(names)), pending_(std::make_shared<std::optional<QString>>()) {}

FileChooser CommandLineFiles::Chooser(FileChooser user) const {
  return [pending = pending_, user = std::move(user)](QFileDialog& dialog) {
    if (!pending->has_value()) return user(dialog);
    return std::exchange(*pending, std::nullopt);
  };
}

void CommandLineFiles::LoadInto(Tmainform& form) const {
  QPushButton* const buttons[] = {form.bLoad1, form.bLoad2};
  for (qsizetype i = 0; i < names_.size() && i < std::ssize(buttons); ++i) {
    // The dialog answers full names; a relative one is taken from the current folder.
    *pending_ = QFileInfo(names_[i]).absoluteFilePath();
    buttons[i]->click();
    // A button that did not choose leaves no answer behind for the user's next click.
    pending_->reset();
  }
}

}  // namespace app
