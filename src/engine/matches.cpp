#include "engine/matches.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "engine/both_sides.h"
#include "engine/percent.h"
#include "engine/shingle_matcher.h"
#include "engine/word_ids.h"
#include "port/port.h"

namespace udShingles {
namespace {

constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

// The words of one text: their ids and where each starts.
struct SideWords {
  WordIds ids;
  std::vector<std::uint32_t> begins;
};

SideWords ReadWords(std::string_view text, const WordFilters& filters, WordInterner& interner) {
  SideWords words;
  ReserveForWords(words.ids, text.size());
  ReserveForWords(words.begins, text.size());
  ForEachWord<LineBreaks::kDeletePairs>(text, filters, [&](std::size_t begin, std::string_view letters) {
    words.ids.push_back(interner.Intern(letters));
    words.begins.push_back(static_cast<std::uint32_t>(begin));
  });
  return words;
}

// Whether to share the work on texts of these sizes between two threads.
bool TwoThreads(MatchThreads threads, std::size_t left_bytes, std::size_t right_bytes) {
  return threads == MatchThreads::kAlwaysTwo || WorthTwoThreads(left_bytes, right_bytes);
}

// Reads the words of both texts with ids shared by both. On two threads, each
// text is read with an interner of its own; the right text's ids are then
// renumbered into the left's.
void ReadBothWords(std::string_view left, std::string_view right, const WordFilters& filters,
                   bool at_once, SideWords& left_words, SideWords& right_words) {
  WordInterner left_interner, right_interner;
  RunBothSides(
      at_once, [&] { left_words = ReadWords(left, filters, left_interner); },
      [&] { right_words = ReadWords(right, filters, at_once ? right_interner : left_interner); });
  if (!at_once) return;
  RenumberWords(right_words.ids, right_interner.IdsInterned(left_interner), at_once);
}

// Which windows a table keeps: those whose hash has `index` in the bits that
// `mask` selects. Equal windows have equal hashes, so one table keeps all
// of them, and tables of different shares can be filled at once.
struct Share {
  std::uint64_t mask = 0;
  std::uint64_t index = 0;

  static Share All() { return {0, 0}; }
  static Share Half(std::uint64_t index) { return {1, index}; }
  // The half of the hashes that `hash` lies in.
  static std::size_t HalfOf(std::uint64_t hash) { return hash & 1; }
  bool Owns(std::uint64_t hash) const { return (hash & mask) == index; }
};

// The distinct windows of L words of both texts that one share owns, each
// kept as the number of its first occurrence: left windows are numbered by
// their start, right windows after the last left one. A slot holds the lower
// half of a window's hash above and its number + 1 below (0 marks a free
// slot); the upper half picks the slot.
class WindowTable {
 public:
  // Room for `windows` windows at most two thirds full: fresh memory costs
  // more than the longer runs of taken slots that a new window walks.
  WindowTable(const WordIds& left, const WordIds& right, std::size_t length, Share share,
              std::size_t windows)
      : ids_{&left, &right},
        length_(length),
        left_windows_(left.size() - length),
        share_(share),
        slots_(std::max<std::size_t>(16, windows + windows / 2)) {}

  bool Owns(std::uint64_t hash) const { return share_.Owns(hash); }

  // The number of the first window equal to window `number`: `number`
  // itself, from now on kept, when no equal window came before it.
  std::uint32_t Add(std::uint32_t number, std::uint64_t hash) {
    const WordId* window = WindowOf(number);
    const std::uint64_t fingerprint = SlotArray::Fingerprint(hash);
    for (std::size_t slot = slots_.FirstSlotOf(hash);; slot = slots_.Next(slot)) {
      const std::uint64_t stored = slots_[slot];
      if (stored == 0) {
        slots_[slot] = (fingerprint << 32) | (std::uint64_t{number} + 1);
        ++distinct_;
        return number;
      }
      if ((stored >> 32) != fingerprint) continue;
      const auto first = static_cast<std::uint32_t>((stored & 0xFFFFFFFF) - 1);
      if (std::equal(window, window + length_, WindowOf(first))) return first;
    }
  }

  // Asks memory for the slot where an Add of `hash` starts, if this share
  // owns the hash. A hash of another share asks for the first slot instead,
  // which stays cached: a branch on the hash would mispredict half the time.
  void Prefetch(std::uint64_t hash) const {
    slots_.Prefetch(hash & (std::uint64_t{0} - Owns(hash)));
  }

