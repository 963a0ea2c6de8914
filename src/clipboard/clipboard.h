// The system clipboard as the text normalization sees it: open and close, the
// Unicode and the single-byte text blocks, fresh blocks to hand over, empty,
// set text and locale, and the system's conversion of Unicode text to the
// ANSI code page. Backends: QtClipboard (qt_clipboard.h), WindowsClipboard
// (win_clipboard.h, Windows only) and FakeClipboard (fake_clipboard.h, tests).
//
// Single-byte text is in the system's ANSI code page, which for this program
// is Windows-1251. Blocks are handed out whole, as the system holds them: a
// text block is the text, its terminating zero and whatever slack the block
// has behind it.
//
// A Clipboard is used from the GUI thread only. Errors of the system are
// thrown as SystemError, whose what() is the message users read.

#ifndef VARNOLT_CLIPBOARD_CLIPBOARD_H_
#define VARNOLT_CLIPBOARD_CLIPBOARD_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace clipboard {

// What the system said about its last failed call.
struct OsError {
  std::uint32_t code = 0;  // 0 when the system gave no code
  std::string text;        // the system's text for the code (ANSI code page)
};

// A failed system call. what() is "System Error.  Code: N." followed by a
// line with the system's text, or "A call to an OS function failed" when the
// system gave no code.
class SystemError : public std::runtime_error {
 public:
  explicit SystemError(const OsError& error);
  std::uint32_t code() const { return code_; }

 private:
  std::uint32_t code_;
};

// Memory for data that is to be handed to the clipboard, writable from its
// allocation on. Destroying a block that was not handed over frees it.
class Block {
 public:
  virtual ~Block() = default;
  virtual std::span<char> bytes() = 0;
};

// A Block in the program's own memory, for backends whose clipboard copies
// what it is given.
class HeapBlock final : public Block {
 public:
  explicit HeapBlock(std::size_t size) : bytes_(size) {}
  std::span<char> bytes() override { return bytes_; }

 private:
  std::vector<char> bytes_;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // Opens the clipboard on behalf of the window that is in the foreground at
  // this moment. Returns false when it cannot be opened; then it is not open
  // and must not be closed.
  virtual bool Open() = 0;
  // REQUIRES: open. Closes it; from then on other programs see what was set.
  virtual void Close() = 0;

  // REQUIRES: open. Locks the Unicode text block and returns its whole size
  // in UTF-16 units (an odd last byte does not count), or nullopt when the
  // clipboard offers no Unicode text. The units stay valid until
  // UnlockUnicodeText(), which every successful lock must be paired with.
  virtual std::optional<std::u16string_view> LockUnicodeText() = 0;
  virtual void UnlockUnicodeText() = 0;

  // Like LockUnicodeText for the single-byte text block, which the system
  // synthesizes from the Unicode text when only that is offered.
  virtual std::optional<std::string_view> LockText() = 0;
  virtual void UnlockText() = 0;

  // Allocates a block of exactly `size` bytes that the clipboard can take
  // over. Throws SystemError or std::bad_alloc when it cannot.
  virtual std::unique_ptr<Block> NewBlock(std::size_t size) = 0;

  // REQUIRES: open. Drops every format the clipboard holds.
  virtual void Empty() = 0;
  // REQUIRES: open and emptied. Hand `block` over as the single-byte text
  // and as the locale (a 32-bit little-endian locale identifier).
  virtual void SetText(std::unique_ptr<Block> block) = 0;
  virtual void SetLocale(std::unique_ptr<Block> block) = 0;

  // The system's conversion of exactly `units` to the ANSI code page, a base
  // character followed by a nonspacing mark giving the precomposed character
  // where the code page has one. ConvertedSize answers the number of bytes
  // needed, Convert writes them into `out` and answers the number written;
  // both answer 0 on failure, and then LastError() tells why.
  virtual std::size_t ConvertedSize(std::u16string_view units) = 0;
  virtual std::size_t Convert(std::u16string_view units,
                              std::span<char> out) = 0;
  virtual OsError LastError() = 0;
};

// The clipboard of the desktop the program runs on: the Win32 clipboard on
// Windows, Qt's elsewhere. REQUIRES (Qt): a QGuiApplication exists.
std::unique_ptr<Clipboard> NewSystemClipboard();

}  // namespace clipboard

#endif  // VARNOLT_CLIPBOARD_CLIPBOARD_H_
