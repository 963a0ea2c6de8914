#include "text/cp1251.h"

#include <gtest/gtest.h>

#include "support/cp1251_literals.h"

namespace {

// UTF-16 to UTF-8, for feeding the same text to both encoders.
std::string Utf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      out += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
              static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
  }
  return out;
}

TEST(Cp1251Test, EveryByteRoundTripsThroughUtf16AndUtf8) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  EXPECT_EQ(cp1251::FromUtf16(cp1251::ToUtf16(all)), all);
  EXPECT_EQ(cp1251::FromUtf8(cp1251::ToUtf8(all)), all);
}

TEST(Cp1251Test, DecodesTheCodePage) {
  EXPECT_EQ(cp1251::ToUnicode(0x98), u'\u0098');  // unassigned: stands for itself
  EXPECT_EQ(cp1251::ToUnicode(0xA8), u'Ё');
  EXPECT_EQ(cp1251::ToUnicode(0xB9), u'№');
  EXPECT_EQ(cp1251::ToUnicode(0xE0), u'а');
  EXPECT_EQ(cp1251::ToUnicode(0x88), u'€');
  EXPECT_EQ(cp1251::ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
}

TEST(Cp1251Test, EncodesWithBestFitThenDefaultCharacter) {
  struct Case {
    std::u16string_view input;
    std::string_view expected;
  };
  const Case cases[] = {
      {u"«Ёлка» — №5 “x” ‘y’ – …", "\xAB\xA8\xEB\xEA\xE0\xBB \x97 \xB9" "5 \x93x\x94 \x91y\x92 \x96 \x85"},
      {u"café naïve Ångström", "cafe naive Angstrom"},
      {u"ＡＢＣ", "ABC"},             // full-width forms
      {u"中文", "??"},                 // no best fit
      {u"a\U0001F600b", "a?b"},        // a surrogate pair is one character
      {u"a\xD800" u"b", "a?b"},        // a lone surrogate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp1251::FromUtf16(c.input), c.expected);
  }
}

// A combining mark never splits a word: it composes with its base letter
// into a letter of the code page when asked to, and is dropped otherwise.
TEST(Cp1251Test, CombiningMarksComposeOrDrop) {
  using cp1251::Composition;
  struct Case {
    std::u16string_view input;
    std::string_view composed;  // with Composition::kCompose
    std::string_view separate;  // with Composition::kNone
  };
  const Case cases[] = {
      {u"приве\u0301т", "привет", "привет"},                   // stress marks on vowels
      {u"мо\u0301локо\u0301 Я\u0301", "молоко Я", "молоко Я"},
      {u"е\u0308лка", "ёлка", "елка"},                          // composes to ё
      {u"Е\u0308Ж", "ЁЖ", "ЕЖ"},
      {u"и\u0306од", "йод", "иод"},                              // composes to й
      {u"е\u0308\u0301", "ё", "е"},                             // a second mark drops
      {u"е\u0301\u0308", "е", "е"},                             // the first one blocks
      {u"\u0301начало", "начало", "начало"},                     // a lone mark at the start
      {u"a \u0301\u20DD b", "a  b", "a  b"},                    // marks after a space
      {u"cafe\u0301 q\u0308 n\u0303o", "cafe q no", "cafe q no"},  // Latin with marks
      {u"x\U0001D167y", "xy", "xy"},                             // a mark beyond the BMP
  };
  for (const Case& c : cases) {
    const std::string utf8 = Utf8(c.input);
    EXPECT_EQ(cp1251::FromUtf16(c.input, Composition::kCompose), cp1251::FromUtf8(c.composed)) << utf8;
    EXPECT_EQ(cp1251::FromUtf8(utf8, Composition::kCompose), cp1251::FromUtf8(c.composed)) << utf8;
    EXPECT_EQ(cp1251::FromUtf16(c.input, Composition::kNone), cp1251::FromUtf8(c.separate)) << utf8;
    EXPECT_EQ(cp1251::FromUtf8(utf8, Composition::kNone), cp1251::FromUtf8(c.separate)) << utf8;
  }
}

TEST(Cp1251Test, InvalidUtf8BecomesDefaultCharacters) {
  EXPECT_EQ(cp1251::FromUtf8("a\xFF" "b"), "a?b");
  EXPECT_EQ(cp1251::FromUtf8("a\xE2\x82"), "a?");           // truncated sequence
  EXPECT_EQ(cp1251::FromUtf8("\xED\xA0\x80"), "???");       // an encoded surrogate
  EXPECT_EQ(cp1251::FromUtf8("\xC0\xAF"), "??");            // overlong
}

TEST(Cp1251Test, LowercasesTheCodePagesCapitalsOnly) {
  EXPECT_EQ([] {
    std::string text = "ABZ АБЯ Ё ЂЃЉЊЌЋЏЎЈҐЄЇІЅ abz ё µ №"_cp;
    cp1251::ToLowerInPlace(text);
    return text;
  }(), "abz абя ё ђѓљњќћџўјґєїіѕ abz ё µ №"_cp);
  int changed = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (cp1251::ToLower(static_cast<unsigned char>(byte)) != byte) ++changed;
  }
  EXPECT_EQ(changed, 26 + 32 + 15);
}

}  // namespace
