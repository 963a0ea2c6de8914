#include "text/cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "port/port.h"
#include "text/utf8.h"

namespace cp1251 {
namespace {

// Unicode of the bytes 0x80..0xFF; 0x98 is unassigned and stands for U+0098.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// Capitals outside А–Я with their small letters: Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Ё Є Ї І Ѕ.
constexpr std::array<std::pair<unsigned char, unsigned char>, 15> kOtherCapitals = {{
    {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
    {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
    {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
}};

constexpr std::array<unsigned char, 256> MakeLowerTable() {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
  for (int i = 'A'; i <= 'Z'; ++i) table[i] = static_cast<unsigned char>(i + 32);
  for (int i = 0xC0; i <= 0xDF; ++i) table[i] = static_cast<unsigned char>(i + 32);
  for (auto [capital, small] : kOtherCapitals) table[capital] = small;
  return table;
}

constexpr std::array<unsigned char, 256> kLower = MakeLowerTable();

// Reverse of the code page for the whole BMP. Zero marks "not in the code
// page"; U+0000 itself is handled before the lookup.
class EncodeTable {
 public:
  EncodeTable() : bytes_{} {
    for (int byte = 1; byte < 256; ++byte) {
      bytes_[ToUnicode(static_cast<unsigned char>(byte))] = static_cast<unsigned char>(byte);
    }
  }
  // Returns the byte for `code_point`, or 0 when the code page lacks it.
  unsigned char Find(char32_t code_point) const {
    return code_point < bytes_.size() ? bytes_[code_point] : 0;
  }

 private:
  std::array<unsigned char, 0x10000> bytes_;
};

const EncodeTable& Table() {
  static const EncodeTable table;
  return table;
}

// The generated tables below: runs of code points whose best fit is one
// byte (step 0) or consecutive bytes (step 1), ranges of combining marks, and
// the base letter + mark pairs that compose into a letter of the code page.
struct BestFitRun {
  char32_t first;
  std::uint16_t length;
  unsigned char byte;
  unsigned char step;
};
struct MarkRange {
  char32_t first;
  char32_t last;
};
struct ComposedPair {
  char32_t base;
  char32_t mark;
  unsigned char byte;
};

#include "text/cp1251_tables.inc"

// The best-fit character of a code point the code page lacks: the single
// letter that remains of its compatibility decomposition once combining
// marks are dropped (é -> e, ﬀ stays unmatched), or the default character.
char BestFit(char32_t c) {
  const auto* run = std::upper_bound(std::begin(kBestFitRuns), std::end(kBestFitRuns), c,
                                     [](char32_t code_point, const BestFitRun& r) {
                                       return code_point < r.first;
                                     });
  if (run == std::begin(kBestFitRuns)) return kDefaultChar;
  --run;
  const char32_t offset = c - run->first;
  if (offset >= run->length) return kDefaultChar;
  return static_cast<char>(run->byte + run->step * offset);
}

bool IsCombiningMark(char32_t c) {
  const auto* range = std::upper_bound(std::begin(kCombiningMarks), std::end(kCombiningMarks), c,
                                       [](char32_t code_point, const MarkRange& r) {
                                         return code_point < r.first;
                                       });
  return range != std::begin(kCombiningMarks) && c <= (range - 1)->last;
}

// The byte of `base` composed with `mark`, or 0 when they do not compose
// into a letter of the code page.
unsigned char Composed(char32_t base, char32_t mark) {
  for (const ComposedPair& pair : kCompositions) {
    if (pair.base == base && pair.mark == mark) return pair.byte;
  }
  return 0;
}

// Reads code points from UTF-16. A lone surrogate is returned as it stands
// (it then has no best fit).
class Utf16Reader {
 public:
  explicit Utf16Reader(std::u16string_view text) : text_(text) {}
  bool Done() const { return i_ == text_.size(); }
  char32_t Next() {
    const char16_t unit = text_[i_++];
    if (unit >= 0xD800 && unit <= 0xDBFF && i_ < text_.size() && text_[i_] >= 0xDC00 &&
        text_[i_] <= 0xDFFF) {
      const char16_t low = text_[i_++];
      return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
    }
    return unit;
  }

 private:
  std::u16string_view text_;
  std::size_t i_ = 0;
};

// Reads code points from UTF-8. Each maximal invalid subsequence is read as
// kInvalid, which has no best fit.
class Utf8Reader {
 public:
  static constexpr char32_t kInvalid = 0xFFFFFFFF;
  explicit Utf8Reader(std::string_view text) : text_(text) {}
  bool Done() const { return i_ == text_.size(); }
  char32_t Next() {
    const std::size_t length = utf8::SequenceLength(text_, i_);
    if (length == 0) {
      i_ += utf8::IllFormedLength(text_, i_);
      return kInvalid;
    }
    const char32_t c = utf8::DecodeSequence(text_, i_, length);
    i_ += length;
    return c;
  }

 private:
  std::string_view text_;
  std::size_t i_ = 0;
};

// Encodes what `reader` reads. A combining mark is dropped, as the system's
// best-fit conversion drops nonspacing marks, so that a stress mark does not
// split its word; with kCompose a mark right after a base letter first
// composes with it when the composed letter is in the code page.
template <typename Reader>
std::string Encode(Reader reader, std::size_t size_hint, Composition composition) {
  std::string out;
  port::ReserveInHugePages(out, size_hint);
  while (!reader.Done()) {
    const char32_t c = reader.Next();
    const unsigned char byte = Table().Find(c);
    if (byte != 0 || c == 0) {
      out.push_back(static_cast<char>(byte));
    } else if (!IsCombiningMark(c)) {
      out.push_back(BestFit(c));
    } else {
      continue;
    }
    if (composition == Composition::kCompose && !reader.Done()) {
      Reader ahead = reader;
      const char32_t next = ahead.Next();
      const unsigned char composed = Table().Find(next) == 0 ? Composed(c, next) : 0;
      if (composed != 0) {
        out.back() = static_cast<char>(composed);
        reader = ahead;
      }
    }
  }
  return out;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

char16_t ToUnicode(unsigned char byte) {
  return byte < 0x80 ? static_cast<char16_t>(byte) : kUpperHalf[byte - 0x80];
}

std::u16string ToUtf16(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    out[i] = ToUnicode(static_cast<unsigned char>(text[i]));
  }
  return out;
}

std::string ToUtf8(std::string_view text) {
  // The UTF-8 of each byte, precomputed: at most 3 bytes, the length last.
  static const auto kUtf8 = [] {
    std::array<std::array<char, 4>, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
      std::string sequence;
      AppendUtf8(ToUnicode(static_cast<unsigned char>(byte)), sequence);
      std::copy(sequence.begin(), sequence.end(), table[byte].begin());
      table[byte][3] = static_cast<char>(sequence.size());
    }
    return table;
  }();
  // Sized exactly: a buffer for the longest case would be zeroed and
  // touched whole, page fault by page fault.
  std::size_t size = 0;
  for (char c : text) size += static_cast<std::size_t>(kUtf8[static_cast<unsigned char>(c)][3]);
  // Each character is copied as three bytes, the rest overwritten by the
  // next, so two bytes of room follow the text while it is written.
  std::string out;
  port::ReserveInHugePages(out, size + 2);
  out.resize(size + 2);
  char* next = out.data();
  for (char c : text) {
    const auto& sequence = kUtf8[static_cast<unsigned char>(c)];
    std::memcpy(next, sequence.data(), 3);
    next += sequence[3];
  }
  out.resize(size);
  return out;
}

std::string FromUtf16(std::u16string_view text, Composition composition) {
  return Encode(Utf16Reader(text), text.size(), composition);
}

std::string FromUtf8(std::string_view utf8, Composition composition) {
  return Encode(Utf8Reader(utf8), utf8.size(), composition);
}

unsigned char ToLower(unsigned char byte) { return kLower[byte]; }

void ToLowerInPlace(std::string& text) {
  for (char& c : text) c = static_cast<char>(kLower[static_cast<unsigned char>(c)]);
}

}  // namespace cp1251
