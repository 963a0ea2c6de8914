#include "engine/matches.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string_view>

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

// Reads the words of both texts with ids shared by both. Two large texts are
// read at once, each with an interner of its own; the right text's ids are
// then renumbered into the left's.
void ReadBothWords(std::string_view left, std::string_view right, const WordFilters& filters,
                   SideWords& left_words, SideWords& right_words) {
  WordInterner left_interner, right_interner;
  const bool at_once = WorthTwoThreads(left.size(), right.size());
  RunBothSides(
      at_once, [&] { left_words = ReadWords(left, filters, left_interner); },
      [&] { right_words = ReadWords(right, filters, at_once ? right_interner : left_interner); });
  if (!at_once) return;
  RenumberWords(right_words.ids, right_interner.IdsInterned(left_interner), at_once);
}

enum Side { kLeft, kRight };

// The distinct windows of L words of both texts, each with its first start
// in either text. A slot holds the lower half of a window's hash above and
// its entry + 1 below (0 marks a free slot); the upper half picks the slot.
class WindowTable {
 public:
  struct Entry {
    std::uint32_t first[2] = {kNone, kNone};  // by Side
  };

  // Room for `windows` windows at most two thirds full.
  WindowTable(const WordIds& left, const WordIds& right, std::size_t length, std::size_t windows)
      : ids_{&left, &right}, length_(length), slots_(std::max<std::size_t>(16, windows + windows / 2)) {
    entries_.reserve(windows);
    port::AdviseHugePages(entries_.data(), entries_.capacity() * sizeof(Entry));
  }

  // Records the window of `side` at `start`; gives its entry.
  std::uint32_t Add(Side side, std::size_t start, std::uint64_t hash) {
    const WordId* window = ids_[side]->data() + start;
    const std::uint64_t fingerprint = SlotArray::Fingerprint(hash);
    for (std::size_t slot = slots_.FirstSlotOf(hash);; slot = slots_.Next(slot)) {
      const std::uint64_t stored = slots_[slot];
      if (stored == 0) {
        slots_[slot] = (fingerprint << 32) | (entries_.size() + 1);
        entries_.emplace_back().first[side] = static_cast<std::uint32_t>(start);
        return static_cast<std::uint32_t>(entries_.size() - 1);
      }
      if ((stored >> 32) != fingerprint) continue;
      const auto index = static_cast<std::uint32_t>((stored & 0xFFFFFFFF) - 1);
      Entry& entry = entries_[index];
      const Side known = entry.first[kLeft] != kNone ? kLeft : kRight;
      if (std::equal(window, window + length_, ids_[known]->data() + entry.first[known])) {
        if (entry.first[side] == kNone) entry.first[side] = static_cast<std::uint32_t>(start);
        return index;
      }
    }
  }

  // Records `start` as the first window of `side` in an entry that has none.
  void NoteFirst(std::uint32_t index, Side side, std::size_t start) {
    std::uint32_t& first = entries_[index].first[side];
    if (first == kNone) first = static_cast<std::uint32_t>(start);
  }

  void Prefetch(std::uint64_t hash) const { slots_.Prefetch(hash); }
  void PrefetchEntry(std::uint32_t index) const { port::Prefetch(entries_.data() + index); }

  const Entry& operator[](std::uint32_t index) const { return entries_[index]; }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  const WordIds* ids_[2];
  std::size_t length_;
  SlotArray slots_;
  std::vector<Entry> entries_;
};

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

