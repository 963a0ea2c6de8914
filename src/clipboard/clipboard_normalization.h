// Normalization of the clipboard's text before a paste into a single-byte
// pane: afterwards the clipboard holds nothing but single-byte text in the
// ANSI code page (Windows-1251 here) and the Russian locale 0x0419.
//
// Unicode text with a unit of 256 or more is converted to the code page by
// the system (best fit, then '?'); otherwise the existing single-byte text is
// carried over byte for byte. A clipboard that cannot be opened or holds no
// text is left as it was. On failure nothing has been emptied: the clipboard
// keeps its contents, and it is closed with nothing left locked on every path.

#ifndef VARNOLT_CLIPBOARD_CLIPBOARD_NORMALIZATION_H_
#define VARNOLT_CLIPBOARD_CLIPBOARD_NORMALIZATION_H_

#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "clipboard/clipboard.h"

namespace clipboard {

// The locale that the normalized text is labelled with: Russian.
inline constexpr std::uint32_t kRussianLocale = 0x0419;

// A broken internal assumption. what() is "MESSAGE (FILE, line N)" with the
// base name of `file`, the source file that raised it (__FILE__).
class AssertionError : public std::runtime_error {
 public:
  AssertionError(std::string_view message, std::string_view file, int line);
};

// Rewrites `clipboard` as described above. Throws AssertionError
// ("NewSize must not be zero! ...") when the system refuses to size the
// conversion, SystemError when the conversion itself fails, and SystemError
// or std::bad_alloc when the backend cannot allocate or lock a block.
void NormalizeClipboardText(Clipboard& clipboard);

// Returns true iff each of the `count` units at `units` is below 256.
// A count of zero reads nothing and yields true.
bool IsNarrowText(const char16_t* units, std::uint32_t count);

}  // namespace clipboard

#endif  // VARNOLT_CLIPBOARD_CLIPBOARD_NORMALIZATION_H_
