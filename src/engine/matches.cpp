#include "engine/matches.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "engine/both_sides.h"
#include "engine/percent.h"
#include "engine/shingle_matcher.h"
#include "engine/window_set.h"
#include "engine/word_ids.h"
#include "port/port.h"

namespace udShingles {
namespace {

constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

// One value a window.
using PerWindow = LargeArray<std::uint32_t>;

// The words of one text: their ids and where each starts.
struct SideWords {
  WordIds ids;
  std::vector<std::uint32_t> begins;

  // The number of windows of L words (none when the text has at most L words).
  std::size_t Windows(std::size_t length) const { return ids.size() > length ? ids.size() - length : 0; }
};

// Builds the words in a value of its own, since a vector that the other
// thread's words share a cache line with would bounce between the cores at
// every word.
template <LineBreaks kLineBreaks>
SideWords ReadWords(std::string_view text, const WordFilters& filters, WordInterner& interner) {
  SideWords words;
  ReserveForWords(words.ids, text.size());
  ReserveForWords(words.begins, text.size());
  ForEachWord<kLineBreaks>(text, filters, [&](std::size_t begin, std::string_view letters) {
    words.ids.push_back(interner.Intern(letters));
    words.begins.push_back(static_cast<std::uint32_t>(begin));
  });
  return words;
}

SideWords ReadWords(const WordSource& source, const WordFilters& filters, WordInterner& interner) {
  return WithLineBreaks(source.line_breaks, [&](auto rule) {
    return ReadWords<decltype(rule)::value>(source.text, filters, interner);
  });
}

// The right text's windows, stored in a set.
struct RightWindows {
  std::optional<WindowSet> set;
  // For each right window, the start of the first right window equal to it.
  PerWindow first{0};
  // The number of distinct right windows.
  std::uint64_t distinct = 0;
};

// Stores the right windows in `windows.set`. What it learns of them is built
// in values of its own and moved into `windows` at the end, as the other
// thread works beside it.
void StoreRightWindows(const SideWords& right, std::size_t length, RightWindows& windows) {
  const std::size_t count = right.Windows(length);
  if (count == 0) return;
  WindowSet& set = windows.set.emplace(right.ids, count, length);
  PerWindow first(count);
  std::uint64_t distinct = 0;
  StoreWindows(right.ids, length, set, [&](std::size_t start, std::size_t earlier, bool is_first) {
    first[start] = static_cast<std::uint32_t>(is_first ? earlier : first[earlier]);
    distinct += start == earlier;
  });
  windows.first = std::move(first);
  windows.distinct = distinct;
}

// The number of distinct windows of a text (0 when it has at most L words).
std::uint64_t CountDistinctWindows(const SideWords& words, std::size_t length) {
  const std::size_t count = words.Windows(length);
  if (count == 0) return 0;
  std::uint64_t distinct = 0;
  WindowSet set(words.ids, count, length);
  StoreWindows(words.ids, length, set, [&distinct](std::size_t start, std::size_t earlier, bool) {
    distinct += start == earlier;
  });
  return distinct;
}

// Whether to share the work on texts of these sizes between two threads.
bool TwoThreads(MatchThreads threads, std::size_t left_bytes, std::size_t right_bytes) {
  return threads == MatchThreads::kAlwaysTwo || WorthTwoThreads(left_bytes, right_bytes);
}

// Both texts read: their words, the right windows stored, and the number of
// distinct left windows.
struct BothSides {
  SideWords left;
  SideWords right;
  RightWindows right_windows;
  std::uint64_t left_distinct = 0;
};

// Reads both texts, stores the right windows and counts the distinct left
// ones, and leaves the left ids in the right side's numbering, where a left
// word that the right text lacks becomes kAbsent, which no right window
// holds. On two threads, each side goes on a thread of its own, with an
// interner of its own; each builds values of its own, since values that the
// two threads wrote side by side would bounce between the cores.
void ReadBothSides(const WordSource& left, const WordSource& right, const WordFilters& filters,
                   std::size_t length, bool at_once, BothSides& sides) {
  WordInterner left_interner, right_interner;
  RunBothSides(
      at_once,
      [&] {
        sides.left = ReadWords(left, filters, left_interner);
        sides.left_distinct = CountDistinctWindows(sides.left, length);
      },
      [&] {
        sides.right = ReadWords(right, filters, at_once ? right_interner : left_interner);
        StoreRightWindows(sides.right, length, sides.right_windows);
      });
  if (!at_once) return;
  RenumberWords(sides.left.ids, left_interner.IdsIn(right_interner), at_once);
}

// A passage in words: its first and last word, and the first and last word
// of its counterpart on the other side.
struct WordPassage {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint32_t other_first = 0;
  std::uint32_t other_last = 0;
};

// One direction of the comparison in words.
struct SideResult {
  std::uint64_t shingles = 0;
  std::uint64_t found = 0;
  std::vector<WordPassage> passages;