// Both sides have windows: every window of both goes into one table, which
// then tells for each window whether and where the other side has it.
void MatchWindows(const WordIds& left, const WordIds& right, std::size_t length,
                  SideResult& left_result, SideResult& right_result, Matches& matches) {
  const std::size_t left_windows = left.size() - length;
  const std::size_t right_windows = right.size() - length;
  WindowTable table(left, right, length, left_windows + right_windows);
  const auto left_entries = std::make_unique_for_overwrite<std::uint32_t[]>(left_windows);
  port::AdviseHugePages(left_entries.get(), left_windows * sizeof(std::uint32_t));
  ForEachWindow(left, 0, left_windows, length, table, [&](std::size_t start, std::uint64_t hash) {
    left_entries[start] = table.Add(kLeft, start, hash);
  });
  // `twin` is the left start of a window equal to the previous right one.
  // When the words that follow both agree, the next right window equals the
  // left window twin + 1, whose entry is known: a copied run costs no
  // hashing or comparison.
  right_result.shingles = right_windows;
  std::uint32_t twin = kNone;
  ForEachWindow(right, 0, right_windows, length, table, [&](std::size_t start, std::uint64_t hash) {
    std::uint32_t entry;
    if (twin != kNone && twin + 1 < left_windows && left[twin + length] == right[start + length - 1]) {
      entry = left_entries[++twin];
      table.NoteFirst(entry, kRight, start);
    } else {
      entry = table.Add(kRight, start, hash);
      twin = table[entry].first[kLeft];
    }
    if (twin != kNone) right_result.Found(start, length, table[entry].first[kLeft]);
  });
  left_result.shingles = left_windows;
  constexpr std::size_t kAhead = 16;
  for (std::size_t start = 0; start < left_windows; ++start) {
    if (start + kAhead < left_windows) table.PrefetchEntry(left_entries[start + kAhead]);
    const std::uint32_t twin = table[left_entries[start]].first[kRight];
    if (twin != kNone) left_result.Found(start, length, twin);
  }
  std::uint64_t common = 0;
  for (const WindowTable::Entry& entry : table.entries()) {
    common += entry.first[kLeft] != kNone && entry.first[kRight] != kNone;
  }
  matches.distinct_common = common;
  matches.distinct_union = table.entries().size();
}

// The number of distinct windows of `ids` (more than L words).
std::uint64_t DistinctWindows(const WordIds& ids, std::size_t length) {
  const std::size_t windows = ids.size() - length;
  WindowTable table(ids, ids, length, windows);
  ForEachWindow(ids, 0, windows, length, table, [&](std::size_t start, std::uint64_t hash) {
    table.Add(kLeft, start, hash);
  });
  return table.entries().size();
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
                   std::int32_t shingle_length) {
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
  ReadBothWords(left, right, filters, left_words, right_words);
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
    MatchWindows(left_ids, right_ids, length, left_result, right_result, matches);
  }
  matches.left_in_right = ToComparison(left_result);
  matches.right_in_left = ToComparison(right_result);
  matches.left_passages = PlacePassages(left_result.passages, left, left_words, right, right_words);
  matches.right_passages = PlacePassages(right_result.passages, right, right_words, left, left_words);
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

// Runs the HTML step on both sources, left first; large sources convert at
// once on two threads, since neither conversion reads the other.
void ConvertBoth(const Text& left, const Text& right, const HtmlConverter* html,
                 Converted& left_out, Converted& right_out) {
  if (html == nullptr) throw std::runtime_error(kNoHtmlConverter);
  const auto convert = [html](const Text& source, Converted& out) {
    out.text = html->HtmlToTextWithSources(source, out.map);
  };
  RunBothSides(WorthTwoThreads(left.size(), right.size()), [&] { convert(left, left_out); },
               [&] { convert(right, right_out); });
}

}  // namespace

Matches FindMatches(const Text& left, const Text& right, const CompareOptions& options,
                    const HtmlConverter* html) {
  const WordFilters filters{options.drop_stop_words, options.truncate_words};
  if (!options.drop_html) return MatchTexts(left, right, filters, options.shingle_length);
  Converted left_html, right_html;
  ConvertBoth(left, right, html, left_html, right_html);
  Matches matches = MatchTexts(left_html.text, right_html.text, filters, options.shingle_length);
  ToSource(left_html.map, right_html.map, matches.left_passages);
  ToSource(right_html.map, left_html.map, matches.right_passages);
  return matches;
}

}  // namespace udShingles
