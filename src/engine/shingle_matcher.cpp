#include "engine/shingle_matcher.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/both_sides.h"
#include "engine/udShingles.h"
#include "text/cp1251.h"
#include "port/port.h"

namespace udShingles {
namespace {

using WordId = std::uint32_t;
using WordIds = std::vector<WordId>;

// The id of a word that the other side's interner never gave.
constexpr WordId kAbsent = std::numeric_limits<WordId>::max();

// For each byte: its lowercase form when it is a word character, else 0
// (byte 0 itself is never a word character).
const std::array<unsigned char, 256>& WordLetterTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> result{};
    for (int byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      if (IsWordChar(c)) result[byte] = cp1251::ToLower(static_cast<unsigned char>(byte));
    }
    return result;
  }();
  return table;
}

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  x ^= x >> 31;
  return x;
}

std::uint64_t HashBytes(std::string_view bytes) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ bytes.size();
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, bytes.data() + i, 8);
    hash = (hash ^ chunk) * 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 32;
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  return Mix(hash ^ tail);
}

// The smallest power of two of at least `slots` (and 16).
std::size_t TableCapacityFor(std::size_t slots) {
  std::size_t capacity = 16;
  while (capacity < slots) capacity *= 2;
  return capacity;
}

// Gives every distinct word a small integer id, the same id for equal words.
// Words of up to 7 letters, which are most words and every stem, are keyed by
// their letters packed into one integer, so finding them compares no bytes.
class WordInterner {
 public:
  WordId Intern(std::string_view word) {
    return word.size() <= kMaxPackedLength ? InternPacked(Pack(word)) : InternLong(word);
  }

  // For each id given here, the id that `other` gave the same word, or kAbsent.
  std::vector<WordId> IdsIn(const WordInterner& other) const {
    std::vector<WordId> ids(next_id_, kAbsent);
    for (const PackedSlot& entry : packed_) {
      if (entry.key != 0) ids[entry.id] = other.FindPacked(entry.key);
    }
    for (std::size_t index = 0; index < long_words_.size(); ++index) {
      ids[long_ids_[index]] = other.FindLong(long_words_[index], letters_);
    }
    return ids;
  }

 private:
  static constexpr std::size_t kMaxPackedLength = 7;

  // The letters in the low bytes and the length in the top byte: never 0.
  static std::uint64_t Pack(std::string_view word) {
    std::uint64_t key = 0;
    std::memcpy(&key, word.data(), word.size());
    return key | (static_cast<std::uint64_t>(word.size()) << 56);
  }

  struct PackedSlot {
    std::uint64_t key = 0;  // 0 marks a free slot
    WordId id = 0;
  };

  struct LongWord {
    std::uint64_t hash;
    std::size_t offset;
    std::size_t length;
  };

  WordId NextId() { return next_id_++; }

  // The slot that holds `key`, or the free slot where it would go.
  // REQUIRES: a free slot in packed_.
  std::size_t PackedSlotOf(std::uint64_t key) const {
    const std::size_t mask = packed_.size() - 1;
    std::size_t slot = Mix(key) & mask;
    while (packed_[slot].key != key && packed_[slot].key != 0) slot = (slot + 1) & mask;
    return slot;
  }

  WordId InternPacked(std::uint64_t key) {
    if ((packed_count_ + 1) * 2 > packed_.size()) GrowPacked();
    PackedSlot& entry = packed_[PackedSlotOf(key)];
    if (entry.key == 0) {
      entry = {key, NextId()};
      ++packed_count_;
    }
    return entry.id;
  }

  WordId FindPacked(std::uint64_t key) const {
    if (packed_.empty()) return kAbsent;
    const PackedSlot& entry = packed_[PackedSlotOf(key)];
    return entry.key == key ? entry.id : kAbsent;
  }

  void GrowPacked() {
    std::vector<PackedSlot> slots(TableCapacityFor(2 * (packed_count_ + 1)));
    for (const PackedSlot& entry : packed_) {
      if (entry.key == 0) continue;
      std::size_t slot = Mix(entry.key) & (slots.size() - 1);
      while (slots[slot].key != 0) slot = (slot + 1) & (slots.size() - 1);
      slots[slot] = entry;
    }
    packed_ = std::move(slots);
  }

