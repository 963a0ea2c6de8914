// The JSON figures and passages and the marked texts, from Matches made by
// hand so that each case shows one rule of the output.

#include "cli/match_output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "text/cp1251.h"

namespace cli {
namespace {

using udShingles::Matches;
using udShingles::Passage;

// Builds counts and passages by hand, passes them to the output functions and compares whole
// strings, so a change of one character in the output fails a test. The JSON tests set fields of
// Matches directly; the marking tests go through Marked with passages from At. Offsets are
// half-open and count one per letter, because the text becomes Windows-1251 before it is printed.
Matches WithResemblance(std::uint64_t common, std::uint64_t all) {
  Matches matches;
  matches.distinct_common = common;
  matches.distinct_union = all;
  return matches;
}

TEST(MatchOutputTest, ResemblanceHasFourDecimalsRoundedHalfUp) {
  // The two 20000 rows sit on either side of the rounding edge: 1/20000 is 0.00005 and goes up to
  // 0.0001, 1/20001 is just below and goes to 0.0000. An empty union, 0/0, gives 0.0000 instead of
  // a division by zero.
  const struct {
    std::uint64_t common, all;
    const char* text;
  } cases[] = {
      {0, 1, "0.0000"},          {1, 1, "1.0000"},          {1, 3, "0.3333"},
      {2, 3, "0.6667"},          {1, 20000, "0.0001"},      {1, 20001, "0.0000"},
      {7, 8, "0.8750"},          {0, 0, "0.0000"},
      {4000000000, 4000000001, "1.0000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Resemblance(WithResemblance(c.common, c.all)), c.text) << c.common << '/' << c.all;
  }
}

TEST(MatchOutputTest, JsonMembersFollowTheScoresOwn) {
  Matches matches = WithResemblance(3, 8);
  matches.right_in_left = {.left_shingles = 9, .found = 4, .percent = 44};
  // Each passage becomes four numbers, its own begin and end and then its counterpart's, in the
  // order given and unsorted.
  matches.left_passages = {{{0, 12}, {30, 41}}, {{20, 25}, {5, 9}}};
  matches.right_passages = {{{5, 41}, {0, 12}}};
  EXPECT_EQ(MatchJsonMembers(matches, false),
            ",\"right_shingles\":9,\"right_found\":4,\"right_percent\":44,\"resemblance\":0.3750");
  EXPECT_EQ(MatchJsonMembers(matches, true),
            ",\"right_shingles\":9,\"right_found\":4,\"right_percent\":44,\"resemblance\":0.3750"
            ",\"left_passages\":[[0,12,30,41],[20,25,5,9]],\"right_passages\":[[5,41,0,12]]");
  EXPECT_EQ(MatchJsonMembers(WithResemblance(0, 1), true),
            ",\"right_shingles\":0,\"right_found\":0,\"right_percent\":0,\"resemblance\":0.0000"
            ",\"left_passages\":[],\"right_passages\":[]");
}

std::string Marked(const std::string& utf8, const std::vector<Passage>& passages,
                   Marking marking) {
  std::ostringstream out;
  PrintMarked(out, cp1251::FromUtf8(utf8), passages, marking);
  return out.str();
}

// The counterpart stays at {0, 0} because marking shows a passage only in its own text.
Passage At(std::size_t begin, std::size_t end) { return {{begin, end}, {0, 0}}; }

TEST(MatchOutputTest, BracketsAroundEachPassageLineBreaksAsTheShellWants) {
  const struct {
    std::string text;
    std::vector<Passage> passages;
    std::string printed;
  } cases[] = {
      {"", {}, ""},
      {"мама мыла", {}, "мама мыла\n"},
      {"мама мыла раму", {At(5, 9)}, "мама [[мыла]] раму\n"},
      {"мама мыла раму", {At(0, 4), At(10, 14)}, "[[мама]] мыла [[раму]]\n"},
      // A passage across a line break keeps one pair of brackets.
      {"мама мыла\r\nраму\r\n", {At(5, 15)}, "мама [[мыла\nраму]]\n"},
      {"а\r\n\r\nб", {At(5, 6)}, "а\n\n[[б]]\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Marked(c.text, c.passages, Marking::kBrackets), c.printed) << c.text;
  }
}

TEST(MatchOutputTest, ColourStopsAtEachLineBreakInsideAPassage) {
  EXPECT_EQ(Marked("мама мыла\r\nраму\r\nутром", {At(5, 15)}, Marking::kColour),
            "мама \x1b[30;43mмыла\x1b[0m\n\x1b[30;43mраму\x1b[0m\nутром\n");
}

// A text could otherwise retitle the terminal, clear it or fake a marking.
TEST(MatchOutputTest, TerminalGetsNoControlCharacterOfTheText) {
  // ESC, BEL and DEL become '?' in colour, while the tab stays; with brackets the same bytes pass
  // through unchanged.
  const std::string hostile = "a\x1b]0;title\x07 b\x1b[2J\tc\x7f";
  EXPECT_EQ(Marked(hostile, {At(0, 1)}, Marking::kColour),
            "\x1b[30;43ma\x1b[0m?]0;title? b?[2J\tc?\n");
  EXPECT_EQ(Marked(hostile, {At(0, 1)}, Marking::kBrackets), "[[a]]" + hostile.substr(1) + "\n");
}

}  // namespace
}  // namespace cli