  // Counts the found window at `start` (of `length` words) whose first twin
  // on the other side starts at `twin`: it joins the open passage when it
  // overlaps or touches it, else opens one.
  void Found(std::size_t start, std::size_t length, std::uint32_t twin) {
    ++found;
    const auto first = static_cast<std::uint32_t>(start);
    const auto last = static_cast<std::uint32_t>(start + length - 1);
    if (!passages.empty() && first <= passages.back().last + 1) {
      passages.back().last = last;
    } else {
      passages.push_back({first, last, twin, static_cast<std::uint32_t>(twin + length - 1)});
    }
  }
};

// For each right window that a left window equals, the first such left
// window, kept at the first equal right window's start.
class LeftOfRight {
 public:
  explicit LeftOfRight(std::size_t right_windows) : starts_(right_windows) {}

  // Records the left window `left` as equal to the first right window
  // `right`, unless an earlier left window is recorded.
  void Record(std::size_t right, std::size_t left) {
    if (starts_[right] == 0) starts_[right] = static_cast<std::uint32_t>(left + 1);
  }

  bool Has(std::size_t right) const { return starts_[right] != 0; }
  std::uint32_t Of(std::size_t right) const { return starts_[right] - 1; }
  void Prefetch(std::size_t right) const { port::Prefetch(starts_.data() + right); }

