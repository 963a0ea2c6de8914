#include "engine/shingle_matcher.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using udShingles::CountFoundShingles;
using udShingles::WordFilters;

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
    const auto count = CountFoundShingles(c.left, c.right, keep_words, c.length);
    EXPECT_EQ(count.left_shingles, c.shingles) << c.left << " | " << c.right;
    EXPECT_EQ(count.found, c.found) << c.left << " | " << c.right;
  }
}

}  // namespace
