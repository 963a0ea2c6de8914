// The Win32 clipboard seen as a Clipboard: CF_UNICODETEXT, CF_TEXT and
// CF_LOCALE in movable shared global memory, opened on behalf of the
// foreground window, and WideCharToMultiByte into the system's ANSI code
// page (CP_ACP) with WC_COMPOSITECHECK. Built on Windows only.

#ifndef VARNOLT_CLIPBOARD_WIN_CLIPBOARD_H_
#define VARNOLT_CLIPBOARD_WIN_CLIPBOARD_H_

#include "clipboard/clipboard.h"

namespace clipboard {

class WindowsClipboard final : public Clipboard {
 public:
  bool Open() override;
  void Close() override;
  std::optional<std::u16string_view> LockUnicodeText() override;
  void UnlockUnicodeText() override;
  std::optional<std::string_view> LockText() override;
  void UnlockText() override;
  // Movable shared global memory, locked until it is handed over or freed.
  std::unique_ptr<Block> NewBlock(std::size_t size) override;
  void Empty() override;
  // REQUIRES: `block` came from NewBlock of a WindowsClipboard.
  void SetText(std::unique_ptr<Block> block) override;
  void SetLocale(std::unique_ptr<Block> block) override;
  std::size_t ConvertedSize(std::u16string_view units) override;
  std::size_t Convert(std::u16string_view units, std::span<char> out) override;
  OsError LastError() override;

 private:
  void* unicode_text_ = nullptr;  // the HGLOBAL blocks locked, if any
  void* text_ = nullptr;
};

}  // namespace clipboard

#endif  // VARNOLT_CLIPBOARD_WIN_CLIPBOARD_H_
