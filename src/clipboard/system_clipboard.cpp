/*
 * Chooses the clipboard backend at compile time, so callers depend on the Clipboard interface
 * alone.
 */
#include "clipboard/clipboard.h"

#ifdef _WIN32
#include "clipboard/win_clipboard.h"
#else
#include "clipboard/qt_clipboard.h"
#endif

namespace clipboard {

std::unique_ptr<Clipboard> NewSystemClipboard() {
#ifdef _WIN32
  return std::make_unique<WindowsClipboard>();
#else
  return std::make_unique<QtClipboard>();
#endif
}

}  // namespace clipboard
