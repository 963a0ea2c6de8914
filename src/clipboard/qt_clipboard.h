// The clipboard of a Qt program (QClipboard in its Clipboard mode) seen as a
// Clipboard. Qt's clipboard holds MIME data, not Windows formats, so:
//
// - Open() always succeeds: the program's own clipboard cannot be held by
//   another program, and Qt has no foreground window to name as its owner.
// - The Unicode text block is the clipboard's text and one terminating zero
//   unit; there is never slack behind it.
// - The single-byte text block is that text encoded to Windows-1251 (best
//   fit, then '?', composed forms preferred) and one terminating zero.
// - What is set after Empty() replaces the clipboard's whole content when the
//   clipboard is closed: the single-byte text up to its first zero decoded
//   back to Unicode as text/plain, the same bytes under kTextMimeType, and
//   the locale block's four bytes under kLocaleMimeType.
//
// The conversion is the Windows-1251 encoding above and never fails.

#ifndef VARNOLT_CLIPBOARD_QT_CLIPBOARD_H_
#define VARNOLT_CLIPBOARD_QT_CLIPBOARD_H_

#include <memory>
#include <string>

#include "clipboard/clipboard.h"

class QClipboard;
class QMimeData;

namespace clipboard {

inline constexpr char kTextMimeType[] = "text/plain;charset=windows-1251";
inline constexpr char kLocaleMimeType[] = "application/x-varnolt-locale";

class QtClipboard final : public Clipboard {
 public:
  // REQUIRES: a QGuiApplication exists and outlives this object.
  QtClipboard();
  ~QtClipboard() override;

  bool Open() override { return true; }
  void Close() override;
  std::optional<std::u16string_view> LockUnicodeText() override;
  void UnlockUnicodeText() override {}
  std::optional<std::string_view> LockText() override;
  void UnlockText() override {}
  std::unique_ptr<Block> NewBlock(std::size_t size) override;
  void Empty() override;
  void SetText(std::unique_ptr<Block> block) override;
  void SetLocale(std::unique_ptr<Block> block) override;
  std::size_t ConvertedSize(std::u16string_view units) override;
  std::size_t Convert(std::u16string_view units, std::span<char> out) override;
  OsError LastError() override { return OsError(); }

 private:
  // The clipboard's text, or nullopt when it offers none.
  std::optional<std::u16string> Text() const;
  QMimeData& Replacement();

  QClipboard* clipboard_;
  std::u16string unicode_text_;  // the blocks handed out by the Lock calls
  std::string text_;
  std::unique_ptr<QMimeData> replacement_;  // what Close() publishes
};

}  // namespace clipboard

#endif  // VARNOLT_CLIPBOARD_QT_CLIPBOARD_H_
