// What the score and the passages read texts with: the walk over a text's
// words, lowercased and filtered as the comparison reads them; integer ids
// for words, shared by equal words; and the hashed windows of L ids that a
// side's shingles become, with the zeroed arrays their tables live in.
//
// Internal to the engine: the routes keep their own tables of windows.

#ifndef VARNOLT_ENGINE_WORD_IDS_H_
#define VARNOLT_ENGINE_WORD_IDS_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/udShingles.h"
#include "port/port.h"

namespace udShingles {

using WordId = std::uint32_t;
using WordIds = std::vector<WordId>;

// The id of a word that an interner never gave.
inline constexpr WordId kAbsent = std::numeric_limits<WordId>::max();

// For each byte: its lowercase form when it is a word character, else 0
// (byte 0 itself is never a word character).
const std::array<unsigned char, 256>& WordLetterTable();

// Spreads every bit of `x` over the whole result.
inline std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  x ^= x >> 31;
  return x;
}

// A hash of any bytes, every bit of them mixed into the whole result.
inline std::uint64_t HashBytes(std::string_view bytes) {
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

// The number of bytes of the line break at `text[i]` that are deleted, which
// joins the words around it: 0 when there is none.
template <LineBreaks kLineBreaks>
std::size_t DeletedBreakAt(std::string_view text, std::size_t i) {
  switch (kLineBreaks) {
    case LineBreaks::kDeletePairs:
      return text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 0;
    case LineBreaks::kDeleteAll:
      return text[i] == '\r' || text[i] == '\n' ? 1 : 0;
    case LineBreaks::kSeparate:
      break;
  }
  return 0;
}

// Visits the words of `text` that the comparison keeps, in order, as
// on_word(begin, letters): where the word starts in `text`, and its letters
// lowercased, split as SplitWords splits the lowercased text (line breaks
// counted as `kLineBreaks` says), with the filters applied.
template <LineBreaks kLineBreaks, typename OnWord>
void ForEachWord(std::string_view text, const WordFilters& filters, OnWord on_word) {
  const auto& letters = WordLetterTable();
  std::string word(64, '\0');
  std::size_t length = 0;
  std::size_t begin = 0;
  const auto finish_word = [&] {
    const std::string_view whole(word.data(), length);
    length = 0;
    if (filters.drop_stop_words && IsStopWord(whole)) return;
    on_word(begin, whole.substr(0, filters.truncate_words ? TruncatedLength(whole.size()) : whole.size()));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char letter = letters[static_cast<unsigned char>(text[i])];
    if (letter != 0) {
      if (length == 0) begin = i;
      if (length == word.size()) word.resize(2 * length);
      word[length++] = static_cast<char>(letter);
    } else if (const std::size_t deleted = DeletedBreakAt<kLineBreaks>(text, i); deleted != 0) {
      i += deleted - 1;
    } else if (length != 0) {
      finish_word();
    }
  }
  if (length != 0) finish_word();
}

// Calls f(rule) with `line_breaks` as a compile-time constant (a
// std::integral_constant), so that a walk over words is made for each rule.
template <typename F>
decltype(auto) WithLineBreaks(LineBreaks line_breaks, F f) {
  switch (line_breaks) {
    case LineBreaks::kDeleteAll:
      return f(std::integral_constant<LineBreaks, LineBreaks::kDeleteAll>{});
    case LineBreaks::kSeparate:
      return f(std::integral_constant<LineBreaks, LineBreaks::kSeparate>{});
    case LineBreaks::kDeletePairs:
      break;
  }
  return f(std::integral_constant<LineBreaks, LineBreaks::kDeletePairs>{});
}

// One past the last letter of the word of `text` that starts at `begin`, its
// line breaks counted as `kLineBreaks` says.
template <LineBreaks kLineBreaks>
std::size_t WordEnd(std::string_view text, std::size_t begin) {
  const auto& letters = WordLetterTable();
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    if (letters[static_cast<unsigned char>(text[i])] != 0) {
      end = ++i;
    } else if (const std::size_t deleted = DeletedBreakAt<kLineBreaks>(text, i); deleted != 0) {
      i += deleted;
    } else {
      break;
    }
  }
  return end;
}

// Reserves room for the most words a text of `text_bytes` can hold, one
// value a word. That costs address space only: the pages are touched as the
// words arrive.
void ReserveForWords(std::vector<std::uint32_t>& values, std::size_t text_bytes);

// Gives every distinct word a small integer id, the same id for equal words.
// Words of up to 7 letters, which are most words and every stem, are keyed by
// their letters packed into one integer, so finding them compares no bytes.
class WordInterner {
 public:
  WordId Intern(std::string_view word) {
    return word.size() <= kMaxPackedLength ? InternPacked(Pack(word)) : InternLong(word, HashBytes(word));
  }

