#include "engine/shingle_matcher.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <vector>

#include "engine/both_sides.h"
#include "engine/udShingles.h"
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
  switch (source.line_breaks) {
    case LineBreaks::kDeleteAll:
      return ToWordIds<LineBreaks::kDeleteAll>(source, filters, interner);
    case LineBreaks::kSeparate:
      return ToWordIds<LineBreaks::kSeparate>(source, filters, interner);
    case LineBreaks::kDeletePairs:
      break;
  }
  return ToWordIds<LineBreaks::kDeletePairs>(source, filters, interner);
}

// The set of distinct windows of the right text, keyed by the windows' mixed
// hashes: the largest table of a comparison. Its slots are 32 bits, two to
// each of the slot array's, with the window's start position + 1 in the low
// bits, as many as the largest start needs, and a fingerprint of the hash in
// the bits above (0 marks a free slot). The fingerprint rules out most
// unequal windows without reading them; the fewer its bits, the more of them
// are compared in full, but the count stays exact.
// REQUIRES: fewer than 2^32 - 1 windows, so that a start + 1 fits 32 bits.
class WindowSet {
 public:
  // Two slots a window: the table stays at most half full, where the runs
  // of taken slots that a window missing from the set must walk stay short.
  WindowSet(const WordIds& ids, std::size_t windows, std::size_t length)
      : ids_(ids),
        length_(length),
        start_bits_(std::bit_width(windows)),
        slots_(std::max<std::size_t>(8, windows)) {}

  // The start of a stored window equal to `window`, or kNone.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t Find(const WordId* window, std::uint64_t hash) const {
    const std::uint32_t fingerprint = FingerprintBits(hash);
    for (std::size_t slot = FirstSlotOf(hash);; slot = Next(slot)) {
      const std::uint32_t stored = At(slot);
      if (stored == 0) return kNone;
      if (Equal(stored, fingerprint, window)) return StartOf(stored);
    }
  }
  // Stores the window starting at `start` unless an equal one is stored;
  // returns the start of the stored one.
  std::size_t Insert(std::size_t start, std::uint64_t hash) {
    const std::uint32_t fingerprint = FingerprintBits(hash);
    std::size_t slot = FirstSlotOf(hash);
    for (;; slot = Next(slot)) {
      const std::uint32_t stored = At(slot);
      if (stored == 0) break;
      if (Equal(stored, fingerprint, ids_.data() + start)) return StartOf(stored);
    }
    slots_[slot / 2] |= std::uint64_t{fingerprint | static_cast<std::uint32_t>(start + 1)}
                        << (slot % 2 * 32);
    return start;
  }

  // Asks memory for the slot where a Find or Insert of `hash` starts.
  void Prefetch(std::uint64_t hash) const { slots_.PrefetchSlot(FirstSlotOf(hash) / 2); }

 private:
  std::size_t Slots() const { return 2 * slots_.size(); }
  std::size_t FirstSlotOf(std::uint64_t hash) const { return ((hash >> 32) * Slots()) >> 32; }
  std::size_t Next(std::size_t slot) const { return slot + 1 == Slots() ? 0 : slot + 1; }
  std::uint32_t At(std::size_t slot) const {
    return static_cast<std::uint32_t>(slots_[slot / 2] >> (slot % 2 * 32));
  }

  // The hash's fingerprint, in the bits above the start; its low bits, as
  // the high ones pick the slot.
  std::uint32_t FingerprintBits(std::uint64_t hash) const {
    return static_cast<std::uint32_t>((hash << start_bits_) & 0xFFFFFFFF);
  }
  std::size_t StartOf(std::uint32_t stored) const {
    return (stored & ((std::uint64_t{1} << start_bits_) - 1)) - 1;
  }
  bool Equal(std::uint32_t stored, std::uint32_t fingerprint, const WordId* window) const {
    return (std::uint64_t{stored} >> start_bits_ << start_bits_) == fingerprint &&
           std::equal(window, window + length_, ids_.data() + StartOf(stored));
  }

  const WordIds& ids_;
  std::size_t length_;
  int start_bits_;  // enough for the largest start + 1
  SlotArray slots_;
};

// Stores the right windows 0 .. right.size() - L - 1 in `set`.
void StoreWindows(const WordIds& right, std::size_t length, WindowSet& set) {
  const std::size_t windows = right.size() - length;
  // `twin` is the start of an earlier right window equal to the previous one.
  // When the words that follow both agree, the next window equals window
  // twin + 1, which is already represented in the set: no hashing or full
  // comparison is needed while a copied run goes on.
  std::size_t twin = WindowSet::kNone;
  ForEachWindow(right, 0, windows, length, set,
                [&](std::size_t start, std::uint64_t hash) {
                  if (twin != WindowSet::kNone && twin + 1 < start &&
                      right[twin + length] == right[start + length - 1]) {
                    ++twin;
                  } else {
                    twin = set.Insert(start, hash);
                  }
                });
}

// Counts the left windows first .. last - 1 that equal a right window in
// `set`. The left ids are in the right side's numbering.
std::uint64_t CountFoundWindows(const WordIds& left, std::size_t first, std::size_t last,
                                const WordIds& right, std::size_t length, const WindowSet& set) {
  const std::size_t right_windows = right.size() - length;
  std::uint64_t found = 0;
  std::size_t twin = WindowSet::kNone;  // as in StoreWindows
  ForEachWindow(left, first, last, length, set,
                [&](std::size_t start, std::uint64_t hash) {
                  if (twin != WindowSet::kNone && twin + 1 < right_windows &&
                      right[twin + length] == left[start + length - 1]) {
                    ++twin;
                  } else {
                    twin = set.Find(left.data() + start, hash);
                  }
                  if (twin != WindowSet::kNone) ++found;
                });
  return found;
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
        StoreWindows(right_words.ids, length, *right_set);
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
  RunBothSides(
      two_threads,
      [&] { found_before = CountFoundWindows(left_ids, 0, middle, right_ids, length, *right_set); },
      [&] {
        found_after =
            CountFoundWindows(left_ids, middle, left_shingles, right_ids, length, *right_set);
      });
  return {left_shingles, found_before + found_after};
}

}  // namespace udShingles