  // The slot that holds `word` (with this hash), or the free slot where it
  // would go. REQUIRES: a free slot in long_slots_.
  std::size_t LongSlotOf(std::string_view word, std::uint64_t hash) const {
    const std::size_t mask = long_slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t stored = long_slots_[slot];
      if (stored == 0) return slot;
      const LongWord& entry = long_words_[stored - 1];
      if (entry.hash == hash && entry.length == word.size() &&
          std::memcmp(letters_.data() + entry.offset, word.data(), word.size()) == 0) {
        return slot;
      }
    }
  }

  WordId InternLong(std::string_view word) {
    if ((long_words_.size() + 1) * 2 > long_slots_.size()) GrowLong();
    const std::uint64_t hash = HashBytes(word);
    std::uint32_t& stored = long_slots_[LongSlotOf(word, hash)];
    if (stored == 0) {
      stored = static_cast<std::uint32_t>(long_words_.size() + 1);
      long_words_.push_back({hash, letters_.size(), word.size()});
      long_ids_.push_back(NextId());
      letters_.append(word);
    }
    return long_ids_[stored - 1];
  }

  // The id of a long word of another interner, whose letters are in `letters`.
  WordId FindLong(const LongWord& word, const std::string& letters) const {
    if (long_slots_.empty()) return kAbsent;
    const std::uint32_t stored =
        long_slots_[LongSlotOf(std::string_view(letters).substr(word.offset, word.length), word.hash)];
    return stored == 0 ? kAbsent : long_ids_[stored - 1];
  }

  void GrowLong() {
    std::vector<std::uint32_t> slots(TableCapacityFor(2 * (long_words_.size() + 1)));
    for (std::size_t index = 0; index < long_words_.size(); ++index) {
      std::size_t slot = long_words_[index].hash & (slots.size() - 1);
      while (slots[slot] != 0) slot = (slot + 1) & (slots.size() - 1);
      slots[slot] = static_cast<std::uint32_t>(index + 1);
    }
    long_slots_ = std::move(slots);
  }

  WordId next_id_ = 0;
  std::vector<PackedSlot> packed_;
  std::size_t packed_count_ = 0;
  std::vector<std::uint32_t> long_slots_;  // index into long_words_ + 1, or 0 when free
  std::vector<LongWord> long_words_;
  std::vector<WordId> long_ids_;
  std::string letters_;  // every distinct long word, back to back
};

// Lowercases and splits `text` as SplitWords does on the lowercased text,
// with its line breaks counted as `kLineBreaks` says, applies the filters, and
// returns the words' ids.
template <LineBreaks kLineBreaks>
WordIds ToWordIds(std::string_view text, const WordFilters& filters, WordInterner& interner) {
  const auto& letters = WordLetterTable();
  WordIds ids;
  // Reserving the most words a text can hold costs address space only; the
  // pages are touched as ids arrive.
  ids.reserve(text.size() / 2 + 1);
  port::AdviseHugePages(ids.data(), ids.capacity() * sizeof(WordId));
  std::string word(64, '\0');
  std::size_t length = 0;
  const auto finish_word = [&] {
    const std::string_view letters_of_word(word.data(), length);
    length = 0;
    if (filters.drop_stop_words && IsStopWord(letters_of_word)) return;
    const std::size_t kept =
        filters.truncate_words ? TruncatedLength(letters_of_word.size()) : letters_of_word.size();
    ids.push_back(interner.Intern(letters_of_word.substr(0, kept)));
  };
  const char* const data = text.data();
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char letter = letters[static_cast<unsigned char>(data[i])];
    if (letter != 0) {
      if (length == word.size()) word.resize(2 * length);
      word[length++] = static_cast<char>(letter);
    } else if (kLineBreaks == LineBreaks::kDeletePairs && data[i] == '\r' && i + 1 < size &&
               data[i + 1] == '\n') {
      ++i;  // a deleted CR LF pair: the words around it join
    } else if (kLineBreaks == LineBreaks::kDeleteAll && (data[i] == '\r' || data[i] == '\n')) {
      // a deleted line break: the words around it join
    } else if (length != 0) {
      finish_word();
    }
  }
  if (length != 0) finish_word();
  return ids;
}

WordIds ToWordIds(WordSource source, const WordFilters& filters, WordInterner& interner) {
  switch (source.line_breaks) {
    case LineBreaks::kDeleteAll:
      return ToWordIds<LineBreaks::kDeleteAll>(source.text, filters, interner);
    case LineBreaks::kSeparate:
      return ToWordIds<LineBreaks::kSeparate>(source.text, filters, interner);
    case LineBreaks::kDeletePairs:
      break;
  }
  return ToWordIds<LineBreaks::kDeletePairs>(source.text, filters, interner);
}

