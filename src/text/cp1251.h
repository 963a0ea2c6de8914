// Windows-1251, the single-byte Cyrillic code page that every Text of the
// program is written in: conversions to and from Unicode, best-fit encoding of
// characters the code page lacks, and the code page's own lowercasing.
//
// All 256 bytes decode and encode back without loss; the one unassigned byte,
// 0x98, stands for U+0098 both ways. Encoding a character outside the code page
// gives its best-fit character where one exists (a Latin letter with a
// diacritic becomes its base letter) and otherwise the default character '?'.
// A combining mark (a stress mark, say) is dropped unless it composes with
// the letter before it into a letter of the code page, so it never splits a
// word. The best fits come from tables generated from ICU (src/text/gen).
//
// Every function here is pure and thread-safe.

#ifndef VARNOLT_TEXT_CP1251_H_
#define VARNOLT_TEXT_CP1251_H_

#include <string>
#include <string_view>

namespace cp1251 {

// The code page's default character, written for characters it cannot hold.
inline constexpr char kDefaultChar = '?';

// Returns the Unicode character (a BMP code point) of one Windows-1251 byte.
char16_t ToUnicode(unsigned char byte);

// Decodes a Windows-1251 string to UTF-16 (one unit per byte) or to UTF-8.
std::u16string ToUtf16(std::string_view text);
std::string ToUtf8(std::string_view text);

// How characters that follow a base letter are treated when encoding.
enum class Composition {
  kNone,     // every code point is encoded on its own, marks dropped
  kCompose,  // a base letter followed by a combining mark is composed first
             // (е + U+0308 becomes ё), as WC_COMPOSITECHECK asks on Windows
};

// Encodes UTF-16 to Windows-1251 with best fit, then '?'. A lone surrogate,
// like any code point without a best fit, becomes '?'; a surrogate pair is
// one code point and gives one character.
std::string FromUtf16(std::u16string_view text,
                      Composition composition = Composition::kNone);

// Encodes UTF-8 to Windows-1251 like FromUtf16. Bytes that are not valid
// UTF-8 become '?', one per maximal invalid subsequence.
std::string FromUtf8(std::string_view utf8,
                     Composition composition = Composition::kNone);

// The code page's lowercasing: А–Я to а–я, Ё to ё, A–Z to a–z, and the other
// capitals of the code page (Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Є Ї І Ѕ) to their small
// letters. Every other byte is returned unchanged.
unsigned char ToLower(unsigned char byte);
void ToLowerInPlace(std::string& text);

}  // namespace cp1251

#endif  // VARNOLT_TEXT_CP1251_H_
