#include "engine/shingle_matcher.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_file.h"

namespace {

using udShingles::CountFoundShingles;
using udShingles::LineBreaks;
using udShingles::WordFilters;
using udShingles::WordSource;

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Runs of copied text, repeated windows and periodic texts are where a
// shortcut over the matched run could go wrong.
TEST(ShingleMatcherTest, CountsRepeatedAndPeriodicWindowsExactly) {
  const WordFilters keep_words{false, false};
  struct Case {
    std::string left, right;
    int length;
    std::uint64_t shingles, found;
  };
  const Case cases[] = {
      {Repeat("a ", 50), Repeat("a ", 7), 5, 45, 45},
      {Repeat("a b ", 30), Repeat("b a ", 3), 3, 57, 57},
      {Repeat("a b ", 30), "a b a c a b a", 3, 57, 29},
      {Repeat("a b c ", 20) + "x", Repeat("a b c ", 2) + "y", 4, 57, 57},
      {"a b c d e f g h", "x a b c d e f g h y", 2, 6, 6},
      {"a b c d e f g h", "e f g h a b c d y", 3, 5, 3},
  };
  for (const Case& c : cases) {
    for (bool two_threads : {false, true}) {
      const auto count =
          CountFoundShingles(WordSource{c.left}, WordSource{c.right}, keep_words, c.length,
                             two_threads);
      EXPECT_EQ(count.left_shingles, c.shingles) << c.left << " | " << c.right << two_threads;
      EXPECT_EQ(count.found, c.found) << c.left << " | " << c.right << two_threads;
    }
  }
}

// Whether the two sources split into the same words: with a shingle longer
// than both lists, each list is one whole-list shingle, found only in an
// equal list.
bool SameWords(WordSource a, WordSource b) {
  return CountFoundShingles(a, b, WordFilters{false, false},
                            std::numeric_limits<std::int32_t>::max(), false)
             .found == 1;
}

// A large source is split a stretch at a time and each stretch handed back
// once split; a stretch must end between words, even where letters or a line
// break that joins two words lie across the point where it could end.
TEST(ShingleMatcherTest, LargeSourceIsHandedBackInStretchesThatSplitAsTheWhole) {
  constexpr std::size_t kStretch = std::size_t{4} << 20;
  const std::string filler = Repeat("x ", static_cast<int>(kStretch / 2 - 2));
  const std::string tail = Repeat("y ", 1000);
  const struct {
    std::string across;  // lies across the end of the first possible stretch
    LineBreaks line_breaks;
    std::string words;   // how it splits
  } cases[] = {
      {"abcdef", LineBreaks::kDeleteAll, "abcdef"},
      {"ab\r\ncd", LineBreaks::kDeleteAll, "abcd"},
      {"a\r\n\nb", LineBreaks::kDeleteAll, "ab"},
      {"ab\r\ncd", LineBreaks::kDeletePairs, "abcd"},
      {"ab\r\ncd", LineBreaks::kSeparate, "ab cd"},
  };
  for (const auto& c : cases) {
    const std::string text = filler + c.across + " " + tail;
    std::vector<std::string_view> stretches;
    WordSource source{text, c.line_breaks,
                      [&](std::string_view stretch) { stretches.push_back(stretch); }};
    EXPECT_TRUE(SameWords(source, {filler + c.words + " " + tail})) << c.across;
    ASSERT_EQ(stretches.size(), 2u) << c.across;
    EXPECT_EQ(stretches[0].data(), text.data());
    EXPECT_EQ(stretches[1].data(), text.data() + stretches[0].size());
    EXPECT_EQ(stretches[0].size() + stretches[1].size(), text.size());
  }
}

TEST(ShingleMatcherTest, SameWordsTellsWordListsApart) {
  EXPECT_TRUE(SameWords({"a b,c"}, {"A  B c"}));
  EXPECT_FALSE(SameWords({"a b c"}, {"a b"}));
  EXPECT_FALSE(SameWords({"a b c"}, {"a c b"}));
  EXPECT_FALSE(SameWords({"a\r\nb"}, {"a b"}));
  EXPECT_TRUE(SameWords({"a\r\nb"}, {"ab"}));
}

// The tool splits a file's raw text with every CR and LF deleted; the window
// splits the loaded text with its CR LF pairs deleted. Both must give the same
// words, whatever the encoding, line breaks, zero bytes and damage.
TEST(ShingleMatcherTest, RawTextOfAFileSplitsIntoTheWordsOfItsLoadedText) {
  using textfile::Encoding;
  const std::string cases[] = {
      "", "\r\n\r", "a\rb\nc\r\nd\n\re\r\r\nf\n\ng",
      "\xCC\xE0\xEC\xE0\r\n\xEC\xFB\xEB\xE0 \xF0\xE0\xEC\xF3",  // Мама\r\nмыла раму
      "\xD0\x9C\xD0\xB0\n\xD0\xBC\xD0\xB0 \xD1\x80\xD0\xB0\r\xD0\xBC\xD1\x83",  // UTF-8
      "\xEF\xBB\xBF\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0\r\n\r",  // UTF-8 with a mark
      "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 \xD0\xB2\xD0\xB5\xD1\x81\xFF\n\xD0",  // damaged
      std::string("\xFF\xFE\x1C\x04\r\0\n\0\x30\x04 \0\x31\x04", 14),  // UTF-16LE
      std::string("\xFE\xFF\x04\x1C\0\r\x04\x30\0\n\0\n\x04", 13),  // UTF-16BE, odd
      std::string("ab\r\0\ncd", 7), std::string("\0ab", 3),
      std::string("\xD0\x9C\xD0\xB0\r\0\n\xD0\xBC", 9),
  };
  for (const std::string& bytes : cases) {
    for (Encoding encoding : {Encoding::kAuto, Encoding::kUtf8, Encoding::kCp1251}) {
      const textfile::RawText raw(bytes, encoding);
      const std::string loaded = textfile::DecodeBytes(bytes, encoding);
      EXPECT_TRUE(SameWords({raw.text(), LineBreaks::kDeleteAll}, {loaded}))
          << testing::PrintToString(bytes) << static_cast<int>(encoding);
    }
  }
}

}  // namespace
