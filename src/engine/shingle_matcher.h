// The fast route behind CompareTexts: counts the left text's shingles that are
// found among the right text's without forming a single shingle string.
//
// Words are interned to integer ids shared by both texts; a shingle is then a
// window of ids. The right text's distinct windows go into a hash set keyed by
// a rolling hash; every candidate found through a hash is compared id for id,
// so a hash collision never changes the count. A window that continues a
// matched run is confirmed by its one new word; only a match that starts a
// run is compared in full, at L ids. Time is linear in the number of words
// for ordinary texts (periodic texts built to break runs at every other window
// can cost up to N * L / 2 comparisons); memory is a few bytes per word.
//
// Large texts are split on two threads, one a side, the right side's windows
// stored while the left side is split, and the left side's windows looked up
// in two halves at once; the count is the same on one thread or two.
//
// REQUIRES: each text holds fewer than 2^32 - 1 words.

#ifndef VARNOLT_ENGINE_SHINGLE_MATCHER_H_
#define VARNOLT_ENGINE_SHINGLE_MATCHER_H_

#include <cstdint>
#include <string_view>

#include "engine/udShingles.h"

namespace udShingles {

struct ShingleCount {
  std::uint64_t left_shingles = 0;  // N
  std::uint64_t found = 0;          // M
};

// Lowercases and splits both Windows-1251 texts, applies the filters, and
// counts as BuildShingles and CountCommonShingles would.
ShingleCount CountFoundShingles(std::string_view left, std::string_view right,
                                const WordFilters& filters, std::int32_t shingle_length);

// The same count over two sources, on two threads when `two_threads` is set.
ShingleCount CountFoundShingles(const WordSource& left, const WordSource& right,
                                const WordFilters& filters,
                                std::int32_t shingle_length, bool two_threads);

}  // namespace udShingles

#endif  // VARNOLT_ENGINE_SHINGLE_MATCHER_H_
