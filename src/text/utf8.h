// UTF-8 well-formedness, shared by the decoders and by the detection of
// Unicode files: the one place that knows which byte sequences are valid.

#ifndef VARNOLT_TEXT_UTF8_H_
#define VARNOLT_TEXT_UTF8_H_

#include <cstddef>
#include <string_view>

namespace utf8 {

// The length of the sequence that a lead byte opens: 1 for ASCII, 2 to 4, or
// 0 for a byte that cannot begin a well-formed sequence.
inline std::size_t ExpectedLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// How many bytes from text[i] on agree with a well-formed sequence, at most
// its whole length. The second byte's range excludes overlong forms,
// surrogates and code points above U+10FFFF.
// REQUIRES: i < text.size().
inline std::size_t WellFormedPrefix(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t expected = ExpectedLength(lead);
  if (expected <= 1) return expected;
  unsigned char low = 0x80, high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  std::size_t length = 1;
  for (; length < expected && i + length < text.size(); ++length) {
    const auto byte = static_cast<unsigned char>(text[i + length]);
    if (byte < low || byte > high) break;
    low = 0x80, high = 0xBF;
  }
  return length;
}

// Returns the length of the well-formed UTF-8 sequence that starts at
// text[i] (1 for an ASCII byte, 2 to 4 otherwise), or 0 when the bytes there
// are not one: a stray continuation byte, an overlong form, a surrogate, a
// code point above U+10FFFF or a sequence cut short.
// REQUIRES: i < text.size().
inline std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const std::size_t expected = ExpectedLength(static_cast<unsigned char>(text[i]));
  return expected != 0 && WellFormedPrefix(text, i) == expected ? expected : 0;
}

// The length of the maximal ill-formed subsequence at text[i], which stands
// for one replacement character: the bytes that could still have begun a
// well-formed sequence, and at least one.
// REQUIRES: SequenceLength(text, i) == 0.
inline std::size_t IllFormedLength(std::string_view text, std::size_t i) {
  const std::size_t prefix = WellFormedPrefix(text, i);
  return prefix > 0 ? prefix : 1;
}

// Decodes the well-formed sequence of `length` bytes at text[i].
inline char32_t DecodeSequence(std::string_view text, std::size_t i, std::size_t length) {
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = static_cast<unsigned char>(text[i]) & kLeadMask[length];
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return c;
}

}  // namespace utf8

#endif  // VARNOLT_TEXT_UTF8_H_
