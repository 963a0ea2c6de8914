/*
 * Pins down the command line's grammar by parsing argument lists and checking the resulting
 * fields, or the UsageError raised for a bad list. The tests share no state; Parse is their common
 * entry, and the tables of cases print the failing arguments or name, so a broken row can be told
 * from its neighbours.
 */
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cli {
namespace {

// Takes the vector by value so that a test can pass a braced list. The list holds no program name:
// its first element is already an option or a file.
Arguments Parse(std::vector<std::string> args) { return ParseArguments(args); }

TEST(ArgumentsTest, DefaultsAreTheWindowsDefaults) {
  const Arguments args = Parse({"left.txt", "right.txt"});
  EXPECT_EQ(args.action, Action::kCompare);
  EXPECT_FALSE(args.options.drop_stop_words);
  EXPECT_TRUE(args.options.truncate_words);
  EXPECT_TRUE(args.options.drop_html);
  EXPECT_EQ(args.options.shingle_length, 5);
  EXPECT_EQ(args.encoding, textfile::Encoding::kAuto);
  EXPECT_FALSE(args.json);
  EXPECT_EQ(args.files, (std::vector<std::string>{"left.txt", "right.txt"}));
}

// The values `cp1251` and `7` belong to the options before them and must not turn up among the
// files, which keep their order. A lone `-` counts as a file.
TEST(ArgumentsTest, EveryOptionAnywhereAmongTheFiles) {
  const Arguments args = Parse({"--stop-words", "l", "--no-truncate", "r1", "--no-html",
                                "--encoding", "cp1251", "--json", "r2", "-", "-L", "7"});
  EXPECT_TRUE(args.options.drop_stop_words);
  EXPECT_FALSE(args.options.truncate_words);
  EXPECT_FALSE(args.options.drop_html);
  EXPECT_EQ(args.options.shingle_length, 7);
  EXPECT_EQ(args.encoding, textfile::Encoding::kCp1251);
  EXPECT_TRUE(args.json);
  EXPECT_EQ(args.files, (std::vector<std::string>{"l", "r1", "r2", "-"}));
}

// Covers the value as a separate argument, attached to -L and after `=`, with either sign. Zero
// and negative lengths are accepted here, and a repeated option takes its last value, so 4 then 6
// gives 6.
TEST(ArgumentsTest, ShingleLengthTakesEveryThirtyTwoBitInteger) {
  const struct {
    std::vector<std::string> args;
    std::int32_t length;
  } cases[] = {
      {{"-L", "3"}, 3},
      {{"-L3"}, 3},
      {{"--shingle-length", "250"}, 250},
      {{"--shingle-length=+12"}, 12},
      {{"-L", "0"}, 0},
      {{"-L", "-2147483648"}, INT32_MIN},
      {{"-L-1"}, -1},
      {{"-L", "2147483647"}, INT32_MAX},
      {{"-L", "4", "-L", "6"}, 6},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    // Two files are added because a comparison without them is itself a usage error.
    args.insert(args.end(), {"a", "b"});
    EXPECT_EQ(Parse(args).options.shingle_length, c.length) << testing::PrintToString(c.args);
  }
}

TEST(ArgumentsTest, EncodingNamesInAnyCase) {
  const struct {
    const char* name;
    textfile::Encoding encoding;
  } cases[] = {
      {"auto", textfile::Encoding::kAuto},
      {"AUTO", textfile::Encoding::kAuto},
      {"utf-8", textfile::Encoding::kUtf8},
      {"UTF-8", textfile::Encoding::kUtf8},
      {"cp1251", textfile::Encoding::kCp1251},
      {"CP1251", textfile::Encoding::kCp1251},
      {"windows-1251", textfile::Encoding::kCp1251},
      {"Windows-1251", textfile::Encoding::kCp1251},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parse({"--encoding", c.name, "a", "b"}).encoding, c.encoding) << c.name;
  }
  EXPECT_EQ(Parse({"--encoding=Utf-8", "a", "b"}).encoding, textfile::Encoding::kUtf8);
}

TEST(ArgumentsTest, ShowModesTakeOneFileOrMore) {
  EXPECT_EQ(Parse({"--show", "words", "a", "b"}).action, Action::kShowWords);
  EXPECT_EQ(Parse({"--show=text", "a", "b"}).action, Action::kShowText);
  // One file is enough here, whereas a plain comparison of one file is refused.
  const Arguments single = Parse({"--show", "words", "only"});
  EXPECT_EQ(single.action, Action::kShowWords);
  EXPECT_EQ(single.files, (std::vector<std::string>{"only"}));
  EXPECT_EQ(Parse({"-", "--show=text"}).files, (std::vector<std::string>{"-"}));
}

TEST(ArgumentsTest, MatchesAndReportOptions) {
  const Arguments show = Parse({"--show", "matches", "a", "b", "c", "--report=out.html"});
  EXPECT_EQ(show.action, Action::kShowMatches);
  EXPECT_EQ(show.report, "out.html");
  EXPECT_EQ(show.files, (std::vector<std::string>{"a", "b", "c"}));
  // --matches is paired with --json because it is an error without it.
  const Arguments json = Parse({"--json", "--matches", "a", "b"});
  EXPECT_TRUE(json.matches);
  EXPECT_TRUE(json.report.empty());
  EXPECT_EQ(Parse({"--report", "r.html", "--json", "a", "b"}).report, "r.html");
}

TEST(ArgumentsTest, HelpAndVersionNeedNoFiles) {
  EXPECT_EQ(Parse({"-h"}).action, Action::kHelp);
  // A single file would be too few for a comparison, but --help lifts that requirement.
  EXPECT_EQ(Parse({"a", "--help"}).action, Action::kHelp);
  EXPECT_EQ(Parse({"--version"}).action, Action::kVersion);
}

TEST(ArgumentsTest, DoubleDashEndsTheOptions) {
  // After `--`, even `-L` and `--json` are file names, so the missing value of -L is no error.
  EXPECT_EQ(Parse({"--", "-L", "--json"}).files, (std::vector<std::string>{"-L", "--json"}));
  EXPECT_FALSE(Parse({"--", "-L", "--json"}).json);
}

TEST(ArgumentsTest, MistakesAreUsageErrors) {
  // The lengths 2147483648 and -2147483649 lie just one step outside the accepted range. In
  // `--report a b` the option takes `a` as its value, which leaves one file. `--stop` shows that a
  // shortened option name is not accepted, and `-hx` that letters after -h are not ignored.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"only-left"},
      {"-L", "5", "a"},
      {"a", "b", "-L"},
      {"-L", "x", "a", "b"},
      {"-L", "", "a", "b"},
      {"-L", "5x", "a", "b"},
      {"-L", "1.5", "a", "b"},
      {"-L", "2147483648", "a", "b"},
      {"-L", "-2147483649", "a", "b"},
      {"--shingle-length=", "a", "b"},
      {"--encoding", "koi8-r", "a", "b"},
      {"--encoding", "utf8", "a", "b"},
      {"--encoding", "UTF-16", "a", "b"},
      {"--show", "words"},
      {"--show=text", "--"},
      {"--show", "shingles", "a", "b"},
      {"--show", "words", "--json", "a", "b"},
      {"--show", "matches", "a"},
      {"--show", "matches", "--json", "a", "b"},
      {"--matches", "a", "b"},
      {"--matches=yes", "--json", "a", "b"},
      {"--report", "a", "b"},
      {"--report=", "a", "b"},
      {"--report", "-", "a", "b"},
      {"--show", "words", "--report", "r.html", "a", "b"},
      {"--show", "text", "--report", "r.html", "a"},
      {"--json=yes", "a", "b"},
      {"--stop", "a", "b"},
      {"-x", "a", "b"},
      {"-hx", "a", "b"},
  };
  for (const auto& args : cases) {
    EXPECT_THROW(Parse(args), UsageError) << testing::PrintToString(args);
  }
}

TEST(ArgumentsTest, UsageErrorSaysWhatWasWrong) {
  try {
    Parse({"-L", "five", "a", "b"});
    // Reached only when Parse does not throw; without it, an accepted `five` would let the test
    // pass unnoticed.
    FAIL();
  } catch (const UsageError& error) {
    // The whole message is compared, so rewording it or changing the range it states must be
    // matched here.
    EXPECT_STREQ(error.what(),
                 "invalid shingle length 'five': expected an integer from -2147483648 to "
                 "2147483647");
  }
}

}  // namespace
}  // namespace cli
