// The score's percent rule: the truncation toward zero of (100 / N) * M
// evaluated in the 80-bit extended format (64-bit significand, round to
// nearest with ties to even after the division and after the product).
//
// The rule is computed exactly with 64-bit integers, so every platform and
// compiler gives the same result whether or not its `long double` is the x87
// format. It is one less than the integer part of 100 * M / N in some cases
// where that quotient is whole (N = 97, M = 97 gives 99).

#ifndef VARNOLT_ENGINE_PERCENT_H_
#define VARNOLT_ENGINE_PERCENT_H_

#include <cstdint>

namespace udShingles {

// REQUIRES: 1 <= total and found <= total.
int ExtendedPercent(std::uint64_t found, std::uint64_t total);

}  // namespace udShingles

#endif  // VARNOLT_ENGINE_PERCENT_H_
