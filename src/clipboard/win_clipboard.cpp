#include "clipboard/win_clipboard.h"

#include <windows.h>

#include <climits>
#include <cstdint>
#include <utility>

namespace clipboard {
namespace {

OsError LastOsError() {
  const DWORD code = GetLastError();
  OsError error{static_cast<std::uint32_t>(code), {}};
  if (code == 0) return error;
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  if (length != 0) {
    error.text.assign(text, length);
    LocalFree(text);
  }
  // The system's texts end with a line break that the message must not have.
  while (!error.text.empty() &&
         (error.text.back() == '\r' || error.text.back() == '\n' ||
          error.text.back() == ' ')) {
    error.text.pop_back();
  }
  return error;
}

// Movable shared global memory, locked from its allocation until it is
// handed to the clipboard or freed.
class GlobalBlock final : public Block {
 public:
  explicit GlobalBlock(std::size_t size)
      : handle_(GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size)), size_(size) {
    if (handle_ == nullptr) throw SystemError(LastOsError());
    data_ = static_cast<char*>(GlobalLock(handle_));
    // A block of no bytes is discarded memory and cannot be locked.
    if (data_ == nullptr && size != 0) {
      const OsError error = LastOsError();
      GlobalFree(handle_);
      throw SystemError(error);
    }
  }
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  ~GlobalBlock() override {
    if (handle_ != nullptr) GlobalFree(Release());
  }

  std::span<char> bytes() override { return {data_, size_}; }

  // Unlocks the block and gives it up to the caller.
  HGLOBAL Release() {
    if (data_ != nullptr) GlobalUnlock(handle_);
    data_ = nullptr;
    return std::exchange(handle_, nullptr);
  }

 private:
  HGLOBAL handle_;
  std::size_t size_;
  char* data_ = nullptr;
};

// Locks the block of `format` and stores its handle in `locked`; an empty
// span for a block of no bytes, which cannot be locked and needs no unlock.
template <typename Unit>
std::optional<std::basic_string_view<Unit>> LockData(UINT format,
                                                     void*& locked) {
  HANDLE handle = GetClipboardData(format);
  if (handle == nullptr) return std::nullopt;
  const SIZE_T size = GlobalSize(handle);
  if (size == 0) return std::basic_string_view<Unit>();
  const void* data = GlobalLock(handle);
  if (data == nullptr) throw SystemError(LastOsError());
  locked = handle;
  return std::basic_string_view<Unit>(static_cast<const Unit*>(data),
                                      size / sizeof(Unit));
}

void Unlock(void*& locked) {
  if (locked != nullptr) GlobalUnlock(std::exchange(locked, nullptr));
}

void SetData(UINT format, std::unique_ptr<Block> block) {
  HGLOBAL handle = static_cast<GlobalBlock&>(*block).Release();
  // Only a block the clipboard took belongs to it.
  if (SetClipboardData(format, handle) == nullptr) GlobalFree(handle);
}

int ConvertTo(std::u16string_view units, char* out, std::size_t out_size) {
  if (units.size() > INT_MAX) {
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return 0;
  }
  return WideCharToMultiByte(
      CP_ACP, WC_COMPOSITECHECK, reinterpret_cast<LPCWCH>(units.data()),
      static_cast<int>(units.size()), out,
      static_cast<int>(out_size < INT_MAX ? out_size : INT_MAX), nullptr,
      nullptr);
}

}  // namespace

bool WindowsClipboard::Open() {
  return OpenClipboard(GetForegroundWindow()) != FALSE;
}

void WindowsClipboard::Close() { CloseClipboard(); }

std::optional<std::u16string_view> WindowsClipboard::LockUnicodeText() {
  return LockData<char16_t>(CF_UNICODETEXT, unicode_text_);
}

void WindowsClipboard::UnlockUnicodeText() { Unlock(unicode_text_); }

std::optional<std::string_view> WindowsClipboard::LockText() {
  return LockData<char>(CF_TEXT, text_);
}

void WindowsClipboard::UnlockText() { Unlock(text_); }

std::unique_ptr<Block> WindowsClipboard::NewBlock(std::size_t size) {
  return std::make_unique<GlobalBlock>(size);
}

void WindowsClipboard::Empty() { EmptyClipboard(); }

void WindowsClipboard::SetText(std::unique_ptr<Block> block) {
  SetData(CF_TEXT, std::move(block));
}

void WindowsClipboard::SetLocale(std::unique_ptr<Block> block) {
  SetData(CF_LOCALE, std::move(block));
}

std::size_t WindowsClipboard::ConvertedSize(std::u16string_view units) {
  const int size = ConvertTo(units, nullptr, 0);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

std::size_t WindowsClipboard::Convert(std::u16string_view units,
                                      std::span<char> out) {
  const int size = ConvertTo(units, out.data(), out.size());
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

OsError WindowsClipboard::LastError() { return LastOsError(); }

}  // namespace clipboard
