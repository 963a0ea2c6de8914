// The program entry: starts Qt, opens the main window and runs until it is
// closed. The program keeps no settings; its arguments are the names of up to
// two files to load into the panes, the left one first.

#include <QApplication>

#include "app/command_line_files.h"
#include "app/main.h"
#include "app/translations.h"
#include "varnolt_release.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  app::InstallRussianQtTexts(application);
  QGuiApplication::setDesktopFileName(QStringLiteral(VARNOLT_APP_ID));
  const app::CommandLineFiles files(QApplication::arguments().mid(1));
  Tmainform::Services services = Tmainform::DefaultServices();
  services.choose_file = files.Chooser(services.choose_file);
  Tmainform mainform(services);
  mainform.show();
  files.LoadInto(mainform);
  return application.exec();
}