  // The number of windows kept.
  std::uint64_t distinct() const { return distinct_; }

 private:
  const WordId* WindowOf(std::uint32_t number) const {
    return number < left_windows_ ? ids_[0]->data() + number
                                  : ids_[1]->data() + (number - left_windows_);
  }

  const WordIds* ids_[2];
  std::size_t length_;
  std::size_t left_windows_;
  Share share_;
  SlotArray slots_;
  std::uint64_t distinct_ = 0;
};

// A table's use of ForEachWindow where it only hashes.
struct NoTable {
  void Prefetch(std::uint64_t) const {}
};

// The number of windows of `ids` (more than L words) in each half of the
// hashes.
std::array<std::size_t, 2> WindowsByHalf(const WordIds& ids, std::size_t length) {
  std::array<std::size_t, 2> windows{};
  ForEachWindow(ids, 0, ids.size() - length, length, NoTable{},
                [&](std::size_t, std::uint64_t hash) { ++windows[Share::HalfOf(hash)]; });
  return windows;
}

// One value a window.
using PerWindow = LargeArray<std::uint32_t>;

// What the tables tell of each window. Each value is written by the share
// that owns its window, so shares filled at once never write the same one.
struct WindowLinks {
  WindowLinks(std::size_t left_windows, std::size_t right_windows)
      : first_left(left_windows), left_twin(left_windows), right_twin(right_windows) {}

