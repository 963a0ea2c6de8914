#include "clipboard/clipboard_normalization.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace clipboard {
namespace {

std::string AssertionMessage(std::string_view message, std::string_view file,
                             int line) {
  file.remove_prefix(file.find_last_of("/\\") + 1);  // npos + 1 == 0
  return std::string(message) + " (" + std::string(file) + ", line " +
         std::to_string(line) + ")";
}

// Keeps the clipboard open until the routine leaves it, whichever way.
class OpenClipboardGuard {
 public:
  explicit OpenClipboardGuard(Clipboard& clipboard) : clipboard_(clipboard) {}
  OpenClipboardGuard(const OpenClipboardGuard&) = delete;
  OpenClipboardGuard& operator=(const OpenClipboardGuard&) = delete;
  ~OpenClipboardGuard() { clipboard_.Close(); }

 private:
  Clipboard& clipboard_;
};

// Holds the lock on the clipboard's Unicode text block, if it has one.
class UnicodeTextLock {
 public:
  explicit UnicodeTextLock(Clipboard& clipboard)
      : clipboard_(clipboard), units_(clipboard.LockUnicodeText()) {}
  UnicodeTextLock(const UnicodeTextLock&) = delete;
  UnicodeTextLock& operator=(const UnicodeTextLock&) = delete;
  ~UnicodeTextLock() { Unlock(); }

  bool held() const { return units_.has_value(); }
  std::u16string_view units() const { return *units_; }
  void Unlock() {
    if (units_) clipboard_.UnlockUnicodeText();
    units_.reset();
  }

 private:
  Clipboard& clipboard_;
  std::optional<std::u16string_view> units_;
};

// Holds the lock on the clipboard's single-byte text block, if it has one.
class TextLock {
 public:
  explicit TextLock(Clipboard& clipboard)
      : clipboard_(clipboard), bytes_(clipboard.LockText()) {}
  TextLock(const TextLock&) = delete;
  TextLock& operator=(const TextLock&) = delete;
  ~TextLock() {
    if (bytes_) clipboard_.UnlockText();
  }

  bool held() const { return bytes_.has_value(); }
  std::string_view bytes() const { return *bytes_; }

 private:
  Clipboard& clipboard_;
  std::optional<std::string_view> bytes_;
};

// Tests a whole block, however large, with the 32-bit counted test.
bool IsNarrowBlock(std::u16string_view units) {
  constexpr std::size_t kMaxCount = std::numeric_limits<std::uint32_t>::max();
  for (; units.size() > kMaxCount; units.remove_prefix(kMaxCount)) {
    if (!IsNarrowText(units.data(), kMaxCount)) return false;
  }
  return IsNarrowText(units.data(), static_cast<std::uint32_t>(units.size()));
}

// The clipboard's single-byte text block copied whole, slack included, or
// nullptr when there is none.
std::unique_ptr<Block> CopyOfText(Clipboard& clipboard) {
  TextLock text(clipboard);
  if (!text.held()) return nullptr;
  std::unique_ptr<Block> copy = clipboard.NewBlock(text.bytes().size());
  std::copy(text.bytes().begin(), text.bytes().end(), copy->bytes().begin());
  return copy;
}

// The units of the block up to and including the first zero unit: the
// conversion must not read past the block's end, so a block without a zero
// is taken whole and its converted text is given a terminating zero here.
std::unique_ptr<Block> ConvertedText(Clipboard& clipboard,
                                     std::u16string_view block) {
  const std::size_t zero = block.find(u'\0');
  const bool terminated = zero != std::u16string_view::npos;
  const std::u16string_view units =
      terminated ? block.substr(0, zero + 1) : block;

  const std::size_t size = clipboard.ConvertedSize(units);
  if (size == 0) {
    throw AssertionError("NewSize must not be zero!", __FILE__, __LINE__);
  }
  std::unique_ptr<Block> text =
      clipboard.NewBlock(terminated ? size : size + 1);
  if (clipboard.Convert(units, text->bytes().first(size)) == 0) {
    throw SystemError(clipboard.LastError());
  }
  if (!terminated) text->bytes()[size] = '\0';
  return text;
}

// The single-byte text that the clipboard is to hold, or nullptr when the
// clipboard offers no text at all.
std::unique_ptr<Block> NormalizedText(Clipboard& clipboard) {
  UnicodeTextLock unicode(clipboard);
  if (unicode.held()) {
    if (!IsNarrowBlock(unicode.units())) {
      return ConvertedText(clipboard, unicode.units());
    }
    unicode.Unlock();
  }
  return CopyOfText(clipboard);
}

std::unique_ptr<Block> LocaleBlock(Clipboard& clipboard, std::uint32_t locale) {
  std::unique_ptr<Block> block = clipboard.NewBlock(4);
  for (char& byte : block->bytes()) {
    byte = static_cast<char>(locale & 0xFF);
    locale >>= 8;
  }
  return block;
}

}  // namespace

AssertionError::AssertionError(std::string_view message, std::string_view file,
                               int line)
    : std::runtime_error(AssertionMessage(message, file, line)) {}

void NormalizeClipboardText(Clipboard& clipboard) {
  // The foreground window, not one of ours, opens it: it becomes the owner.
  if (!clipboard.Open()) return;
  OpenClipboardGuard open(clipboard);

  std::unique_ptr<Block> text = NormalizedText(clipboard);
  if (!text) return;
  // Allocated before emptying, so that no failure can leave the clipboard
  // emptied.
  std::unique_ptr<Block> locale = LocaleBlock(clipboard, kRussianLocale);

  clipboard.Empty();
  clipboard.SetLocale(std::move(locale));
  clipboard.SetText(std::move(text));
}

bool IsNarrowText(const char16_t* units, std::uint32_t count) {
  return std::all_of(units, units + count,
                     [](char16_t unit) { return (unit >> 8) == 0; });
}

}  // namespace clipboard
