#include "engine/matches.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/percent.h"
#include "engine/shingle_matcher.h"
#include "text/cp1251.h"

namespace udShingles {
namespace {

using WordId = std::uint32_t;
using WordIds = std::vector<WordId>;
constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

// Visits the words of `text` that the comparison keeps, in order, as
// on_word(begin, end, letters): the characters [begin, end) of `text` that the
// word was read from (CR LF pairs inside it included) and its letters,
// lowercased and filtered as CountFoundShingles reads them.
template <typename OnWord>
void ForEachWord(std::string_view text, const WordFilters& filters, OnWord on_word) {
  std::string word;
  std::size_t begin = 0;
  std::size_t end = 0;
  const auto finish_word = [&] {
    if (!(filters.drop_stop_words && IsStopWord(word))) {
      const std::size_t kept = filters.truncate_words ? TruncatedLength(word.size()) : word.size();
      on_word(begin, end, std::string_view(word).substr(0, kept));
    }
    word.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsWordChar(c)) {
      if (word.empty()) begin = i;
      word.push_back(static_cast<char>(cp1251::ToLower(static_cast<unsigned char>(c))));
      end = i + 1;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;  // a deleted CR LF pair: the words around it join
    } else if (!word.empty()) {
      finish_word();
    }
  }
  if (!word.empty()) finish_word();
}

// Gives every distinct word an id shared by both texts.
class WordInterner {
 public:
  WordId Intern(std::string_view word) {
    const auto [entry, added] = ids_.try_emplace(std::string(word), static_cast<WordId>(ids_.size()));
    return entry->second;
  }

 private:
  std::unordered_map<std::string, WordId> ids_;
};

WordIds ToWordIds(std::string_view text, const WordFilters& filters, WordInterner& interner) {
  WordIds ids;
  ForEachWord(text, filters, [&](std::size_t, std::size_t, std::string_view letters) {
    ids.push_back(interner.Intern(letters));
  });
  return ids;
}

// The windows of L words of one side, each distinct window once, found by
// content; a lookup gives the start of its first occurrence.
class WindowIndex {
 public:
  WindowIndex(const WordIds& ids, std::size_t length) : ids_(ids), length_(length) {
    const std::size_t windows = ids.size() - length;
    slots_.assign(std::max<std::size_t>(16, std::bit_ceil(2 * windows)), kFree);
    ForEachWindowHash(ids, windows, length, [&](std::size_t start, std::uint64_t hash) {
      if (Insert(static_cast<std::uint32_t>(start), hash)) ++distinct_;
    });
  }

  std::size_t distinct() const { return distinct_; }

  // The first start of a window equal to `window`, or kNone.
  std::uint32_t Find(const WordId* window, std::uint64_t hash) const {
    for (std::size_t slot = hash & Mask();; slot = (slot + 1) & Mask()) {
      const std::uint32_t start = slots_[slot];
      if (start == kFree) return kNone;
      if (std::equal(window, window + length_, ids_.data() + start)) return start;
    }
  }

  // Calls visit(start, hash) for windows 0 .. windows - 1 of `ids`.
  template <typename Visit>
  static void ForEachWindowHash(const WordIds& ids, std::size_t windows, std::size_t length,
                                Visit visit) {
    std::uint64_t top_power = 1;
    for (std::size_t k = 1; k < length; ++k) top_power *= kBase;
    std::uint64_t hash = 0;
    for (std::size_t k = 0; k < length && windows > 0; ++k) hash = hash * kBase + Weight(ids[k]);
    for (std::size_t start = 0; start < windows; ++start) {
      if (start > 0) {
        hash = (hash - Weight(ids[start - 1]) * top_power) * kBase +
               Weight(ids[start + length - 1]);
      }
      visit(start, Spread(hash));
    }
  }

 private:
  static constexpr std::uint32_t kFree = kNone;
  static constexpr std::uint64_t kBase = 0x9E3779B97F4A7C15ULL;
  static std::uint64_t Weight(WordId id) { return std::uint64_t{id} + 1; }
  static std::uint64_t Spread(std::uint64_t hash) {
    hash ^= hash >> 31;
    hash *= 0xD6E8FEB86659FD93ULL;
    return hash ^ (hash >> 32);
  }

  std::size_t Mask() const { return slots_.size() - 1; }

  // Whether the window at `start` was new.
  bool Insert(std::uint32_t start, std::uint64_t hash) {
    std::size_t slot = hash & Mask();
    for (; slots_[slot] != kFree; slot = (slot + 1) & Mask()) {
      if (std::equal(ids_.data() + start, ids_.data() + start + length_,
                     ids_.data() + slots_[slot])) {
        return false;
      }
    }
    slots_[slot] = start;
    return true;
  }

