/*
 * Tests the comparison engine from single characters up to the final percent. A text is lowercased
 * and split into words, the words are filtered and shortened, and runs of them become shingles;
 * the percent is the share of left shingles that also occur on the right. The early tests take
 * these steps one at a time, the later ones run the whole comparison and check it against the same
 * steps done literally. Expected words are written in UTF-8 and converted to Windows-1251, the
 * form the engine works on.
 */
#include "engine/udShingles.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "support/cp1251_literals.h"
#include "text/cp1251.h"

namespace {

using namespace udShingles;

WordList ListOf(std::initializer_list<const char*> utf8_words) {
  WordList list;
  for (const char* word : utf8_words) list.Add(cp1251::FromUtf8(word));
  return list;
}

Text Lowered(Text text) {
  cp1251::ToLowerInPlace(text);
  return text;
}

// SplitWords gets lowercased text here, so expected words are in small letters; the by-value
// parameter of Lowered leaves the caller's text unchanged.
WordList Split(const Text& text) {
  WordList words;
  SplitWords(Lowered(text), words);
  return words;
}

TEST(WordCharsTest, HoldsSeventyCharactersAndTheCodePagesCapitalsByLowercasing) {
  EXPECT_EQ(WordChars.size(), 70u);
  int word_chars = 0;
  for (int byte = 0; byte < 256; ++byte) word_chars += IsWordChar(static_cast<char>(byte));
  // The 70 listed characters plus 59 capitals, 26 Latin and 33 Russian, which count because
  // lowercasing turns them into listed ones.
  EXPECT_EQ(word_chars, 129);
  EXPECT_TRUE(IsWordChar("Ё"_cp[0]));
  EXPECT_FALSE(IsWordChar("і"_cp[0]));
  EXPECT_FALSE(IsWordChar('\xA0'));  // no-break space
}

TEST(SplitWordsTest, FindsWordsAsTheRulesSay) {
  struct Case {
    const char* text;
    WordList words;
  };
  const Case cases[] = {
      {"", {}},
      {"!!! ... ", {}},
      {"Привет, мир!", ListOf({"привет", "мир"})},
      {"привет мир", ListOf({"привет", "мир"})},
      {"e-mail don't A+B 2010г. snake_case Ёлка",
       ListOf({"e", "mail", "don", "t", "a", "b", "2010г", "snake_case", "ёлка"})},
      {"Київ", ListOf({"ки", "в"})},
      {"конец\r\nначало", ListOf({"конецначало"})},
      {"конец\r\n\r\nначало", ListOf({"конецначало"})},
      {"конец.\r\nначало", ListOf({"конец", "начало"})},
      {"Конец абзаца\r\n\r\nНовый абзац", ListOf({"конец", "абзацановый", "абзац"})},
      {"конец\rначало\nтретье", ListOf({"конец", "начало", "третье"})},
      // The middle pair goes; the CR LF it leaves behind separates.
      {"a\r\r\n\nb", ListOf({"a", "b"})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Split(cp1251::FromUtf8(c.text)), c.words) << c.text;
  }
}

TEST(WordFiltersTest, RemovesStopWordsBeforeTruncation) {
  WordList words = ListOf({"в", "лесу", "и", "в", "поле", "у"});
  RemoveStopWords(words);
  EXPECT_EQ(words, ListOf({"лесу", "поле"}));

  words = ListOf({"и", "в", "под"});
  RemoveStopWords(words);
  EXPECT_EQ(words.Count(), 0u);

  words = ListOf({"c", "лесу", "с", "полем"});  // Latin c first, Cyrillic с third
  RemoveStopWords(words);
  EXPECT_EQ(words, ListOf({"c", "лесу", "полем"}));

  // The order shows in this word: подход is no stop word but shortens to под, which is one.
  // Filtering after the shortening would leave an empty list.
  const CompareOptions options{true, true, false, 5};
  EXPECT_EQ(PrepareWords("подход"_cp, options, nullptr), ListOf({"под"}));
}

TEST(WordFiltersTest, TruncatesByLength) {
  WordList words = ListOf({"сравнение", "текстов", "шингла", "текст", "как", "на", "у",
                           "1234567", "текста", "сравнивать"});
  // The expected list shows the steps: seven letters or more keep six, five or six keep three,
  // three keep two, and one or two stay whole. So текст and текста both become тек.
  TruncateWords(words);
  EXPECT_EQ(words, ListOf({"сравне", "тексто", "шин", "тек", "ка", "на", "у", "123456", "тек",
                           "сравни"}));
}

TEST(BuildShinglesTest, FormsWMinusLWindowsOrTheWholeListShingle) {
  WordList shingles;
  // W words give W - L windows, so the last word is in none: four words at length 3 give one
  // window. When L is at least W the whole list becomes one shingle, joined by CR LF with no
  // trailing space, so it cannot equal a window of the same words.
  BuildShingles(ListOf({"мама", "мыла", "раму", "утром"}), shingles, 3);
  EXPECT_EQ(shingles, ListOf({"мама мыла раму "}));

  BuildShingles(ListOf({"a", "b", "c", "d", "e", "f", "g"}), shingles, 5);
  EXPECT_EQ(shingles, ListOf({"a b c d e ", "b c d e f "}));

  BuildShingles(ListOf({"a", "b", "c"}), shingles, 1);
  EXPECT_EQ(shingles, ListOf({"a ", "b "}));

  BuildShingles(ListOf({"a", "b", "c"}), shingles, 3);
  EXPECT_EQ(shingles, ListOf({"a\r\nb\r\nc"}));

  BuildShingles(WordList(), shingles, 5);
  EXPECT_EQ(shingles, ListOf({""}));

  BuildShingles(ListOf({"a", "b"}), shingles, 0);  // windows of no words
  EXPECT_EQ(shingles, ListOf({"", ""}));
}

TEST(CountCommonShinglesTest, CountsRepeatsOnTheLeftOnly) {
  // Both x on the left count, giving 2; the three on the right add nothing, since the right side
  // is only asked whether a shingle occurs.
  EXPECT_EQ(CountCommonShingles(ListOf({"x", "y", "x", "z"}), ListOf({"x", "x", "x"})), 2u);
  EXPECT_EQ(CountCommonShingles(ListOf({"X"}), ListOf({"x"})), 0u);
}

int Compare(const char* left, const char* right, std::int32_t length, bool stop_words = false,
            bool truncate = true) {
  return CompareTexts(cp1251::FromUtf8(left), cp1251::FromUtf8(right), stop_words, truncate,
                      false, length, nullptr);
}

TEST(CompareTextsTest, GivesTheWorkedResults) {
  struct Case {
    const char* left;
    const char* right;
    std::int32_t length;
    bool stop_words;
    int percent;
  };
  // Eight words give five windows at length 3, of which "мама мыла раму" and "а папа читал" are
  // found: 2/5 is 40. At length 2 it is 4 of 6, cut to 66. The stop-word filter leaves 40 because
  // it keeps "а"; without that word it would be 1 of 4, or 25.
  const char* mother_left = "Мама мыла раму утром, а папа читал газету.";
  const char* mother_right = "Мама мыла раму вечером, а папа читал книгу.";
  const Case cases[] = {
      {mother_left, mother_right, 3, false, 40},
      {mother_left, mother_right, 2, false, 66},
      {mother_left, mother_right, 3, true, 40},
      {"a b c d e f g", "a b c d e f g", 5, false, 100},
      {"a b c d e f g", "a b c d e f x", 5, false, 100},  // the last word is in no shingle
      {"a b c d e f g", "c d e f g h i", 5, false, 0},
      {"a b c d e", "a b c d e", 5, false, 100},          // whole-list shingles
      {"a b c d e", "a b c d x", 5, false, 0},
      {"a b c d e", "a b c d e f g", 5, false, 0},
      {"a b c d e f g", "a b c d e", 5, false, 0},
      {"!!!", "...", 5, false, 100},                      // two empty whole-list shingles
      {"a b c d e f g", "a b c d e f", 5, false, 50},
      {"a b c d e f", "a b c d e f g", 5, false, 100},
      {"a a a a a a a", "a a a a a a", 5, false, 100},
      {"a a a a a a", "a a a a a a a", 5, false, 100},
      {"A b, c; D e F g", "a b c d e f g", 5, false, 100},
      {"в лесу и в поле гуляли дети весь день", "в лесу и в поле гуляли дети весь день", 3, true,
       100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Compare(c.left, c.right, c.length, c.stop_words), c.percent)
        << c.left << " | " << c.right << " | L=" << c.length;
  }
}

TEST(CompareTextsTest, ReportsTheCountsBehindThePercent) {
  const CompareOptions options{false, true, false, 2};
  const Comparison result =
      CompareTextsInDetail("Мама мыла раму утром, а папа читал газету."_cp,
                           "Мама мыла раму вечером, а папа читал книгу."_cp, options, nullptr);
  EXPECT_EQ(result.left_shingles, 6u);
  EXPECT_EQ(result.found, 4u);
  EXPECT_EQ(result.percent, 66);
}

TEST(CompareTextsTest, TakesLengthsBelowOneAsTheRulesStand) {
  // W - L still gives the count for lengths of zero and below, with empty shingles that match each
  // other: three words at 0 give 3, no words at -3 give 3. No words at 0 fall under the whole-list
  // rule and give 1.
  const auto detail = [](const char* left, std::int32_t length) {
    return CompareTextsInDetail(cp1251::FromUtf8(left), "x y"_cp, {false, true, false, length},
                                nullptr);
  };
  Comparison result = detail("a b c", 0);
  EXPECT_EQ(result.left_shingles, 3u);
  EXPECT_EQ(result.percent, 100);
  EXPECT_EQ(detail("", 0).left_shingles, 1u);
  EXPECT_EQ(detail("", -3).left_shingles, 3u);

  result = detail("a b c", std::numeric_limits<std::int32_t>::min());
  // Three words minus the smallest 32-bit length is 2^31 + 3, which does not fit in 32 signed
  // bits, so the subtraction and the counts need the wider type.
  EXPECT_EQ(result.left_shingles, (std::uint64_t{1} << 31) + 3);
  EXPECT_EQ(result.found, result.left_shingles);
  EXPECT_EQ(result.percent, 100);
  // 97 empty shingles: the precision edge of the percent rule.
  EXPECT_EQ(detail("a b", -95).percent, 99);
}

TEST(CompareTextsTest, MatchesTheLiteralRouteOnRandomTexts) {
  // The fixed seed repeats the same texts on each run. The small vocabulary makes shared shingles
  // likely and mixes in stop words, a capital, breaks that join or separate words, and под with
  // подход, which become equal once shortened.
  std::mt19937 random(7);
  const char* vocabulary[] = {"мама", "мыла", "раму", "и", "в", "A", "b", "под", "подход",
                              ",", " ", "\r\n", "\r", "."};
  for (int round = 0; round < 400; ++round) {
    const auto make_text = [&] {
      Text text;
      const int pieces = static_cast<int>(random() % 40);
      for (int i = 0; i < pieces; ++i) {
        text += cp1251::FromUtf8(vocabulary[random() % std::size(vocabulary)]);
        if (random() % 2) text += ' ';
      }
      return text;
    };
    const Text left = make_text(), right = make_text();
    const CompareOptions options{random() % 2 == 0, random() % 2 == 0, false,
                                 static_cast<std::int32_t>(1 + random() % 6)};
    WordList left_shingles, right_shingles;
    BuildShingles(PrepareWords(left, options, nullptr), left_shingles, options.shingle_length);
    BuildShingles(PrepareWords(right, options, nullptr), right_shingles, options.shingle_length);
    const Comparison fast = CompareTextsInDetail(left, right, options, nullptr);
    ASSERT_EQ(fast.left_shingles, left_shingles.Count());
    ASSERT_EQ(fast.found, CountCommonShingles(left_shingles, right_shingles));
  }
}

class RecordingConverter : public HtmlConverter {
 public:
  Text HtmlToText(const Text& html) const override {
    seen.push_back(html);
    return "converted " + html;
  }
  // Mutable because the converter interface is const; the order of the entries shows which side
  // was converted first.
  mutable std::vector<Text> seen;
};

class FailingConverter : public HtmlConverter {
 public:
  Text HtmlToText(const Text&) const override { throw std::runtime_error("engine failed"); }
};

TEST(CompareTextsTest, UsesTheHtmlConverterOnlyWhenAskedLeftFirst) {
  RecordingConverter converter;
  // Each converted text has two words, so at length 1 its one window is "converted" and the result
  // is 100. Unconverted, left and right would be two different whole-list shingles and give 0.
  EXPECT_EQ(CompareTexts("left", "right", false, true, true, 1, &converter), 100);
  EXPECT_EQ(converter.seen, (std::vector<Text>{"left", "right"}));

  converter.seen.clear();
  CompareTexts("left", "right", false, true, false, 1, &converter);
  EXPECT_TRUE(converter.seen.empty());

  FailingConverter failing;
  EXPECT_THROW(CompareTexts("a", "b", false, true, true, 5, &failing), std::runtime_error);
  // A null converter is an error when the HTML step is asked for; with the step off, as in the
  // next line, it is accepted.
  EXPECT_THROW(CompareTexts("a", "b", false, true, true, 5, nullptr), std::runtime_error);
  EXPECT_EQ(CompareTexts("a", "a", false, true, false, 5, nullptr), 100);
}

}  // namespace
