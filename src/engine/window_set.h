// The set of distinct windows of L word ids that the score and the passages
// build of one text and look the other text's windows up in, and the two walks
// that use it: storing a text's windows, and finding another text's windows
// among them.
//
// Internal to the engine.

#ifndef VARNOLT_ENGINE_WINDOW_SET_H_
#define VARNOLT_ENGINE_WINDOW_SET_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/word_ids.h"
#include "port/port.h"

namespace udShingles {

// The distinct windows of a text, keyed by the windows' mixed hashes, each
// kept as the start of its first occurrence. A slot holds that start + 1 in
// the low bits, as many as the largest start needs, and a fingerprint of the
// hash in the bits above (0 marks a free slot). The fingerprint rules out
// most unequal windows without reading them; the fewer its bits, the more of
// them are compared in full, but every answer stays exact.
// REQUIRES: fewer than 2^32 - 1 windows, so that a start + 1 fits 32 bits.
class WindowSet {
 public:
  // Two slots a window: the table stays at most half full, where the runs
  // of taken slots that a window missing from the set must walk stay short.
  WindowSet(const WordIds& ids, std::size_t windows, std::size_t length)
      : ids_(ids),
        length_(length),
        start_bits_(std::bit_width(windows)),
        slots_(std::max<std::size_t>(16, 2 * windows)) {}

  // The start of the first stored window equal to `window`, or kNone.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t Find(const WordId* window, std::uint64_t hash) const {
    const std::uint32_t fingerprint = FingerprintBits(hash);
    for (std::size_t slot = FirstSlotOf(hash);; slot = Next(slot)) {
      const std::uint32_t stored = slots_[slot];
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
      const std::uint32_t stored = slots_[slot];
      if (stored == 0) break;
      if (Equal(stored, fingerprint, ids_.data() + start)) return StartOf(stored);
    }
    slots_[slot] = fingerprint | static_cast<std::uint32_t>(start + 1);
    return start;
  }

  // Asks memory for the slot where a Find or Insert of `hash` starts.
  void Prefetch(std::uint64_t hash) const { port::Prefetch(slots_.data() + FirstSlotOf(hash)); }

 private:
  // The upper half of the hash picks the slot, scaled to the table's size.
  std::size_t FirstSlotOf(std::uint64_t hash) const {
    return static_cast<std::size_t>(((hash >> 32) * slots_.size()) >> 32);
  }
  std::size_t Next(std::size_t slot) const { return slot + 1 == slots_.size() ? 0 : slot + 1; }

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
  LargeArray<std::uint32_t> slots_;
};

// Stores the windows 0 .. ids.size() - L - 1 of `ids` in `set`, and tells
// each as stored(start, earlier, is_first): `earlier` is the start of a
// window equal to it, at or before `start`, and the first such when
// `is_first` is set.
template <typename Stored>
void StoreWindows(const WordIds& ids, std::size_t length, WindowSet& set, Stored stored) {
  const std::size_t windows = ids.size() - length;
  // `twin` is the start of an earlier window equal to the previous one. When
  // the words that follow both agree, the next window equals window
  // twin + 1, which is already represented in the set: no hashing or full
  // comparison is needed while a copied run goes on.
  std::size_t twin = WindowSet::kNone;
  ForEachWindow(ids, 0, windows, length, set, [&](std::size_t start, std::uint64_t hash) {
    if (twin != WindowSet::kNone && twin + 1 < start && ids[twin + length] == ids[start + length - 1]) {
      stored(start, ++twin, false);
    } else {
      twin = set.Insert(start, hash);
      stored(start, twin, true);
    }
  });
}

// Visits the windows first .. last - 1 of `ids` that equal a window of
// `other` stored in `set`, as found(start, twin, is_first): `twin` is the
// start of a window of `other` equal to it, and the first such when
// `is_first` is set. `ids` must be in the numbering of `other`.
template <typename Found>
void ForEachFoundWindow(const WordIds& ids, std::size_t first, std::size_t last,
                        const WordIds& other, std::size_t length, const WindowSet& set,
                        Found found) {
  const std::size_t other_windows = other.size() - length;
  std::size_t twin = WindowSet::kNone;  // as in StoreWindows
  ForEachWindow(ids, first, last, length, set, [&](std::size_t start, std::uint64_t hash) {
    if (twin != WindowSet::kNone && twin + 1 < other_windows &&
        other[twin + length] == ids[start + length - 1]) {
      found(start, ++twin, false);
    } else {
      twin = set.Find(ids.data() + start, hash);
      if (twin != WindowSet::kNone) found(start, twin, true);
    }
  });
}

}  // namespace udShingles

#endif  // VARNOLT_ENGINE_WINDOW_SET_H_
