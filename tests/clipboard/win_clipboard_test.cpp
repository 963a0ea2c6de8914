// The Win32 backend on the system's real clipboard: its blocks, formats and
// conversion, and the normalization through it. REQUIRES: the ANSI code page
// is Windows-1251 (a Russian locale).

#include "clipboard/win_clipboard.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "clipboard/clipboard_normalization.h"

namespace clipboard {
namespace {

// Direct access to the clipboard, bypassing the backend under test.
void Put(UINT format, const void* data, std::size_t size) {
  // A fatal assertion needs a function that returns void, and leaves Put alone, not the calling
  // test.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // SetClipboardData requires memory allocated as movable.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  // Once this succeeds the system owns the block, so it is not freed here.
  EXPECT_NE(SetClipboardData(format, block), nullptr);
  CloseClipboard();
}

void PutUnicode(std::u16string_view text) {
  // A view need not end in a zero. The copy supplies one, and the size passed below counts it.
  const std::u16string terminated(text);
  Put(CF_UNICODETEXT, terminated.c_str(), (terminated.size() + 1) * sizeof(char16_t));
}

// The bytes of `format` up to its first zero, or nullopt when it is absent.
std::optional<std::string> Get(UINT format) {
  // A clipboard that cannot be opened gives the same answer as an absent format.
  if (!OpenClipboard(nullptr)) return std::nullopt;
  std::optional<std::string> bytes;
  if (HANDLE block = GetClipboardData(format)) {
    const char* data = static_cast<const char*>(GlobalLock(block));
    // Copies GlobalSize bytes, which can be more than were asked for at allocation, so callers cut
    // at the zero with UpToZero. The copy must be made before the clipboard is closed, since the
    // handle belongs to the clipboard.
    bytes.emplace(data, GlobalSize(block));
    GlobalUnlock(block);
  }
  CloseClipboard();
  return bytes;
}

std::string UpToZero(const std::optional<std::string>& bytes) {
  // Without a zero, find gives npos and substr keeps the whole block.
  return bytes ? bytes->substr(0, bytes->find('\0')) : "(none)";
}

std::uint32_t Locale() {
  const std::optional<std::string> bytes = Get(CF_LOCALE);
  std::uint32_t locale = 0;
  // A missing or short block leaves 0, which differs from the Russian locale and so fails the
  // comparison in the tests.
  if (bytes && bytes->size() >= 4) std::memcpy(&locale, bytes->data(), 4);
  return locale;
}

TEST(WinClipboardTest, TheSystemUsesTheCyrillicCodePage) {
  ASSERT_EQ(GetACP(), 1251u) << "run the tests with a Russian locale";
}

TEST(WinClipboardTest, SetsReadsBackAndEmpties) {
  WindowsClipboard clipboard;
  ASSERT_TRUE(clipboard.Open());
  clipboard.Empty();
  // Six letters plus the literal's own terminator make 7 bytes.
  const std::string text("\xCF\xF0\xE8\xE2\xE5\xF2", 7);  // "Привет" and its zero
  auto block = clipboard.NewBlock(text.size());
  std::memcpy(block->bytes().data(), text.data(), text.size());
  clipboard.SetText(std::move(block));
  auto locale = clipboard.NewBlock(4);
  std::memcpy(locale->bytes().data(), &kRussianLocale, 4);
  // The system uses the locale block to choose the code page when it makes Unicode text from
  // CF_TEXT, so the Unicode check below depends on it.
  clipboard.SetLocale(std::move(locale));
  clipboard.Close();

  ASSERT_TRUE(clipboard.Open());
  const std::optional<std::string_view> read = clipboard.LockText();
  ASSERT_TRUE(read.has_value());
  // The locked block may be larger than the 7 bytes requested, so just those are compared.
  EXPECT_EQ(read->substr(0, 7), text);
  clipboard.UnlockText();
  // Other readers get the Unicode form the system makes of it.
  const std::optional<std::u16string_view> unicode = clipboard.LockUnicodeText();
  ASSERT_TRUE(unicode.has_value());
  EXPECT_EQ(unicode->substr(0, unicode->find(u'\0')), u"Привет");
  clipboard.UnlockUnicodeText();
  clipboard.Empty();
  clipboard.Close();

  EXPECT_EQ(Get(CF_TEXT), std::nullopt);
  EXPECT_EQ(Get(CF_UNICODETEXT), std::nullopt);
}

TEST(WinClipboardTest, ConvertsToTheAnsiCodePageWithComposition) {
  WindowsClipboard clipboard;
  const std::u16string_view units = u"Ёлка е\u0308 中";
  const std::size_t size = clipboard.ConvertedSize(units);
  // Zero would mean that the conversion was refused, leaving nothing to allocate.
  ASSERT_NE(size, 0u);
  std::string out(size, '\0');
  ASSERT_EQ(clipboard.Convert(units, out), size);
  // Nine units become eight bytes: е and U+0308 merge into 0xB8, and 中, which the code page lacks,
  // becomes a question mark. The view has no terminator, so the output has none either.
  EXPECT_EQ(out, "\xA8\xEB\xEA\xE0 \xB8 ?");
}

TEST(WinClipboardTest, NormalizesUnicodeTextToSingleByteTextWithTheRussianLocale) {
  PutUnicode(u"Привет, ёлка 中");
  WindowsClipboard clipboard;
  NormalizeClipboardText(clipboard);
  EXPECT_EQ(UpToZero(Get(CF_TEXT)), "\xCF\xF0\xE8\xE2\xE5\xF2, \xB8\xEB\xEA\xE0 ?");
  EXPECT_EQ(Locale(), kRussianLocale);
}

TEST(WinClipboardTest, CarriesNarrowTextOverByteForByte) {
  // Every unit below 256: the single-byte text the system offers is kept.
  PutUnicode(u"caf\u00E9 \u00A0x");
  WindowsClipboard clipboard;
  // The expected bytes are read from the system before the call, since the system decides how é
  // and the no-break space look in single-byte form.
  const std::string before = UpToZero(Get(CF_TEXT));
  NormalizeClipboardText(clipboard);
  EXPECT_EQ(UpToZero(Get(CF_TEXT)), before);
  EXPECT_EQ(Locale(), kRussianLocale);

  const char only_text[] = "\xCF\xF0\xE8\xE2\xE5\xF2";
  // Put empties the clipboard first, so CF_TEXT is the one format set for this second round.
  // sizeof counts the terminator.
  Put(CF_TEXT, only_text, sizeof only_text);
  NormalizeClipboardText(clipboard);
  EXPECT_EQ(UpToZero(Get(CF_TEXT)), only_text);
  EXPECT_EQ(Locale(), kRussianLocale);
}

TEST(WinClipboardTest, LeavesAClipboardWithoutTextAlone) {
  const char bitmap_bits[] = "not text";
  // The clipboard stores the bytes without checking that they form a bitmap, so a readable string
  // serves.
  Put(CF_DIB, bitmap_bits, sizeof bitmap_bits);
  WindowsClipboard clipboard;
  NormalizeClipboardText(clipboard);
  EXPECT_EQ(Get(CF_TEXT), std::nullopt);
  // A locale block here would mean that the normalization wrote to a clipboard it should leave
  // alone.
  EXPECT_EQ(Get(CF_LOCALE), std::nullopt);
  EXPECT_EQ(UpToZero(Get(CF_DIB)), "not text");
}

}  // namespace
}  // namespace clipboard