  // For each left window, the start of the first left window equal to it.
  PerWindow first_left;
  // For each left window that is its own first, the start of the first
  // right window equal to it, or kNone.
  PerWindow left_twin;
  // For each right window, the start of the first left window equal to it,
  // or kNone.
  PerWindow right_twin;
};

struct ShareCounts {
  std::uint64_t distinct = 0;  // distinct windows of both texts
  std::uint64_t common = 0;    // of them, those both texts hold
};

// Visits, in order, the windows 0 .. windows - 1 of `ids` that the table's
// share owns, as ForEachWindow visits windows. The others are passed over a
// batch at a time: a branch on each hash would mispredict half the time.
template <typename Visit>
void ForEachOwnedWindow(const WordIds& ids, std::size_t windows, std::size_t length,
                        const WindowTable& table, Visit visit) {
  constexpr std::size_t kBatch = 64;
  std::array<std::pair<std::size_t, std::uint64_t>, kBatch> owned;  // start and hash
  std::size_t count = 0;
  const auto visit_owned = [&] {
    for (std::size_t i = 0; i < count; ++i) visit(owned[i].first, owned[i].second);
    count = 0;
  };
  ForEachWindow(ids, 0, windows, length, table, [&](std::size_t start, std::uint64_t hash) {
    owned[count] = {start, hash};
    count += table.Owns(hash);
    if (count == kBatch) visit_owned();
  });
  visit_owned();
}

// Links the `windows` windows that `share` owns. All left windows go in
// before any right one, each side in order of start, so the first start kept
// of either side is its smallest.
ShareCounts LinkWindows(const WordIds& left, const WordIds& right, std::size_t length, Share share,
                        std::size_t windows, WindowLinks& links) {
  const std::size_t left_windows = left.size() - length;
  const std::size_t right_windows = right.size() - length;
  WindowTable table(left, right, length, share, windows);
  ForEachOwnedWindow(left, left_windows, length, table, [&](std::size_t start, std::uint64_t hash) {
    const std::uint32_t first = table.Add(static_cast<std::uint32_t>(start), hash);
    links.first_left[start] = first;
    if (first == start) links.left_twin[start] = kNone;
  });
  // The right window at `twin_right` equals the left window at `twin_left`.
  // When the words that follow both agree up to a later right window, that
  // window equals the left window as far on from twin_left, whose first left
  // start is known: a copied run costs no probe of the table, also across
  // the windows of other shares.
  ShareCounts counts;
  std::size_t twin_left = kNone, twin_right = 0;
  ForEachOwnedWindow(right, right_windows, length, table, [&](std::size_t start, std::uint64_t hash) {
    const std::size_t ahead = start - twin_right;
    std::uint32_t first_left;
    if (twin_left != kNone && twin_left + ahead < left_windows &&
        std::equal(right.begin() + twin_right + length, right.begin() + start + length,
                   left.begin() + twin_left + length)) {
      twin_left += ahead;
      first_left = links.first_left[twin_left];
    } else {
      const std::uint32_t first = table.Add(static_cast<std::uint32_t>(left_windows + start), hash);
      first_left = first < left_windows ? first : kNone;
      twin_left = first_left;
    }
    twin_right = start;
    links.right_twin[start] = first_left;
    if (first_left != kNone && links.left_twin[first_left] == kNone) {
      links.left_twin[first_left] = static_cast<std::uint32_t>(start);
      ++counts.common;
    }
  });
  counts.distinct = table.distinct();
  return counts;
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

SideResult LeftResult(const WindowLinks& links, std::size_t left_windows, std::size_t length) {
  SideResult result;
  result.shingles = left_windows;
  constexpr std::size_t kAhead = 16;
  for (std::size_t start = 0; start < left_windows; ++start) {
    if (start + kAhead < left_windows) port::Prefetch(&links.left_twin[links.first_left[start + kAhead]]);
    const std::uint32_t twin = links.left_twin[links.first_left[start]];
    if (twin != kNone) result.Found(start, length, twin);
  }
  return result;
}

SideResult RightResult(const WindowLinks& links, std::size_t right_windows, std::size_t length) {
  SideResult result;
  result.shingles = right_windows;
  for (std::size_t start = 0; start < right_windows; ++start) {
    if (links.right_twin[start] != kNone) result.Found(start, length, links.right_twin[start]);
  }
  return result;
}

// Both sides have windows: tells for each window whether and where the other
// side has it. With two threads, each links the windows of half the hashes,
// and the same links come out.
void MatchWindows(const WordIds& left, const WordIds& right, std::size_t length, bool two_threads,
                  SideResult& left_result, SideResult& right_result, Matches& matches) {
  const std::size_t left_windows = left.size() - length;
  const std::size_t right_windows = right.size() - length;
  WindowLinks links(left_windows, right_windows);
  ShareCounts counts[2];
  if (two_threads) {
    std::array<std::size_t, 2> left_halves, right_halves;
    RunBothSides(
        true, [&] { left_halves = WindowsByHalf(left, length); },
        [&] { right_halves = WindowsByHalf(right, length); });
    const auto link_half = [&](std::size_t half) {
      counts[half] = LinkWindows(left, right, length, Share::Half(half),
                                 left_halves[half] + right_halves[half], links);
    };
    RunBothSides(true, [&] { link_half(0); }, [&] { link_half(1); });
  } else {
    counts[0] = LinkWindows(left, right, length, Share::All(), left_windows + right_windows, links);
  }
  RunBothSides(
      two_threads, [&] { left_result = LeftResult(links, left_windows, length); },
      [&] { right_result = RightResult(links, right_windows, length); });
  matches.distinct_common = counts[0].common + counts[1].common;
  matches.distinct_union = counts[0].distinct + counts[1].distinct;
}

// The number of distinct windows of `ids` (more than L words).
std::uint64_t DistinctWindows(const WordIds& ids, std::size_t length) {
  const std::size_t windows = ids.size() - length;
  WindowTable table(ids, ids, length, Share::All(), windows);
  ForEachWindow(ids, 0, windows, length, table, [&](std::size_t start, std::uint64_t hash) {
    table.Add(static_cast<std::uint32_t>(start), hash);
  });
  return table.distinct();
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
SourceSpan SpanOfWords(std::string_view text, const SideWords& words, std::uint32_t first,
                       std::uint32_t last) {
  return {words.begins[first], WordEnd<LineBreaks::kDeletePairs>(text, words.begins[last])};
}

std::vector<Passage> PlacePassages(const std::vector<WordPassage>& passages, std::string_view text,
                                   const SideWords& words, std::string_view other_text,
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

Matches MatchTexts(std::string_view left, std::string_view right, const WordFilters& filters,
                   std::int32_t shingle_length, MatchThreads threads) {
  if (left.size() > kNone || right.size() > kNone) {
    throw std::length_error("A text of 4 GiB or more cannot be matched");
  }
  Matches matches;
  if (shingle_length < 1) {
    // Every shingle is the empty Text: all are found, and no word is shown.
    const ShingleCount left_count = CountFoundShingles(left, right, filters, shingle_length);
    const ShingleCount right_count = CountFoundShingles(right, left, filters, shingle_length);
    matches.left_in_right = {left_count.left_shingles, left_count.found,
                             ExtendedPercent(left_count.found, left_count.left_shingles)};
    matches.right_in_left = {right_count.left_shingles, right_count.found,
                             ExtendedPercent(right_count.found, right_count.left_shingles)};
    matches.distinct_common = 1;
    matches.distinct_union = 1;
    return matches;
  }
  SideWords left_words, right_words;
  const bool two_threads = TwoThreads(threads, left.size(), right.size());
  ReadBothWords(left, right, filters, two_threads, left_words, right_words);
  const WordIds& left_ids = left_words.ids;
  const WordIds& right_ids = right_words.ids;
  const auto length = static_cast<std::size_t>(shingle_length);
  const bool left_whole = left_ids.size() <= length;
  const bool right_whole = right_ids.size() <= length;

  SideResult left_result, right_result;
  if (left_whole || right_whole) {
    // A whole-list shingle has no trailing space, so it never equals a window.
    left_result = left_whole ? MatchWholeList(left_ids, right_ids, length)
                             : SideResult{left_ids.size() - length, 0, {}};
    right_result = right_whole ? MatchWholeList(right_ids, left_ids, length)
                               : SideResult{right_ids.size() - length, 0, {}};
    const auto distinct = [length](const WordIds& ids, bool whole) -> std::uint64_t {
      return whole ? 1 : DistinctWindows(ids, length);
    };
    matches.distinct_common = left_result.found;
    matches.distinct_union =
        distinct(left_ids, left_whole) + distinct(right_ids, right_whole) - left_result.found;
  } else {
    MatchWindows(left_ids, right_ids, length, two_threads, left_result, right_result, matches);
  }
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

// The source position of the character at `at` of a converted text: where
// it begins, or with `end`, where it ends. A character that no run covers
// takes the end of the run before it.
std::size_t SourceOf(const SourceMap& map, std::size_t at, bool end) {
  const auto next = std::upper_bound(map.begin(), map.end(), at,
                                     [](std::size_t a, const SourceRun& r) { return a < r.text_begin; });
  if (next == map.begin()) return 0;
  const SourceRun& run = *(next - 1);
  const std::size_t source_end = std::size_t{run.source_begin} + run.source_length;
  if (at >= std::size_t{run.text_begin} + run.text_length) return source_end;
  if (run.text_length == run.source_length) return run.source_begin + (at - run.text_begin) + end;
  return end ? source_end : run.source_begin;
}

// The stretch of the source that the characters of `span` came from.
SourceSpan ToSource(const SourceMap& map, SourceSpan span) {
  if (span.begin == span.end) return {0, 0};
  const std::size_t first_begin = SourceOf(map, span.begin, false);
  const std::size_t last_begin = SourceOf(map, span.end - 1, false);
  // The parser may move text (out of a table, say), so the last word can
  // come from before the first.
  return {std::min(first_begin, last_begin),
          std::max(SourceOf(map, span.begin, true), SourceOf(map, span.end - 1, true))};
}

void ToSource(const SourceMap& own, const SourceMap& other, std::vector<Passage>& passages) {
  for (Passage& passage : passages) {
    passage.span = ToSource(own, passage.span);
    passage.counterpart = ToSource(other, passage.counterpart);
  }
}

struct Converted {
  Text text;
  SourceMap map;
};

// Runs the HTML step on both sources, left first; on two threads at once,
// since neither conversion reads the other.
void ConvertBoth(const Text& left, const Text& right, const HtmlConverter* html, bool at_once,
                 Converted& left_out, Converted& right_out) {
  if (html == nullptr) throw std::runtime_error(kNoHtmlConverter);
  const auto convert = [html](const Text& source, Converted& out) {
    out.text = html->HtmlToTextWithSources(source, out.map);
  };
  RunBothSides(at_once, [&] { convert(left, left_out); }, [&] { convert(right, right_out); });
}

}  // namespace

Matches FindMatches(const Text& left, const Text& right, const CompareOptions& options,
                    const HtmlConverter* html, MatchThreads threads) {
  const WordFilters filters{options.drop_stop_words, options.truncate_words};
  if (!options.drop_html) return MatchTexts(left, right, filters, options.shingle_length, threads);
  Converted left_html, right_html;
  ConvertBoth(left, right, html, TwoThreads(threads, left.size(), right.size()), left_html, right_html);
  Matches matches =
      MatchTexts(left_html.text, right_html.text, filters, options.shingle_length, threads);
  ToSource(left_html.map, right_html.map, matches.left_passages);
  ToSource(right_html.map, left_html.map, matches.right_passages);
  return matches;
}

}  // namespace udShingles
