/*
 * Keeps the clipboard as plain member data and answers the calls of the Clipboard interface from
 * it. Calls made in the wrong state are noted in misuses_ rather than thrown, so a test can run to
 * its end and then inspect them. Open, Empty, the two setters and Close form one session, tracked
 * by open_ and emptied_. Failures set up beforehand come out through NewBlock, ConvertedSize and
 * Convert.
 */
#include "clipboard/fake_clipboard.h"

#include <algorithm>
#include <utility>

#include "text/cp1251.h"

namespace clipboard {
namespace {

// Windows' answers when memory runs out and when an output buffer is too
// small.
constexpr std::uint32_t kNotEnoughMemory = 8;
constexpr std::uint32_t kInsufficientBuffer = 122;

std::string Encode(std::u16string_view units) {
  return cp1251::FromUtf16(units, cp1251::Composition::kCompose);
}

std::string BytesOf(Block& block) {
  return std::string(block.bytes().begin(), block.bytes().end());
}

}  // namespace

FakeClipboard::FakeClipboard(FakeContents contents)
    : contents_(std::move(contents)) {}

void FakeClipboard::FailSizeQuery(OsError error) {
  size_query_failure_ = std::move(error);
}

void FakeClipboard::FailConversion(OsError error) {
  conversion_failure_ = std::move(error);
}

bool FakeClipboard::RequireOpen(const char* call) {
  if (!open_) misuses_.push_back(std::string(call) + " while closed");
  return open_;
}

// A second Open is recorded but otherwise handled like the first; a refused one leaves open_ as it
// was.
bool FakeClipboard::Open() {
  if (open_) misuses_.push_back("Open while open");
  if (held_by_other_program_) return false;
  open_ = true;
  return true;
}

void FakeClipboard::Close() {
  RequireOpen("Close");
  open_ = false;
  // Each session must empty the clipboard itself before it sets anything.
  emptied_ = false;
}

std::optional<std::u16string_view> FakeClipboard::LockUnicodeText() {
  if (!RequireOpen("LockUnicodeText") || !contents_.unicode_text) {
    return std::nullopt;
  }
  ++unicode_locks_;
  return *contents_.unicode_text;
}

void FakeClipboard::UnlockUnicodeText() {
  if (unicode_locks_ == 0) {
    misuses_.push_back("UnlockUnicodeText unlocked");
  } else {
    --unicode_locks_;
  }
}

std::optional<std::string_view> FakeClipboard::LockText() {
  if (!RequireOpen("LockText")) return std::nullopt;
  if (contents_.text) {
    ++text_locks_;
    return *contents_.text;
  }
  if (!contents_.unicode_text) return std::nullopt;
  const std::u16string_view unicode = *contents_.unicode_text;
  // Without a zero unit, find gives npos and substr keeps everything. The units "ab", zero, "xy"
  // give "ab" and one zero byte, without the slack.
  synthesized_text_ = Encode(unicode.substr(0, unicode.find(u'\0')));
  synthesized_text_.push_back('\0');
  ++text_locks_;
  // The view points into synthesized_text_, so the next synthesizing LockText invalidates it.
  return synthesized_text_;
}

void FakeClipboard::UnlockText() {
  if (text_locks_ == 0) {
    misuses_.push_back("UnlockText unlocked");
  } else {
    --text_locks_;
  }
}

std::unique_ptr<Block> FakeClipboard::NewBlock(std::size_t size) {
  // The count is tested before it is lowered: starting from 1, the first call sees 1 and succeeds,
  // the second sees 0 and throws.
  if (allocations_left_ && (*allocations_left_)-- == 0) {
    throw SystemError(OsError{kNotEnoughMemory,
                              "Not enough memory resources are available to "
                              "process this command."});
  }
  return std::make_unique<HeapBlock>(size);
}

void FakeClipboard::Empty() {
  if (!RequireOpen("Empty")) return;
  // Emptying frees the clipboard's blocks, locked or not.
  if (locks() != 0) misuses_.push_back("Empty with a block locked");
  contents_ = FakeContents();
  emptied_ = true;
}

void FakeClipboard::SetText(std::unique_ptr<Block> block) {
  if (!RequireOpen("SetText")) return;
  // The misuse is only recorded; the block's bytes are stored all the same.
  if (!emptied_) misuses_.push_back("SetText before Empty");
  contents_.text = BytesOf(*block);
}

void FakeClipboard::SetLocale(std::unique_ptr<Block> block) {
  if (!RequireOpen("SetLocale")) return;
  if (!emptied_) misuses_.push_back("SetLocale before Empty");
  contents_.locale = BytesOf(*block);
}

// last_error_ keeps this value until another failure replaces it, since successful calls do not
// clear it.
std::size_t FakeClipboard::Fail(const OsError& error) {
  last_error_ = error;
  return 0;
}

std::size_t FakeClipboard::ConvertedSize(std::u16string_view units) {
  if (size_query_failure_) return Fail(*size_query_failure_);
  return Encode(units).size();
}

std::size_t FakeClipboard::Convert(std::u16string_view units,
                                   std::span<char> out) {
  if (conversion_failure_) return Fail(*conversion_failure_);
  const std::string bytes = Encode(units);
  // Checked before copying, so a short buffer is left untouched.
  if (bytes.size() > out.size()) {
    return Fail(OsError{kInsufficientBuffer,
                        "The data area passed to a system call is too small."});
  }
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return bytes.size();
}

}  // namespace clipboard
