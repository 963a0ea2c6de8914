// A clipboard in memory for tests that behaves as the Windows clipboard does
// where the text normalization relies on it: blocks are handed out whole with
// any slack behind the terminating zero, single-byte text is synthesized from
// Unicode text when only that is offered, and the clipboard can be held by
// another program. Its conversion is Windows-1251 with composed forms
// preferred; allocation, the size query and the conversion can be made to
// fail.
//
// It counts what is open and locked and records every call that the real
// clipboard would refuse (misuses()), so tests can check that a caller leaves
// nothing open or locked and keeps to the protocol.

#ifndef VARNOLT_CLIPBOARD_FAKE_CLIPBOARD_H_
#define VARNOLT_CLIPBOARD_FAKE_CLIPBOARD_H_

#include <optional>
#include <string>
#include <vector>

#include "clipboard/clipboard.h"

namespace clipboard {

// What the fake clipboard holds, each block whole.
struct FakeContents {
  std::optional<std::u16string> unicode_text;  // text, zero units, slack
  std::optional<std::string> text;    // as set; when absent but unicode_text
                                      // is present, it is synthesized
  std::optional<std::string> locale;  // the locale block's bytes
  std::vector<std::string> others;    // names of other formats (pictures...)

  bool operator==(const FakeContents&) const = default;
};

class FakeClipboard final : public Clipboard {
 public:
  explicit FakeClipboard(FakeContents contents = {});

  const FakeContents& contents() const { return contents_; }
  bool is_open() const { return open_; }
  int locks() const { return unicode_locks_ + text_locks_; }
  const std::vector<std::string>& misuses() const { return misuses_; }

  // Makes Open() fail as when another program holds the clipboard.
  void HoldByOtherProgram() { held_by_other_program_ = true; }
  // Lets `successes` more blocks be allocated, then fails as Windows does
  // when memory runs out.
  void FailNewBlockAfter(int successes) { allocations_left_ = successes; }
  // Makes the size query, or the conversion, answer 0 with `error`.
  void FailSizeQuery(OsError error);
  void FailConversion(OsError error);

  bool Open() override;
  void Close() override;
  std::optional<std::u16string_view> LockUnicodeText() override;
  void UnlockUnicodeText() override;
  std::optional<std::string_view> LockText() override;
  void UnlockText() override;
  std::unique_ptr<Block> NewBlock(std::size_t size) override;
  void Empty() override;
  void SetText(std::unique_ptr<Block> block) override;
  void SetLocale(std::unique_ptr<Block> block) override;
  std::size_t ConvertedSize(std::u16string_view units) override;
  std::size_t Convert(std::u16string_view units, std::span<char> out) override;
  OsError LastError() override { return last_error_; }

 private:
  // Records a misuse when the clipboard is not open; returns whether it is.
  bool RequireOpen(const char* call);
  // Answers a failed call as the system does: 0, with `error` as the last.
  std::size_t Fail(const OsError& error);

  FakeContents contents_;
  std::string synthesized_text_;
  bool held_by_other_program_ = false;
  bool open_ = false;
  bool emptied_ = false;
  int unicode_locks_ = 0;
  int text_locks_ = 0;
  std::optional<int> allocations_left_;
  std::optional<OsError> size_query_failure_;
  std::optional<OsError> conversion_failure_;
  OsError last_error_;
  std::vector<std::string> misuses_;
};

}  // namespace clipboard

#endif  // VARNOLT_CLIPBOARD_FAKE_CLIPBOARD_H_
