/*
 * Checks FindMatches against hand-worked tables, against a slower route and against its own
 * two-thread mode. The slower route builds the shingles as lists, looks them up in a set and flags
 * the words they cover; the runs of flagged words must equal the reported passages. Scores are
 * compared with CompareTextsInDetail, called once for each direction. One more test covers the
 * order of errors from the HTML step. The random tests use fixed seeds, so a failing round can be
 * repeated.
 */
#include "engine/matches.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/cp1251_literals.h"
#include "support/marked_spans.h"
#include "text/cp1251.h"

namespace {

using namespace udShingles;

// The tables contain no HTML, so stripping stays off and a null converter can be passed.
CompareOptions PlainOptions(std::int32_t shingle_length, bool drop_stop_words = false,
                            bool truncate_words = false) {
  return {drop_stop_words, truncate_words, /*drop_html=*/false, shingle_length};
}

TEST(FindMatchesTest, MarksPassagesAndCounterpartsInBothTexts) {
  struct Case {
    const char* what;
    const char* left;
    const char* right;
    CompareOptions options;
    const char* left_marked;
    // One entry for each passage, in order. It is the whole other text with the counterpart of
    // that passage in brackets.
    std::vector<std::string> left_counterparts;  // in the right text
    const char* right_marked;
    std::vector<std::string> right_counterparts;  // in the left text
  };
  // In the first case, left windows 0 ("мы шли") and 2 ("в лес") are found. They cover words 0 to
  // 3 without a gap and make one passage, whose counterpart is that of its first window. On the
  // right, windows 0 and 3 are found, "домой" lies between them uncovered, and two passages
  // result.
  const Case cases[] = {
      {"found windows that overlap or touch make one passage",
       "мы шли в лес и пели", "мы шли домой, в лес не пошли", PlainOptions(2),
       "[мы шли в лес] и пели", {"[мы шли] домой, в лес не пошли"},
       "[мы шли] домой, [в лес] не пошли", {"[мы шли] в лес и пели", "мы шли [в лес] и пели"}},
      {"a repeated window points to its first occurrence",
       "да нет да нет да", "да нет вот", PlainOptions(2),
       "[да нет да нет] да", {"[да нет] вот"},
       "[да нет] вот", {"[да нет] да нет да"}},
      {"equal whole-list shingles match every word",
       "Один, два три.", "один два\r\n три", PlainOptions(5),
       "[Один, два три].", {"[один два\r\n три]"},
       "[один два\r\n три]", {"[Один, два три]."}},
      {"a whole-list shingle never equals a window",
       "один два три", "один два три четыре пять шесть", PlainOptions(5),
       "один два три", {}, "один два три четыре пять шесть", {}},
      {"stop words and stems inside a passage",
       "Кошки гуляли в саду и пели", "кошка гуляла по саду весь день",
       PlainOptions(2, /*drop_stop_words=*/true, /*truncate_words=*/true),
       "[Кошки гуляли в саду] и пели", {"[кошка гуляла] по саду весь день"},
       "[кошка гуляла по саду] весь день", {"[Кошки гуляли] в саду и пели"}},
      {"a word joined across CR LF spans the break",
       "пере\r\nход улицы здесь", "переход улицы рядом", PlainOptions(2),
       "[пере\r\nход улицы] здесь", {"[переход улицы] рядом"},
       "[переход улицы] рядом", {"[пере\r\nход улицы] здесь"}},
      {"lengths below 1 show no word", "а б в", "а б в", PlainOptions(0),
       "а б в", {}, "а б в", {}},
      {"empty texts", "", "", PlainOptions(5), "", {}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Text left = cp1251::FromUtf8(c.left);
    const Text right = cp1251::FromUtf8(c.right);
    const Matches matches = FindMatches(left, right, c.options, nullptr);
    EXPECT_EQ(Marked(left, SpansOf(matches.left_passages)), c.left_marked);
    EXPECT_EQ(CounterpartsOf(matches.left_passages, right), c.left_counterparts);
    EXPECT_EQ(Marked(right, SpansOf(matches.right_passages)), c.right_marked);
    EXPECT_EQ(CounterpartsOf(matches.right_passages, left), c.right_counterparts);
  }
}

TEST(FindMatchesTest, GivesBothDirectionsAndTheResemblance) {
  struct Case {
    const char* left;
    const char* right;
    CompareOptions options;
    // The three numbers are the shingles on the side being searched for, how many of them the
    // other side has, and the percentage.
    Comparison left_in_right;
    Comparison right_in_left;
    std::uint64_t distinct_common;
    std::uint64_t distinct_union;
  };
  // A text of more words than the shingle length L has as many shingles as words minus L: 6 words
  // at 2 give 4. A text of at most L words, even an empty one, has one shingle, the whole list.
  // Repeats count in found but not in the distinct figures: "да нет да нет да" finds "да нет"
  // twice, 2 of 3, cut to 66 percent, while distinct_common is 1. At length -2 the same
  // subtraction gives two words 4 shingles and no words 2.
  const Case cases[] = {
      {"мы шли в лес и пели", "мы шли домой, в лес не пошли", PlainOptions(2),
       {4, 2, 50}, {5, 2, 40}, 2, 7},
      {"да нет да нет да", "да нет вот", PlainOptions(2), {3, 2, 66}, {1, 1, 100}, 1, 2},
      {"Кошки гуляли в саду и пели", "кошка гуляла по саду весь день", PlainOptions(2, true, true),
       {2, 2, 100}, {3, 2, 66}, 2, 3},
      {"один два три", "один два три четыре пять шесть", PlainOptions(5), {1, 0, 0}, {1, 0, 0}, 0, 2},
      {"один два", "два один", PlainOptions(3), {1, 0, 0}, {1, 0, 0}, 0, 2},
      {"", "", PlainOptions(5), {1, 1, 100}, {1, 1, 100}, 1, 1},
      {"", "слово", PlainOptions(5), {1, 0, 0}, {1, 0, 0}, 0, 2},
      // Below 1 every shingle is the empty Text.
      {"а б в", "г д", PlainOptions(0), {3, 3, 100}, {2, 2, 100}, 1, 1},
      {"", "г д", PlainOptions(-2), {2, 2, 100}, {4, 4, 100}, 1, 1},
      {"", "г д", PlainOptions(0), {1, 1, 100}, {2, 2, 100}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " | " + c.right);
    const Matches matches = FindMatches(cp1251::FromUtf8(c.left), cp1251::FromUtf8(c.right),
                                        c.options, nullptr);
    // Turns the struct into a vector, which GoogleTest can compare and print number by number.
    const auto figures = [](const Comparison& comparison) {
      return std::vector<std::uint64_t>{comparison.left_shingles, comparison.found,
                                        static_cast<std::uint64_t>(comparison.percent)};
    };
    EXPECT_EQ(figures(matches.left_in_right), figures(c.left_in_right));
    EXPECT_EQ(figures(matches.right_in_left), figures(c.right_in_left));
    EXPECT_EQ(matches.distinct_common, c.distinct_common);
    EXPECT_EQ(matches.distinct_union, c.distinct_union);
  }
}

// Fails on sources whose first character it names, with that character as
// the message; passes any other source through.
class FailingOn final : public HtmlConverter {
 public:
  explicit FailingOn(std::string failing) : failing_(std::move(failing)) {}
  Text HtmlToText(const Text& html) const override {
    // An empty failing_ contains no character, so such a converter passes its source through.
    if (failing_.find(html[0]) != std::string::npos) throw std::runtime_error(html.substr(0, 1));
    return html;
  }

 private:
  std::string failing_;
};

TEST(FindMatchesTest, TheHtmlStepPassesOnTheLeftErrorFirstAtEverySize) {
  // With drop_html on, FindMatches needs a converter, and the null one below must be reported as
  // an error rather than skipped.
  const CompareOptions options{false, true, /*drop_html=*/true, 5};
  // The same error must come out for ten bytes and for a mebibyte, whatever way of working the
  // size leads to.
  for (const std::size_t size : {std::size_t{10}, std::size_t{1} << 20}) {
    Text left(size, 'x'), right(size, 'y');
    left[0] = 'L';
    right[0] = 'R';
    const auto error_of = [&](const HtmlConverter* html) -> std::string {
      try {
        FindMatches(left, right, options, html);
      } catch (const std::runtime_error& error) {
        return error.what();
      }
      return "none";
    };
    SCOPED_TRACE(size);
    // When both sides fail, the left error is the one reported. The right-only converter shows
    // that an error from the right is not lost when the left succeeds.
    const FailingOn both("LR"), right_only("R"), neither("");
    EXPECT_EQ(error_of(&both), "L");
    EXPECT_EQ(error_of(&right_only), "R");
    EXPECT_EQ(error_of(&neither), "none");
    EXPECT_EQ(error_of(nullptr), "HTML stripping is not available");
  }
}

// The literal route: the shingles as BuildShingles forms them, and the words
// that lie in a found one.
struct LiteralSide {
  WordList words;
  WordList shingles;
  // One flag for each entry of words. Empty until MarkMatchedWords sizes it.
  std::vector<bool> matched;
};

LiteralSide Literal(const Text& text, const CompareOptions& options) {
  LiteralSide side;
  side.words = PrepareWords(text, options, nullptr);
  BuildShingles(side.words, side.shingles, options.shingle_length);
  return side;
}

// Needs the shingles of both sides but the flags of neither, so the two sides can be marked in
// either order.
void MarkMatchedWords(LiteralSide& side, const LiteralSide& other, std::int32_t length) {
  const std::set<Text> other_shingles(other.shingles.items().begin(), other.shingles.items().end());
  side.matched.assign(side.words.Count(), false);
  // Shingles of such a length cover no word, and a negative length would turn into a huge number
  // in the casts below. The flags are already sized and stay false.
  if (length < 1) return;
  // A list of at most length words forms a single shingle from all its words, so a match covers
  // the list from end to end. For an empty list that is no word at all, and no passage arises even
  // when both texts are empty.
  const bool whole = side.words.Count() <= static_cast<std::size_t>(length);
  for (std::size_t i = 0; i < side.shingles.Count(); ++i) {
    if (!other_shingles.contains(side.shingles.Get(i))) continue;
    // Window i covers words i to i + length - 1. Overlapping windows set the same flag again,
    // which does no harm.
    const std::size_t end = whole ? side.words.Count() : i + static_cast<std::size_t>(length);
    for (std::size_t k = i; k < end; ++k) side.matched[k] = true;
  }
}

WordList WordsIn(const Text& text, SourceSpan span, const CompareOptions& options) {
  // These are EXPECT checks because a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_LE(span.begin, span.end);
  EXPECT_LE(span.end, text.size());
  // Splitting just the cut-out piece shows that the span starts and ends at word borders: a span
  // that cut a word short would give another word here.
  return PrepareWords(text.substr(span.begin, span.end - span.begin), options, nullptr);
}

// Each passage read back through the comparison's own splitting gives the
// words of one run of matched words, in order, and nothing else; its
// counterpart gives the run's first shingle.
void ExpectPassagesAreTheRunsOfMatchedWords(const Text& text, const LiteralSide& side,
                                            const std::vector<Passage>& passages,
                                            const Text& other, const CompareOptions& options) {
  std::vector<WordList> runs;
  for (std::size_t i = 0; i < side.words.Count(); ++i) {
    if (!side.matched[i]) continue;
    // A run begins at the first word of the text or right after an unmatched one. Flags 1 1 0 1
    // give two runs, of two words and of one.
    if (i == 0 || !side.matched[i - 1]) runs.emplace_back();
    runs.back().Add(side.words.Get(i));
  }
  // Fatal, because the loop below uses the passage index on runs as well.
  ASSERT_EQ(passages.size(), runs.size());
  for (std::size_t p = 0; p < passages.size(); ++p) {
    EXPECT_EQ(WordsIn(text, passages[p].span, options), runs[p]);
    const auto& run = runs[p].items();
    // A run can be shorter than the shingle length when the whole text is: 3 words at length 5
    // form a shingle of 3. The cast sees no negative length, since lengths below 1 leave no runs
    // and the loop is not entered.
    const std::size_t first_shingle =
        std::min(run.size(), static_cast<std::size_t>(options.shingle_length));
    WordList expected;
    for (std::size_t k = 0; k < first_shingle; ++k) expected.Add(run[k]);
    EXPECT_EQ(WordsIn(other, passages[p].counterpart, options), expected);
  }
}

Text RandomText(std::mt19937& random) {
  // So few different words make repeated and shared shingles frequent. Forms such as "лес" and
  // "Лесами" exercise the truncation, "в", "и" and "по" the stop words, and the line breaks the
  // joining of split words.
  static const char* const kPieces[] = {"мы", "шли", "в", "лес", "и", "пели", "Лесами", "лесной",
                                        "по", "\r\n", " ", ", ", ". ", "пере\r\nход", "ход"};
  Text text;
  // Zero pieces are allowed, so empty texts come up too.
  const int pieces = std::uniform_int_distribution<int>(0, 40)(random);
  for (int i = 0; i < pieces; ++i) {
    // 14 is the last index of kPieces and has to follow when a piece is added or removed.
    text += cp1251::FromUtf8(kPieces[std::uniform_int_distribution<int>(0, 14)(random)]);
    // About one piece in three gets no space and runs into the next, which makes words that are
    // not in the list.
    if (random() % 3 != 0) text += ' ';
  }
  return text;
}

TEST(FindMatchesTest, AgreesWithTheScoreAndTheLiteralRouteOnRandomTexts) {
  std::mt19937 random(20261215);
  for (int round = 0; round < 3000; ++round) {
    const Text left = RandomText(random);
    const Text right = RandomText(random);
    // Initializers in braces are evaluated from left to right, which fixes the order of the random
    // draws. The lengths include -1 and 0, where no word may be marked.
    const CompareOptions options{random() % 2 == 0, random() % 2 == 0, false,
                                 std::uniform_int_distribution<std::int32_t>(-1, 5)(random)};
    SCOPED_TRACE(cp1251::ToUtf8(left) + " | " + cp1251::ToUtf8(right) +
                 " | L=" + std::to_string(options.shingle_length));
    const Matches matches = FindMatches(left, right, options, nullptr);

    const Comparison score = CompareTextsInDetail(left, right, options, nullptr);
    // The right-in-left figures must equal an ordinary comparison with the texts exchanged.
    const Comparison swapped = CompareTextsInDetail(right, left, options, nullptr);
    EXPECT_EQ(matches.left_in_right.left_shingles, score.left_shingles);
    EXPECT_EQ(matches.left_in_right.found, score.found);
    EXPECT_EQ(matches.left_in_right.percent, score.percent);
    EXPECT_EQ(matches.right_in_left.left_shingles, swapped.left_shingles);
    EXPECT_EQ(matches.right_in_left.found, swapped.found);
    EXPECT_EQ(matches.right_in_left.percent, swapped.percent);

    LiteralSide literal_left = Literal(left, options);
    LiteralSide literal_right = Literal(right, options);
    // Both sides are built before either is marked, because each marking reads the other side's
    // shingles.
    MarkMatchedWords(literal_left, literal_right, options.shingle_length);
    MarkMatchedWords(literal_right, literal_left, options.shingle_length);
    ExpectPassagesAreTheRunsOfMatchedWords(left, literal_left, matches.left_passages, right,
                                           options);
    ExpectPassagesAreTheRunsOfMatchedWords(right, literal_right, matches.right_passages, left,
                                           options);

    const std::set<Text> a(literal_left.shingles.items().begin(), literal_left.shingles.items().end());
    const std::set<Text> b(literal_right.shingles.items().begin(), literal_right.shingles.items().end());
    std::set<Text> both = a;
    both.insert(b.begin(), b.end());
    EXPECT_EQ(matches.distinct_union, both.size());
    // What two sets share is the sum of their sizes less the size of their union: 4 + 5 - 7 = 2.
    EXPECT_EQ(matches.distinct_common, a.size() + b.size() - both.size());
    // Stops at the first round that disagrees, so that its texts are not buried under thousands of
    // later messages.
    if (HasFailure()) return;
  }
}

// On two threads each text is read with an interner of its own and the left
// windows are looked up in two halves; that must find exactly what one
// thread finds, down to which of several equal windows a counterpart names.
TEST(FindMatchesTest, TwoThreadsFindWhatOneFinds) {
  std::mt19937 random(20261216);
  for (int round = 0; round < 1000; ++round) {
    // The copied part of the right text runs from a random position to the end of left. That
    // position may equal left.size(), where substr gives an empty string, and adding 1 to the size
    // keeps the modulus above zero when left is empty.
    const Text left = RandomText(random) + RandomText(random);
    // A run copied from the left, long enough to cross windows of both halves.
    const Text right = RandomText(random) + left.substr(random() % (left.size() + 1)) + RandomText(random);
    // Lengths start at 1 here, since shorter shingles mark no words and would leave no passages to
    // compare.
    const CompareOptions options{random() % 2 == 0, random() % 2 == 0, false,
                                 std::uniform_int_distribution<std::int32_t>(1, 5)(random)};
    SCOPED_TRACE(cp1251::ToUtf8(left) + " | " + cp1251::ToUtf8(right) +
                 " | L=" + std::to_string(options.shingle_length));
    const Matches one = FindMatches(left, right, options, nullptr);
    // Asks for two threads even on texts as short as these. The call above leaves the choice at
    // its default.
    const Matches two = FindMatches(left, right, options, nullptr, MatchThreads::kAlwaysTwo);
    const auto figures = [](const Matches& matches) {
      return std::vector<std::uint64_t>{matches.left_in_right.found, matches.right_in_left.found,
                                        matches.distinct_common, matches.distinct_union};
    };
    EXPECT_EQ(figures(two), figures(one));
    // Compares the counterparts along with the spans, so a different choice among equal windows
    // shows up even when the figures agree.
    EXPECT_EQ(two.left_passages, one.left_passages);
    EXPECT_EQ(two.right_passages, one.right_passages);
    if (HasFailure()) return;
  }
}

}  // namespace
