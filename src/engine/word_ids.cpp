/*
 * Translates one interner's word ids into another's and rebuilds the interner's two hash tables as
 * they grow. Words held as 64-bit keys carry their id in their slot; long words sit in a list, and
 * their table stores list positions plus one. In both tables zero marks a free slot. IdsIn looks
 * each word up in the other interner, and RenumberWords then applies the resulting list to a
 * text's ids.
 */
#include "engine/word_ids.h"

#include "engine/both_sides.h"
#include "port/port.h"
#include "text/cp1251.h"

namespace udShingles {
namespace {

// The smallest power of two of at least `slots` (and 16).
std::size_t TableCapacityFor(std::size_t slots) {
  // Callers reduce a hash with `& (size - 1)`, which reaches every slot only when the size is a
  // power of two.
  std::size_t capacity = 16;
  while (capacity < slots) capacity *= 2;
  return capacity;
}

}  // namespace

const std::array<unsigned char, 256>& WordLetterTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> result{};
    // The counter is an int because an unsigned char could never reach 256. Bytes outside words
    // keep 0, so one lookup both tests a byte and lowers it.
    for (int byte = 0; byte < 256; ++byte) {
      if (IsWordChar(static_cast<char>(byte))) result[byte] = cp1251::ToLower(static_cast<unsigned char>(byte));
    }
    return result;
  }();
  return table;
}

void ReserveForWords(std::vector<std::uint32_t>& values, std::size_t text_bytes) {
  // Words need a separator between them, so n bytes hold at most n / 2 + 1 of them: "a b c" has 5
  // bytes and 3 words.
  values.reserve(text_bytes / 2 + 1);
  port::AdviseHugePages(values.data(), values.capacity() * sizeof(std::uint32_t));
}

void RenumberWords(WordIds& ids, const std::vector<WordId>& new_ids, bool two_threads) {
  const auto renumber = [&](std::size_t first, std::size_t last) {
    // Every id must be an index into `new_ids`. The two halves touch separate elements, so they
    // can run at once.
    for (std::size_t i = first; i < last; ++i) ids[i] = new_ids[ids[i]];
  };
  const std::size_t middle = ids.size() / 2;
  RunBothSides(two_threads, [&] { renumber(0, middle); }, [&] { renumber(middle, ids.size()); });
}

template <typename IdOfPacked, typename IdOfLong>
std::vector<WordId> WordInterner::MapIds(IdOfPacked id_of_packed, IdOfLong id_of_long) const {
  // Both kinds of word draw on one id sequence, so a single list indexed by old id covers them.
  std::vector<WordId> ids(next_id_, kAbsent);
  for (const PackedSlot& entry : packed_) {
    if (entry.key != 0) ids[entry.id] = id_of_packed(entry.key);
  }
  for (std::size_t index = 0; index < long_words_.size(); ++index) {
    ids[long_ids_[index]] = id_of_long(LongWordAt(index), long_words_[index].hash);
  }
  return ids;
}

std::vector<WordId> WordInterner::IdsIn(const WordInterner& other) const {
  // The stored hash is reused in the other interner, so both must hash long words alike.
  return MapIds([&](std::uint64_t key) { return other.FindPacked(key); },
                [&](std::string_view word, std::uint64_t hash) { return other.FindLong(word, hash); });
}

WordId WordInterner::FindPacked(std::uint64_t key) const {
  if (packed_.empty()) return kAbsent;
  const PackedSlot& entry = packed_[PackedSlotOf(key)];
  return entry.key == key ? entry.id : kAbsent;
}

WordId WordInterner::FindLong(std::string_view word, std::uint64_t hash) const {
  if (long_slots_.empty()) return kAbsent;
  const std::uint32_t stored = long_slots_[LongSlotOf(word, hash)];
  return stored == 0 ? kAbsent : long_ids_[stored - 1];
}

void WordInterner::GrowPacked() {
  // Counts the word about to be added: 8 stored keys ask for 18 slots and get 32, leaving the
  // table at most half full.
  std::vector<PackedSlot> slots(TableCapacityFor(2 * (packed_count_ + 1)));
  for (const PackedSlot& entry : packed_) {
    if (entry.key == 0) continue;
    // A slot depends on the table size, so every key is placed afresh. The keys are already
    // distinct, so probing only has to find a free slot.
    std::size_t slot = Mix(entry.key) & (slots.size() - 1);
    while (slots[slot].key != 0) slot = (slot + 1) & (slots.size() - 1);
    slots[slot] = entry;
  }
  packed_ = std::move(slots);
}

void WordInterner::GrowLong() {
  std::vector<std::uint32_t> slots(TableCapacityFor(2 * (long_words_.size() + 1)));
  for (std::size_t index = 0; index < long_words_.size(); ++index) {
    // The kept hash spares reading the words again.
    std::size_t slot = long_words_[index].hash & (slots.size() - 1);
    while (slots[slot] != 0) slot = (slot + 1) & (slots.size() - 1);
    slots[slot] = static_cast<std::uint32_t>(index + 1);
  }
  long_slots_ = std::move(slots);
}

}  // namespace udShingles
