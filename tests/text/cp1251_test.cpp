#include "text/cp1251.h"

#include <gtest/gtest.h>

#include "support/cp1251_literals.h"

namespace {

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
      {u"е\u0308", "\xE5?"},           // marks stay separate unless composed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp1251::FromUtf16(c.input), c.expected);
  }
}

TEST(Cp1251Test, ComposesBaseLettersWithMarksWhenAsked) {
  using cp1251::Composition;
  EXPECT_EQ(cp1251::FromUtf16(u"е\u0308лка", Composition::kCompose), "ёлка"_cp);
  EXPECT_EQ(cp1251::FromUtf16(u"Е\u0308", Composition::kCompose), "Ё"_cp);
  // No composed letter in the code page: the base letter and a default character.
  EXPECT_EQ(cp1251::FromUtf16(u"q\u0308", Composition::kCompose), "q?");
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
