#include "clipboard/clipboard.h"

#include <cstdint>
#include <string>

namespace clipboard {
namespace {

std::string SystemErrorMessage(const OsError& error) {
  if (error.code == 0) return "A call to an OS function failed";
  // Codes are shown as the signed numbers the system's own tools print.
  return "System Error.  Code: " +
         std::to_string(static_cast<std::int32_t>(error.code)) + ".\n" +
         error.text;
}

}  // namespace

SystemError::SystemError(const OsError& error)
    : std::runtime_error(SystemErrorMessage(error)), code_(error.code) {}

}  // namespace clipboard