  // The number of ids given.
  std::size_t size() const { return next_id_; }

  // For each id given here, the id that `other` gave the same word, or kAbsent.
  std::vector<WordId> IdsIn(const WordInterner& other) const;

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
      entry = {key, next_id_++};
      ++packed_count_;
    }
    return entry.id;
  }

  std::string_view LongWordAt(std::size_t index) const {
    return std::string_view(letters_).substr(long_words_[index].offset, long_words_[index].length);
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

  WordId InternLong(std::string_view word, std::uint64_t hash) {
    if ((long_words_.size() + 1) * 2 > long_slots_.size()) GrowLong();
    std::uint32_t& stored = long_slots_[LongSlotOf(word, hash)];
    if (stored == 0) {
      stored = static_cast<std::uint32_t>(long_words_.size() + 1);
      long_words_.push_back({hash, letters_.size(), word.size()});
      long_ids_.push_back(next_id_++);
      letters_.append(word);
    }
    return long_ids_[stored - 1];
  }

  WordId FindPacked(std::uint64_t key) const;
  WordId FindLong(std::string_view word, std::uint64_t hash) const;
  void GrowPacked();
  void GrowLong();

  // For each id given here, id_of_packed(key) or id_of_long(word, hash).
  template <typename IdOfPacked, typename IdOfLong>
  std::vector<WordId> MapIds(IdOfPacked id_of_packed, IdOfLong id_of_long) const;

  WordId next_id_ = 0;
  std::vector<PackedSlot> packed_;
  std::size_t packed_count_ = 0;
  std::vector<std::uint32_t> long_slots_;  // index into long_words_ + 1, or 0 when free
  std::vector<LongWord> long_words_;
  std::vector<WordId> long_ids_;
  std::string letters_;  // every distinct long word, back to back
};

// Replaces each id by new_ids[id], each half of them on a thread of its own
// when `two_threads` is set.
void RenumberWords(WordIds& ids, const std::vector<WordId>& new_ids, bool two_threads);

// A zeroed array for a table that outgrows the caches. A large one comes
// straight from the system, which hands out zeroed pages, with huge pages
// asked for: such a table is read at random, and with ordinary pages nearly
// every read would also miss the address cache. The heap, besides, would
// hand a large block back to the system when freed and fault it in again,
// page by page, on the next comparison.
template <typename T>
class LargeArray {
 public:
  explicit LargeArray(std::size_t count) : count_(count), values_(Allocate(count)) {}

  std::size_t size() const { return count_; }
  T& operator[](std::size_t i) { return values_[i]; }
  const T& operator[](std::size_t i) const { return values_[i]; }
  const T* data() const { return values_.get(); }

 private:
  struct Release {
    std::size_t bytes;  // 0 for memory from the C++ heap
    void operator()(T* values) const {
      if (bytes != 0) {
        port::FreePages(values, bytes);
      } else {
        delete[] values;
      }
    }
  };
  using Values = std::unique_ptr<T[], Release>;

  static Values Allocate(std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    if (bytes >= port::kHugePageWorthy) {
      return Values(static_cast<T*>(port::AllocatePages(bytes)), Release{bytes});
    }
    return Values(new T[count](), Release{0});
  }

  std::size_t count_;
  Values values_;
};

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

// Visits windows first .. last - 1 of `length` ids in order, as
// visit(start, hash) with their mixed rolling hashes. The table's slots for
// the next block of windows are requested from memory (table.Prefetch(hash))
// while the current block is visited, so that the misses of a table much
// larger than the caches overlap instead of queueing.
template <typename Table, typename Visit>
void ForEachWindow(const WordIds& ids, std::size_t first, std::size_t last, std::size_t length,
                   const Table& table, Visit visit) {
  if (first >= last) return;
  constexpr std::size_t kBlock = 64;
  const WindowHasher hasher(length);
  std::array<std::uint64_t, 2 * kBlock> hashes;  // the current block and the next
  std::uint64_t hash = hasher.First(ids.data() + first, length);
  std::size_t hashed = first;  // windows whose hash is in `hashes`
  const auto hash_ahead = [&](std::size_t count) {
    for (std::size_t end = std::min(last, hashed + count); hashed < end; ++hashed) {
      if (hashed > first) hash = hasher.Roll(hash, ids[hashed - 1], ids[hashed + length - 1]);
      const std::uint64_t mixed = Mix(hash);
      hashes[hashed % hashes.size()] = mixed;
      table.Prefetch(mixed);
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

}  // namespace udShingles

#endif  // VARNOLT_ENGINE_WORD_IDS_H_
