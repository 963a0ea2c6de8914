// The encoder's checked-in tables against ICU's character data, code point
// by code point and for every base letter + combining mark pair of the
// Cyrillic and Latin ranges.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "text/cp1251.h"
#include "text/gen/icu_reference.h"

namespace {

// Above the BMP the code point becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
// upper bits give 0xD83D and lower ten bits 0xDE00. A surrogate code point passes through as one
// lone unit, so those are compared as well.
std::u16string Utf16(char32_t c) {
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  return {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
          static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
}

std::string Hex(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

TEST(Cp1251IcuTest, EveryCodePointEncodesAsIcuSays) {
  int differences = 0;
  // Stops after 20 differences, since one wrong table could otherwise flood the log.
  for (char32_t c = 0; c <= 0x10FFFF && differences < 20; ++c) {
    const std::string actual = cp1251::FromUtf16(Utf16(c));
    const std::string expected = icu_reference::Encode(c);
    if (actual != expected) {
      ++differences;
      ADD_FAILURE() << Hex(c) << ": '" << actual << "', ICU '" << expected << "'";
    }
  }
}

TEST(Cp1251IcuTest, EveryBaseAndMarkPairComposesAsIcuSays) {
  std::vector<char32_t> bases, marks;
  // Both ends of each range are included. 0x2DE0 to 0x2DFF is in both lists, so its characters are
  // tried as bases and as marks.
  const std::pair<char32_t, char32_t> base_ranges[] = {
      {0x0020, 0x024F}, {0x0400, 0x052F}, {0x1C80, 0x1C8F}, {0x1E00, 0x1EFF},
      {0x2DE0, 0x2DFF}, {0xA640, 0xA69F}, {0xA720, 0xA7FF}, {0xAB30, 0xAB6F}};
  const std::pair<char32_t, char32_t> mark_ranges[] = {
      {0x0300, 0x036F}, {0x0483, 0x0489}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
      {0x20D0, 0x20FF}, {0x2DE0, 0x2DFF}, {0xA66F, 0xA67F}, {0xFE20, 0xFE2F}};
  for (auto [first, last] : base_ranges) {
    for (char32_t c = first; c <= last; ++c) bases.push_back(c);
  }
  for (auto [first, last] : mark_ranges) {
    for (char32_t c = first; c <= last; ++c) {
      // The ranges can hold code points that are not combining marks, so ICU's data decides which
      // ones count.
      if (icu_reference::IsCombiningMark(c)) marks.push_back(c);
    }
  }
  // With an empty mark list the loops below would compare nothing and the test would pass.
  ASSERT_GT(marks.size(), 300u);
  int differences = 0;
  for (char32_t base : bases) {
    for (char32_t mark : marks) {
      const std::string actual =
          cp1251::FromUtf16(Utf16(base) + Utf16(mark), cp1251::Composition::kCompose);
      const std::string expected = icu_reference::EncodeComposed(base, mark);
      // Each difference is counted but only the first 20 are printed; the final check reports the
      // total.
      if (actual != expected && ++differences <= 20) {
        ADD_FAILURE() << Hex(base) << " " << Hex(mark) << ": '" << actual << "', ICU '"
                      << expected << "'";
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