// The rolling hash of windows of `length` ids: the sum of (id + 1) * B^(length-1-k)
// modulo 2^64, with B odd. It is mixed once per window before use, so its
// weak low bits never pick a slot.
class WindowHasher {
 public:
  explicit WindowHasher(std::size_t length) : top_power_(Power(length - 1)) {}

  std::uint64_t First(const WordId* window, std::size_t length) const {
    std::uint64_t hash = 0;
    for (std::size_t k = 0; k < length; ++k) hash = hash * kBase + Weight(window[k]);
    return hash;
  }
  // The hash of the window one word further on: `leaving` drops out at the
  // front, `entering` comes in at the back.
  std::uint64_t Roll(std::uint64_t hash, WordId leaving, WordId entering) const {
    return (hash - Weight(leaving) * top_power_) * kBase + Weight(entering);
  }

 private:
  static constexpr std::uint64_t kBase = 0x9E3779B97F4A7C15ULL;

  static std::uint64_t Weight(WordId id) { return std::uint64_t{id} + 1; }

  static std::uint64_t Power(std::size_t exponent) {
    std::uint64_t result = 1, base = kBase;
    for (; exponent != 0; exponent >>= 1, base *= base) {
      if (exponent & 1) result *= base;
    }
    return result;
  }

  std::uint64_t top_power_;
};

// A zeroed array of 64-bit slots for a table that outgrows the caches. A
// large one comes straight from the system, which hands out zeroed pages,
// with huge pages asked for: the table is probed at random, and with
// ordinary pages nearly every probe would also miss the address cache.
class SlotArray {
 public:
  explicit SlotArray(std::size_t count) : count_(count), slots_(Allocate(count)) {}
  SlotArray(const SlotArray&) = delete;
  SlotArray& operator=(const SlotArray&) = delete;

  std::size_t size() const { return count_; }
  std::uint64_t& operator[](std::size_t i) { return slots_[i]; }
  std::uint64_t operator[](std::size_t i) const { return slots_[i]; }
  const std::uint64_t* data() const { return slots_.get(); }

 private:
  struct Release {
    std::size_t bytes;  // 0 for memory from the C++ heap
    void operator()(std::uint64_t* slots) const {
      if (bytes != 0) {
        port::FreePages(slots, bytes);
      } else {
        delete[] slots;
      }
    }
  };
  using Slots = std::unique_ptr<std::uint64_t[], Release>;

  static Slots Allocate(std::size_t count) {
    const std::size_t bytes = count * sizeof(std::uint64_t);
    if (bytes >= port::kHugePageWorthy) {
      return Slots(static_cast<std::uint64_t*>(port::AllocatePages(bytes)), Release{bytes});
    }
    return Slots(new std::uint64_t[count](), Release{0});
  }

  std::size_t count_;
  Slots slots_;
};

// The set of distinct windows of the right text, keyed by the windows' mixed
// hashes. A slot holds the hash's fingerprint in its upper half and the
// window's start position + 1 below (0 marks a free slot).
// REQUIRES: fewer than 2^32 - 1 windows, so that a table index fits 32 bits.
class WindowSet {
 public:
  // Two slots a window: the table stays at most half full, where the runs
  // of taken slots that a window missing from the set must walk stay short.
  WindowSet(const WordIds& ids, std::size_t windows, std::size_t length)
      : ids_(ids), length_(length), slots_(std::max<std::size_t>(16, 2 * windows)) {}

