#include "text/cp1251.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>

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

bool IsCombiningMark(UChar32 c) {
  const int8_t type = u_charType(c);
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
         type == U_ENCLOSING_MARK;
}

// The best-fit character of a code point the code page lacks: the single
// letter that remains of its compatibility decomposition once combining
// marks are dropped (é -> e, ﬀ stays unmatched), or the default character.
char BestFit(UChar32 c) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  if (U_FAILURE(status)) return kDefaultChar;
  icu::UnicodeString decomposed;
  if (!nfkd->getDecomposition(c, decomposed)) return kDefaultChar;
  UChar32 base = -1;
  for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
    const UChar32 part = decomposed.char32At(i);
    if (IsCombiningMark(part)) continue;
    if (base != -1) return kDefaultChar;
    base = part;
  }
  if (base <= 0) return kDefaultChar;
  const unsigned char byte = Table().Find(static_cast<char32_t>(base));
  return byte != 0 ? static_cast<char>(byte) : kDefaultChar;
}

char EncodeCodePoint(char32_t c) {
  if (c == 0) return '\0';
  const unsigned char byte = Table().Find(c);
  return byte != 0 ? static_cast<char>(byte) : BestFit(static_cast<UChar32>(c));
}

// Reads one code point at text[i], advancing i; a lone surrogate is returned
// as it stands (it then has no best fit).
char32_t NextCodePoint(std::u16string_view text, std::size_t& i) {
  const char16_t unit = text[i++];
  if (unit >= 0xD800 && unit <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 &&
      text[i] <= 0xDFFF) {
    const char16_t low = text[i++];
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
  }
  return unit;
}

// Composes a base letter at text[start] with the combining marks after it
// when the composed letter is in the code page. Returns the byte and the
// number of units consumed, or {0, 0} when no such composition exists.
std::pair<unsigned char, std::size_t> ComposeWithMarks(std::u16string_view text,
                                                       std::size_t start) {
  std::size_t end = start + 1;
  while (end < text.size() && IsCombiningMark(text[end])) ++end;
  if (end == start + 1) return {0, 0};
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return {0, 0};
  const icu::UnicodeString source(false, text.data() + start,
                                  static_cast<int32_t>(end - start));
  const icu::UnicodeString composed = nfc->normalize(source, status);
  if (U_FAILURE(status) || composed.length() != 1) return {0, 0};
  const unsigned char byte = Table().Find(composed.charAt(0));
  return byte != 0 ? std::pair{byte, end - start} : std::pair<unsigned char, std::size_t>{0, 0};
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

// Decodes UTF-8 to UTF-16; every maximal invalid subsequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = utf8::SequenceLength(text, i);
    if (length == 0) {
      out.push_back(0xFFFD);
      i += utf8::IllFormedLength(text, i);
      continue;
    }
    const char32_t c = utf8::DecodeSequence(text, i, length);
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += length;
  }
  return out;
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
  std::string out(text.size() * 3, '\0');
  char* next = out.data();
  for (char c : text) {
    const auto& sequence = kUtf8[static_cast<unsigned char>(c)];
    std::memcpy(next, sequence.data(), 3);
    next += sequence[3];
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
  return out;
}

std::string FromUtf16(std::u16string_view text, Composition composition) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (composition == Composition::kCompose) {
      const auto [byte, consumed] = ComposeWithMarks(text, i);
      if (consumed != 0) {
        out.push_back(static_cast<char>(byte));
        i += consumed;
        continue;
      }
    }
    out.push_back(EncodeCodePoint(NextCodePoint(text, i)));
  }
  return out;
}

std::string FromUtf8(std::string_view utf8, Composition composition) {
  if (composition == Composition::kCompose) return FromUtf16(Utf8ToUtf16(utf8), composition);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length = utf8::SequenceLength(utf8, i);
    if (length == 0) {
      out.push_back(kDefaultChar);
      i += utf8::IllFormedLength(utf8, i);
    } else {
      out.push_back(EncodeCodePoint(utf8::DecodeSequence(utf8, i, length)));
      i += length;
    }
  }
  return out;
}

unsigned char ToLower(unsigned char byte) { return kLower[byte]; }

void ToLowerInPlace(std::string& text) {
  for (char& c : text) c = static_cast<char>(kLower[static_cast<unsigned char>(c)]);
}

}  // namespace cp1251