 private:
  PerWindow starts_;  // the left start + 1, or 0
};

// A left window found on the right: its start and the start of the first
// right window equal to it.
struct FoundWindow {
  std::uint32_t start;
  std::uint32_t twin;
};

// The left windows first .. last - 1 that a right window equals, in order.
// The result lies with the thread that finds them.
std::vector<FoundWindow> FindLeftWindows(const SideWords& left, const SideWords& right,
                                         std::size_t length, const RightWindows& right_windows,
                                         std::size_t first, std::size_t last) {
  std::vector<FoundWindow> found;
  // Room for every window costs address space only; growing would copy.
  port::ReserveInHugePages(found, last - first);
  ForEachFoundWindow(left.ids, first, last, right.ids, length, *right_windows.set,
                     [&](std::size_t start, std::size_t twin, bool is_first) {
                       found.push_back({static_cast<std::uint32_t>(start),
                                        static_cast<std::uint32_t>(is_first ? twin : right_windows.first[twin])});
                     });
  return found;
}

// The left side's result from the windows its halves found.
SideResult LeftResult(const std::array<std::vector<FoundWindow>, 2>& halves,
                      std::size_t left_windows, std::size_t length) {
  SideResult result;
  result.shingles = left_windows;
  for (const auto& half : halves) {
    for (const FoundWindow& found : half) result.Found(found.start, length, found.twin);
  }
  return result;
}

// Records every window the halves found, in order of start.
void RecordFound(const std::array<std::vector<FoundWindow>, 2>& halves, LeftOfRight& left_of_right) {
  for (const auto& half : halves) {
    for (const FoundWindow& found : half) left_of_right.Record(found.twin, found.start);
  }
}

// The right side's result, from what `left_of_right` says; `common` counts
// the distinct right windows found.
SideResult RightResult(const PerWindow& right_first, const LeftOfRight& left_of_right,
                       std::size_t length, std::size_t right_windows, std::uint64_t& common) {
  std::uint64_t distinct_found = 0;  // counted here, away from what other threads write
  SideResult result;
  result.shingles = right_windows;
  constexpr std::size_t kAhead = 16;
  for (std::size_t start = 0; start < right_windows; ++start) {
    if (start + kAhead < right_windows) left_of_right.Prefetch(right_first[start + kAhead]);
    const std::uint32_t first_equal = right_first[start];
    if (!left_of_right.Has(first_equal)) continue;
    result.Found(start, length, left_of_right.Of(first_equal));
    distinct_found += first_equal == start;
  }
  common = distinct_found;
  return result;
}

// The distinct windows of each side and of both.
struct DistinctWindows {
  std::uint64_t left = 0;
  std::uint64_t right = 0;
  std::uint64_t common = 0;
};

// Tells for each window whether and where the other side has it. A side
// without windows finds none and is found in none.
DistinctWindows MatchWindows(BothSides& sides, std::size_t length, bool two_threads,
                             SideResult& left_result, SideResult& right_result) {
  const std::size_t left_count = sides.left.Windows(length);
  const std::size_t right_count = sides.right.Windows(length);
  DistinctWindows distinct;
  distinct.left = sides.left_distinct;
  distinct.right = sides.right_windows.distinct;
  left_result.shingles = left_count;
  right_result.shingles = right_count;
  if (left_count == 0 || right_count == 0) return distinct;
  std::array<std::vector<FoundWindow>, 2> halves;
  const std::size_t middle = left_count / 2;
  RunBothSides(
      two_threads,
      [&] { halves[0] = FindLeftWindows(sides.left, sides.right, length, sides.right_windows, 0, middle); },
      [&] {
        halves[1] = FindLeftWindows(sides.left, sides.right, length, sides.right_windows, middle, left_count);
      });
  sides.right_windows.set.reset();
  RunBothSides(
      two_threads, [&] { left_result = LeftResult(halves, left_count, length); },
      [&] {
        LeftOfRight left_of_right(right_count);
        RecordFound(halves, left_of_right);
        right_result =
            RightResult(sides.right_windows.first, left_of_right, length, right_count, distinct.common);
      });
  return distinct;
}

// A side of at most L words: its whole-list shingle against the other side's.
SideResult MatchWholeList(const WordIds& ids, const WordIds& other, std::size_t length) {
  SideResult result;
  result.shingles = 1;
  if (other.size() <= length && ids == other) {
    result.found = 1;
    if (!ids.empty()) {
      const auto last = static_cast<std::uint32_t>(ids.size() - 1);
      result.passages.push_back({0, last, 0, last});
    }
  }
  return result;
}

// The characters of a text that its words first .. last span.
SourceSpan SpanOfWords(const WordSource& text, const SideWords& words, std::uint32_t first,
                       std::uint32_t last) {
  const std::size_t end = WithLineBreaks(text.line_breaks, [&](auto rule) {
    return WordEnd<decltype(rule)::value>(text.text, words.begins[last]);
  });
  return {words.begins[first], end};
}

std::vector<Passage> PlacePassages(const std::vector<WordPassage>& passages, const WordSource& text,
                                   const SideWords& words, const WordSource& other_text,
                                   const SideWords& other_words) {
  std::vector<Passage> placed;
  placed.reserve(passages.size());
  for (const WordPassage& p : passages) {
    placed.push_back({SpanOfWords(text, words, p.first, p.last),
                      SpanOfWords(other_text, other_words, p.other_first, p.other_last)});
  }
  return placed;
}

Comparison ToComparison(const SideResult& side) {
  return {side.shingles, side.found, ExtendedPercent(side.found, side.shingles)};
}

Matches MatchTexts(const WordSource& left, const WordSource& right, const WordFilters& filters,
                   std::int32_t shingle_length, MatchThreads threads) {
  if (left.text.size() > kNone || right.text.size() > kNone) {
    throw std::length_error("A text of 4 GiB or more cannot be matched");
  }
  Matches matches;
  if (shingle_length < 1) {
    // Every shingle is the empty Text: all are found, and no word is shown.
    const ShingleCount left_count = CountFoundShingles(left, right, filters, shingle_length, false);
    const ShingleCount right_count = CountFoundShingles(right, left, filters, shingle_length, false);
    matches.left_in_right = {left_count.left_shingles, left_count.found,
                             ExtendedPercent(left_count.found, left_count.left_shingles)};
    matches.right_in_left = {right_count.left_shingles, right_count.found,
                             ExtendedPercent(right_count.found, right_count.left_shingles)};
    matches.distinct_common = 1;
    matches.distinct_union = 1;
    return matches;
  }
  const auto length = static_cast<std::size_t>(shingle_length);
  BothSides sides;
  const bool two_threads = TwoThreads(threads, left.text.size(), right.text.size());
  ReadBothSides(left, right, filters, length, two_threads, sides);
  SideResult left_result, right_result;
  DistinctWindows distinct = MatchWindows(sides, length, two_threads, left_result, right_result);
  // A side of at most L words has its one whole-list shingle, which has no
  // trailing space, so only the other side's whole-list shingle can equal it.
  const SideWords& left_words = sides.left;
  const SideWords& right_words = sides.right;
  const bool left_whole = left_words.Windows(length) == 0;
  const bool right_whole = right_words.Windows(length) == 0;
  if (left_whole) {
    left_result = MatchWholeList(left_words.ids, right_words.ids, length);
    distinct.left = 1;
  }
  if (right_whole) {
    right_result = MatchWholeList(right_words.ids, left_words.ids, length);
    distinct.right = 1;
  }
  if (left_whole && right_whole) distinct.common = left_result.found;
  matches.distinct_common = distinct.common;
  matches.distinct_union = distinct.left + distinct.right - distinct.common;
  matches.left_in_right = ToComparison(left_result);
  matches.right_in_left = ToComparison(right_result);
  RunBothSides(
      two_threads,
      [&] {
        matches.left_passages = PlacePassages(left_result.passages, left, left_words, right, right_words);
      },
      [&] {
        matches.right_passages = PlacePassages(right_result.passages, right, right_words, left, left_words);
      });
  return matches;
}

// The first run of a source map that begins after a given character.
using RunAfter = SourceMap::const_iterator;

// The source position of the character at `at` of a converted text, whose
// next run is `next`: where it begins, or with `end`, where it ends. A
// character that no run covers takes the end of the run before it.
std::size_t SourceOf(const SourceMap& map, RunAfter next, std::size_t at, bool end) {
  if (next == map.begin()) return 0;
  const SourceRun& run = *(next - 1);
  const std::size_t source_end = std::size_t{run.source_begin} + run.source_length;
  if (at >= std::size_t{run.text_begin} + run.text_length) return source_end;
  if (run.text_length == run.source_length) return run.source_begin + (at - run.text_begin) + end;
  return end ? source_end : run.source_begin;
}

// The stretch of the source that the characters of `span` came from;
// run_after(at) gives the first run that begins after character `at`.
template <typename RunAfterOf>
SourceSpan ToSource(const SourceMap& map, SourceSpan span, RunAfterOf run_after) {
  if (span.begin == span.end) return {0, 0};
  const RunAfter first = run_after(span.begin);
  const RunAfter last = run_after(span.end - 1);
  const std::size_t first_begin = SourceOf(map, first, span.begin, false);
  const std::size_t last_begin = SourceOf(map, last, span.end - 1, false);
  // The parser may move text (out of a table, say), so the last word can
  // come from before the first.
  return {std::min(first_begin, last_begin),
          std::max(SourceOf(map, first, span.begin, true), SourceOf(map, last, span.end - 1, true))};
}

// One side after the HTML step: what the comparison splits, and, when that
// is the converted text, where its characters came from in the source.
struct Converted {
  Text text;
  SourceMap map;
  WordSource words;
  bool mapped = false;
};

void ToSource(const Converted& own, const Converted& other, std::vector<Passage>& passages) {
  // The passages come in order of position, so their runs are found by
  // walking on; their counterparts may lie anywhere.
  RunAfter walked = own.map.begin();
  const auto walk_to = [&](std::size_t at) {
    while (walked != own.map.end() && walked->text_begin <= at) ++walked;
    return walked;
  };
  const auto search = [&other](std::size_t at) {
    return std::upper_bound(other.map.begin(), other.map.end(), at,
                            [](std::size_t a, const SourceRun& r) { return a < r.text_begin; });
  };
  for (Passage& passage : passages) {
    if (own.mapped) passage.span = ToSource(own.map, passage.span, walk_to);
    if (other.mapped) passage.counterpart = ToSource(other.map, passage.counterpart, search);
  }
}

// Runs the HTML step on both sources, left first; on two threads at once,
// since neither conversion reads the other. A source without markup is
// split as it is, its line breaks separating words as the blanks that the
// step would make of them: that gives the same words, already in their
// places in the source.
void ConvertBoth(const Text& left, const Text& right, const HtmlConverter* html, bool at_once,
                 Converted& left_out, Converted& right_out) {
  if (html == nullptr) throw std::runtime_error(kNoHtmlConverter);
  const auto convert = [html](const Text& source, Converted& out) {
    if (html->IsPlainText(source)) {
      out.words = {source, LineBreaks::kSeparate};
      return;
    }
    out.text = html->HtmlToTextWithSources(source, out.map);
    out.words = {out.text};
    out.mapped = true;
  };
  RunBothSides(at_once, [&] { convert(left, left_out); }, [&] { convert(right, right_out); });
}

}  // namespace

Matches FindMatches(const Text& left, const Text& right, const CompareOptions& options,
                    const HtmlConverter* html, MatchThreads threads) {
  const WordFilters filters{options.drop_stop_words, options.truncate_words};
  if (!options.drop_html) {
    return MatchTexts(WordSource{left}, WordSource{right}, filters, options.shingle_length, threads);
  }
  Converted left_html, right_html;
  const bool two_threads = TwoThreads(threads, left.size(), right.size());
  ConvertBoth(left, right, html, two_threads, left_html, right_html);
  Matches matches =
      MatchTexts(left_html.words, right_html.words, filters, options.shingle_length, threads);
  RunBothSides(
      two_threads, [&] { ToSource(left_html, right_html, matches.left_passages); },
      [&] { ToSource(right_html, left_html, matches.right_passages); });
  return matches;
}

}  // namespace udShingles