  // The start of a stored window equal to `window`, or kNone.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t Find(const WordId* window, std::uint64_t hash) const {
    for (std::size_t slot = SlotOf(hash);; slot = Next(slot)) {
      const std::uint64_t stored = slots_[slot];
      if (stored == 0) return kNone;
      if ((stored >> 32) != Fingerprint(hash)) continue;
      const std::size_t start = (stored & 0xFFFFFFFF) - 1;
      if (std::equal(window, window + length_, ids_.data() + start)) return start;
    }
  }
  // Stores the window starting at `start` unless an equal one is stored;
  // returns the start of the stored one.
  std::size_t Insert(std::size_t start, std::uint64_t hash) {
    const WordId* window = ids_.data() + start;
    std::size_t slot = SlotOf(hash);
    for (;; slot = Next(slot)) {
      const std::uint64_t stored = slots_[slot];
      if (stored == 0) break;
      if ((stored >> 32) != Fingerprint(hash)) continue;
      const std::size_t other = (stored & 0xFFFFFFFF) - 1;
      if (std::equal(window, window + length_, ids_.data() + other)) return other;
    }
    slots_[slot] = (Fingerprint(hash) << 32) | (start + 1);
    return start;
  }

  // Asks memory for the slot where a Find or Insert of `hash` starts.
  void Prefetch(std::uint64_t hash) const {
    port::Prefetch(slots_.data() + SlotOf(hash));
  }

 private:
  // The upper half of a mixed hash picks the slot, scaled to the table's
  // size; the lower half is kept in the slot to rule out most unequal windows
  // without reading them.
  std::size_t SlotOf(std::uint64_t hash) const {
    return static_cast<std::size_t>(((hash >> 32) * slots_.size()) >> 32);
  }
  std::size_t Next(std::size_t slot) const { return slot + 1 == slots_.size() ? 0 : slot + 1; }
  static std::uint64_t Fingerprint(std::uint64_t hash) { return hash & 0xFFFFFFFF; }

  const WordIds& ids_;
  std::size_t length_;
  SlotArray slots_;
};

// Visits windows first .. last - 1 of `ids` in order with their mixed rolling
// hashes. The set's slots for the next block of windows are requested from
// memory while the current block is visited, so that the misses of a table
// much larger than the caches overlap instead of queueing.
template <typename Visit>
void ForEachWindow(const WordIds& ids, std::size_t first, std::size_t last, std::size_t length,
                   const WindowHasher& hasher, const WindowSet& set, Visit visit) {
  if (first >= last) return;
  constexpr std::size_t kBlock = 64;
  std::array<std::uint64_t, 2 * kBlock> hashes;  // the current block and the next
  std::uint64_t hash = hasher.First(ids.data() + first, length);
  std::size_t hashed = first;  // windows whose hash is in `hashes`
  const auto hash_ahead = [&](std::size_t count) {
    for (std::size_t end = std::min(last, hashed + count); hashed < end; ++hashed) {
      if (hashed > first) hash = hasher.Roll(hash, ids[hashed - 1], ids[hashed + length - 1]);
      const std::uint64_t mixed = Mix(hash);
      hashes[hashed % hashes.size()] = mixed;
      set.Prefetch(mixed);
    }
  };
  hash_ahead(kBlock);
  for (std::size_t block = first; block < last; block += kBlock) {
    hash_ahead(kBlock);
    const std::size_t end = std::min(last, block + kBlock);
    for (std::size_t start = block; start < end; ++start) {
      visit(start, hashes[start % hashes.size()]);
    }
  }
}

// Stores the right windows 0 .. right.size() - L - 1 in `set`.
void StoreWindows(const WordIds& right, std::size_t length, WindowSet& set) {
  const std::size_t windows = right.size() - length;
  // `twin` is the start of an earlier right window equal to the previous one.
  // When the words that follow both agree, the next window equals window
  // twin + 1, which is already represented in the set: no hashing or full
  // comparison is needed while a copied run goes on.
  std::size_t twin = WindowSet::kNone;
  ForEachWindow(right, 0, windows, length, WindowHasher(length), set,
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
  ForEachWindow(left, first, last, length, WindowHasher(length), set,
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

// Renumbers the left words in the right side's numbering, each half of them
// on a thread of its own when `two_threads` is set. A left word that the
// right side lacks becomes kAbsent, which no right window holds, so equal
// windows stay equal and no others become so.
void RenumberLeft(SideWords& left, const WordInterner& right_interner, bool two_threads) {
  const std::vector<WordId> right_ids = left.interner.IdsIn(right_interner);
  WordIds& ids = left.ids;
  const auto renumber = [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) ids[i] = right_ids[ids[i]];
  };
  const std::size_t middle = ids.size() / 2;
  RunBothSides(two_threads, [&] { renumber(0, middle); }, [&] { renumber(middle, ids.size()); });
}

}  // namespace

ShingleCount CountFoundShingles(std::string_view left, std::string_view right,
                                const WordFilters& filters, std::int32_t shingle_length) {
  return CountFoundShingles(WordSource{left}, WordSource{right}, filters, shingle_length, false);
}

ShingleCount CountFoundShingles(WordSource left, WordSource right, const WordFilters& filters,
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
