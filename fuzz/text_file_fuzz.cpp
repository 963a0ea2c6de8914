// Fuzzes the decoding of a loaded file's bytes, the first code that sees a
// file from outside. Whatever the bytes and the encoding asked for, the result
// must be a Text the rest of the program can take: no zero byte, every line
// break CR LF, the same result every time. Beyond that:
//   - taken as Windows-1251, the bytes come back as they stand up to the first
//     zero, with only the line breaks rewritten;
//   - the input read as a Windows-1251 text and written out as UTF-8 (with and
//     without a byte-order mark) or as UTF-16 (either byte order, with a mark)
//     reads back as that same text when the encoding is left to be guessed:
//     every character of the code page survives the trip through Unicode;
//   - the raw text that the tool splits straight from the bytes, its line
//     breaks deleted, has the words of the decoded text, its CR LF pairs
//     deleted; and, when it is plain text, with its line breaks separating
//     words, those of the HTML step's text; and it was weighed alike.
// Any failure prints what differs and aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "engine/shingle_matcher.h"
#include "html/plain_text.h"
#include "text/cp1251.h"
#include "text/text_file.h"

namespace {

using textfile::Encoding;

// What a decoded Windows-1251 file must be, written out plainly: the text up
// to its first zero byte, each CR LF pair, lone CR and lone LF written CR LF.
std::string ExpectedText(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      text += "\r\n";
    } else {
      text += bytes[i];
    }
  }
  return text;
}

// The position of the first fault in a decoded text, or npos when it is a
// sound Text: no zero byte, and CR and LF only as CR LF pairs.
std::size_t FirstFault(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool paired_cr = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    const bool paired_lf = text[i] == '\n' && i > 0 && text[i - 1] == '\r';
    if (text[i] == '\0' || (text[i] == '\r' && !paired_cr) || (text[i] == '\n' && !paired_lf)) {
      return i;
    }
  }
  return std::string_view::npos;
}

std::string Utf16Bytes(std::u16string_view units, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

void PrintHex(const char* label, std::string_view bytes) {
  std::fprintf(stderr, "%s (%zu bytes):", label, bytes.size());
  for (unsigned char c : bytes.substr(0, 256)) std::fprintf(stderr, " %02X", c);
  std::fprintf(stderr, "%s\n", bytes.size() > 256 ? " ..." : "");
}

[[noreturn]] void Fail(const char* what, std::string_view input, std::string_view got,
                       std::string_view expected = {}) {
  std::fprintf(stderr, "%s\n", what);
  PrintHex("input", input);
  PrintHex("got", got);
  if (!expected.empty()) PrintHex("expected", expected);
  std::abort();
}

// Decodes `bytes` as `encoding` and checks what every decoded text must be.
std::string CheckedDecode(std::string_view bytes, Encoding encoding) {
  std::string text = textfile::DecodeBytes(bytes, encoding);
  const std::size_t fault = FirstFault(text);
  if (fault != std::string_view::npos) {
    std::fprintf(stderr, "fault at byte %zu of the decoded text, encoding %d\n", fault,
                 static_cast<int>(encoding));
    Fail("decoded text holds a zero byte or a bare CR or LF", bytes, text);
  }
  if (textfile::DecodeBytes(bytes, encoding) != text) {
    Fail("decoding the same bytes twice gave different texts", bytes, text);
  }
  return text;
}

// Whether the two sources split into the same words: with a shingle longer
// than both lists, each list is one whole-list shingle, found only in an
// equal list.
bool SameWords(udShingles::WordSource a, udShingles::WordSource b) {
  const udShingles::WordFilters keep_words{false, false};
  return udShingles::CountFoundShingles(a, b, keep_words, std::numeric_limits<std::int32_t>::max(),
                                        false)
             .found == 1;
}

// Checks the raw text of `bytes` against the decoded text.
void CheckRawText(std::string_view bytes, Encoding encoding) {
  using udShingles::LineBreaks;
  const textfile::RawText raw(std::string(bytes), encoding);
  const textfile::Decoded decoded = textfile::Decode(bytes, encoding);
  if (!SameWords({raw.text(), LineBreaks::kDeleteAll}, {decoded.text, LineBreaks::kDeletePairs})) {
    Fail("the raw text split into other words than the decoded text", bytes, raw.text(),
         decoded.text);
  }
  if (html::IsPlainText(raw.text()) != html::IsPlainText(decoded.text)) {
    Fail("the raw and the decoded text differ in being plain", bytes, raw.text(), decoded.text);
  }
  if (html::IsPlainText(raw.text()) &&
      !SameWords({raw.text(), LineBreaks::kSeparate}, {html::PlainInnerText(decoded.text)})) {
    Fail("the plain raw text split into other words than its inner text", bytes, raw.text(),
         decoded.text);
  }
  if (raw.evidence().well_formed != decoded.evidence.well_formed ||
      raw.evidence().malformed != decoded.evidence.malformed) {
    Fail("the raw and the decoded text were weighed differently", bytes, raw.text());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckedDecode(input, Encoding::kAuto);
  CheckedDecode(input, Encoding::kUtf8);
  for (Encoding encoding : {Encoding::kAuto, Encoding::kUtf8, Encoding::kCp1251}) {
    CheckRawText(input, encoding);
  }
  const std::string expected = ExpectedText(input);
  const std::string as_cp1251 = CheckedDecode(input, Encoding::kCp1251);
  if (as_cp1251 != expected) {
    Fail("Windows-1251 bytes changed beyond their line breaks", input, as_cp1251, expected);
  }

  const std::u16string units = cp1251::ToUtf16(input);
  const std::string utf8 = cp1251::ToUtf8(input);
  const struct {
    const char* name;
    std::string bytes;
  } unicode_files[] = {
      {"UTF-8", utf8},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8},
      {"UTF-16LE", Utf16Bytes(units, false)},
      {"UTF-16BE", Utf16Bytes(units, true)},
  };
  for (const auto& file : unicode_files) {
    const std::string text = CheckedDecode(file.bytes, Encoding::kAuto);
    if (text != expected) {
      std::fprintf(stderr, "the text written as %s did not read back\n", file.name);
      Fail("round trip through Unicode lost or changed characters", input, text, expected);
    }
  }
  return 0;
}
