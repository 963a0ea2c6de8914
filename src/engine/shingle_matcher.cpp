#include "engine/shingle_matcher.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/both_sides.h"
#include "engine/udShingles.h"
#include "engine/window_set.h"
#include "engine/word_ids.h"
#include "port/port.h"

namespace udShingles {
namespace {

// A source is split a stretch at a time, so that its owner can give back
// each stretch as soon as its words are taken.
constexpr std::size_t kStretchBytes = std::size_t{4} << 20;

// The length of the first stretch of `text` to split on its own: at least
// kStretchBytes (or all of it), and ending just after a byte that ends a word
// whatever the line-break rule, so the stretches split into the words of the
// whole.
std::size_t StretchLength(std::string_view text) {
  const auto& letters = WordLetterTable();
  std::size_t end = std::min(text.size(), kStretchBytes);
  while (end < text.size()) {
    const char last = text[end - 1];
    if (letters[static_cast<unsigned char>(last)] == 0 && last != '\r' && last != '\n') break;
    ++end;
  }
  return end;
}

// Lowercases and splits `source` as SplitWords does on the lowercased text,
// with its line breaks counted as `kLineBreaks` says, applies the filters, and
// returns the words' ids.
template <LineBreaks kLineBreaks>
WordIds ToWordIds(const WordSource& source, const WordFilters& filters, WordInterner& interner) {
  WordIds ids;
  ReserveForWords(ids, source.text.size());
  const auto intern = [&](std::size_t, std::string_view word) {
    ids.push_back(interner.Intern(word));
  };
  for (std::string_view rest = source.text; !rest.empty();) {
    const std::string_view stretch = rest.substr(0, StretchLength(rest));
    ForEachWord<kLineBreaks>(stretch, filters, intern);
    if (source.on_split) source.on_split(stretch);
    rest.remove_prefix(stretch.size());
  }
  return ids;
}

WordIds ToWordIds(const WordSource& source, const WordFilters& filters, WordInterner& interner) {
  return WithLineBreaks(source.line_breaks, [&](auto rule) {
    return ToWordIds<decltype(rule)::value>(source, filters, interner);
  });
}

// One side's words: their ids and the interner that numbered them.
struct SideWords {
  WordInterner interner;
  WordIds ids;
};

// Renumbers the left words in the right side's numbering. A left word that
// the right side lacks becomes kAbsent, which no right window holds, so equal
// windows stay equal and no others become so.
void RenumberLeft(SideWords& left, const WordInterner& right_interner, bool two_threads) {
  RenumberWords(left.ids, left.interner.IdsIn(right_interner), two_threads);
}

}  // namespace

ShingleCount CountFoundShingles(std::string_view left, std::string_view right,
                                const WordFilters& filters, std::int32_t shingle_length) {
  return CountFoundShingles(WordSource{left}, WordSource{right}, filters, shingle_length, false);
}

ShingleCount CountFoundShingles(const WordSource& left, const WordSource& right,
                                const WordFilters& filters,
                                std::int32_t shingle_length, bool two_threads) {
  // A length below 1 makes every window the empty Text, which every right
  // list holds: all left shingles are found, and none need forming.
  if (shingle_length < 1) {
    WordInterner interner;
    const std::uint64_t left_words = ToWordIds(left, filters, interner).size();
    const std::uint64_t below_one = static_cast<std::uint64_t>(-static_cast<std::int64_t>(shingle_length));
    const std::uint64_t count = left_words > 0 || shingle_length < 0 ? left_words + below_one : 1;
    return {count, count};
  }

  // Each side is numbered by its own interner, so the two can be split at
  // once; the right windows are stored as soon as the right words are known.
  const auto length = static_cast<std::size_t>(shingle_length);
  SideWords left_words, right_words;
  std::optional<WindowSet> right_set;
  RunBothSides(
      two_threads, [&] { left_words.ids = ToWordIds(left, filters, left_words.interner); },
      [&] {
        right_words.ids = ToWordIds(right, filters, right_words.interner);
        if (right_words.ids.size() <= length) return;
        right_set.emplace(right_words.ids, right_words.ids.size() - length, length);
        StoreWindows(right_words.ids, length, *right_set, [](std::size_t, std::size_t, bool) {});
      });
  RenumberLeft(left_words, right_words.interner, two_threads);
  const WordIds& left_ids = left_words.ids;
  const WordIds& right_ids = right_words.ids;

  if (left_ids.size() <= length) {
    // One whole-list shingle, which only the other whole-list shingle can equal.
    return {1, right_ids.size() <= length && left_ids == right_ids ? 1u : 0u};
  }
  const std::uint64_t left_shingles = left_ids.size() - length;
  if (right_ids.size() <= length) return {left_shingles, 0};
  const std::size_t middle = left_shingles / 2;
  std::uint64_t found_before = 0, found_after = 0;
  const auto count_found = [&](std::size_t first, std::size_t last, std::uint64_t& found) {
    ForEachFoundWindow(left_ids, first, last, right_ids, length, *right_set,
                       [&found](std::size_t, std::size_t, bool) { ++found; });
  };
  RunBothSides(
      two_threads, [&] { count_found(0, middle, found_before); },
      [&] { count_found(middle, left_shingles, found_after); });
  return {left_shingles, found_before + found_after};
}

}  // namespace udShingles
