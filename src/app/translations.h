// Qt's own texts in Russian: the standard dialogs (the open-file dialog's
// "Open", "Look in", "Cancel") and the edit controls' standard menus, so that
// every text of the Russian window is Russian whatever the user's locale.

#ifndef VARNOLT_APP_TRANSLATIONS_H_
#define VARNOLT_APP_TRANSLATIONS_H_

#include <QCoreApplication>

namespace app {

// Installs Qt's Russian translations into `application`; false when they are
// not installed on this system (Qt's English texts then stay).
bool InstallRussianQtTexts(QCoreApplication& application);

}  // namespace app

#endif  // VARNOLT_APP_TRANSLATIONS_H_
