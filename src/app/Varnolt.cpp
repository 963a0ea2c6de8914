// The program entry: starts Qt, opens the main window and runs until it is
// closed. The program takes no arguments and keeps no settings.

#include <QApplication>

#include "app/main.h"
#include "app/translations.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  app::InstallRussianQtTexts(application);
  Tmainform mainform;
  mainform.show();
  return application.exec();
}