  const WordIds& ids_;
  std::size_t length_;
  std::vector<std::uint32_t> slots_;
  std::size_t distinct_ = 0;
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
};

// Reads the windows of `ids` against `other`: counts those found, groups the
// words they cover into passages, and counts the distinct windows found (each
// counted at its first occurrence in `own`).
SideResult MatchWindows(const WordIds& ids, const WindowIndex& own, const WindowIndex& other,
                        std::size_t length, std::uint64_t& distinct_common) {
  SideResult result;
  const std::size_t windows = ids.size() - length;
  result.shingles = windows;
  std::uint32_t run_end = 0;  // one past the last word of the open passage
  WindowIndex::ForEachWindowHash(ids, windows, length, [&](std::size_t start, std::uint64_t hash) {
    const WordId* window = ids.data() + start;
    const std::uint32_t twin = other.Find(window, hash);
    if (twin == kNone) return;
    ++result.found;
    if (own.Find(window, hash) == start) ++distinct_common;
    const auto first = static_cast<std::uint32_t>(start);
    const auto end = static_cast<std::uint32_t>(start + length);
    if (!result.passages.empty() && first <= run_end) {
      result.passages.back().last = end - 1;
    } else {
      result.passages.push_back({first, end - 1, twin, static_cast<std::uint32_t>(twin + length - 1)});
    }
    run_end = end;
  });
  return result;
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

// The source spans of the words of `text` at `indexes` (sorted, distinct).
std::vector<SourceSpan> SpansOfWords(std::string_view text, const WordFilters& filters,
                                     const std::vector<std::uint32_t>& indexes) {
  std::vector<SourceSpan> spans;
  spans.reserve(indexes.size());
  std::uint32_t index = 0;
  ForEachWord(text, filters, [&](std::size_t begin, std::size_t end, std::string_view) {
    if (spans.size() < indexes.size() && indexes[spans.size()] == index) spans.push_back({begin, end});
    ++index;
  });
  return spans;
}

// Turns passages in words into passages in characters of their texts.
void PlacePassages(const std::vector<WordPassage>& left, const std::vector<WordPassage>& right,
                   std::string_view left_text, std::string_view right_text,
                   const WordFilters& filters, Matches& matches) {
  std::vector<std::uint32_t> left_words, right_words;
  for (const WordPassage& p : left) {
    left_words.insert(left_words.end(), {p.first, p.last});
    right_words.insert(right_words.end(), {p.other_first, p.other_last});
  }
  for (const WordPassage& p : right) {
    right_words.insert(right_words.end(), {p.first, p.last});
    left_words.insert(left_words.end(), {p.other_first, p.other_last});
  }
  const auto sort_unique = [](std::vector<std::uint32_t>& words) {
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
  };
  sort_unique(left_words);
  sort_unique(right_words);
  const std::vector<SourceSpan> left_spans = SpansOfWords(left_text, filters, left_words);
  const std::vector<SourceSpan> right_spans = SpansOfWords(right_text, filters, right_words);
  const auto span = [](const std::vector<std::uint32_t>& words,
                       const std::vector<SourceSpan>& spans, std::uint32_t first,
                       std::uint32_t last) {
    const auto at = [&](std::uint32_t word) {
      return spans[std::lower_bound(words.begin(), words.end(), word) - words.begin()];
    };
    return SourceSpan{at(first).begin, at(last).end};
  };
  for (const WordPassage& p : left) {
    matches.left_passages.push_back({span(left_words, left_spans, p.first, p.last),
                                     span(right_words, right_spans, p.other_first, p.other_last)});
  }
  for (const WordPassage& p : right) {
    matches.right_passages.push_back({span(right_words, right_spans, p.first, p.last),
                                      span(left_words, left_spans, p.other_first, p.other_last)});
  }
}

Comparison ToComparison(const SideResult& side) {
  return {side.shingles, side.found, ExtendedPercent(side.found, side.shingles)};
}

Matches MatchTexts(std::string_view left, std::string_view right, const WordFilters& filters,
                   std::int32_t shingle_length) {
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
  WordInterner interner;
  const WordIds left_ids = ToWordIds(left, filters, interner);
  const WordIds right_ids = ToWordIds(right, filters, interner);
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
    const auto distinct_windows = [length](const WordIds& ids, bool whole) -> std::uint64_t {
      return whole ? 1 : WindowIndex(ids, length).distinct();
    };
    matches.distinct_common = left_result.found;
    matches.distinct_union = distinct_windows(left_ids, left_whole) +
                             distinct_windows(right_ids, right_whole) - left_result.found;
  } else {
    const WindowIndex left_index(left_ids, length);
    const WindowIndex right_index(right_ids, length);
    std::uint64_t common = 0, unused = 0;
    left_result = MatchWindows(left_ids, left_index, right_index, length, common);
    right_result = MatchWindows(right_ids, right_index, left_index, length, unused);
    matches.distinct_common = common;
    matches.distinct_union = left_index.distinct() + right_index.distinct() - common;
  }
  matches.left_in_right = ToComparison(left_result);
  matches.right_in_left = ToComparison(right_result);
  PlacePassages(left_result.passages, right_result.passages, left, right, filters, matches);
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

Text ConvertHtml(const Text& text, const HtmlConverter* html, SourceMap& map) {
  if (html == nullptr) throw std::runtime_error("HTML stripping is not available");
  return html->HtmlToTextWithSources(text, map);
}

}  // namespace

Matches FindMatches(const Text& left, const Text& right, const CompareOptions& options,
                    const HtmlConverter* html) {
  const WordFilters filters{options.drop_stop_words, options.truncate_words};
  if (!options.drop_html) return MatchTexts(left, right, filters, options.shingle_length);
  SourceMap left_map, right_map;
  const Text left_text = ConvertHtml(left, html, left_map);  // the left text first
  const Text right_text = ConvertHtml(right, html, right_map);
  Matches matches = MatchTexts(left_text, right_text, filters, options.shingle_length);
  ToSource(left_map, right_map, matches.left_passages);
  ToSource(right_map, left_map, matches.right_passages);
  return matches;
}

}  // namespace udShingles
