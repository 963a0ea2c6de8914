#include "engine/percent.h"

namespace udShingles {
namespace {

// A positive number significand * 2^exponent, the significand read as a 64-bit
// integer whose top bit is set: the extended format's 64-bit significand.
struct Extended {
  std::uint64_t significand;
  int exponent;
};

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

int BitLength(std::uint64_t value) {
  int length = 0;
  while (value != 0) {
    ++length;
    value >>= 1;
  }
  return length;
}

// Rounds to nearest, ties to even, given the bit just below the kept ones and
// whether anything below that is set.
Extended RoundToNearestEven(Extended value, bool round_bit, bool sticky) {
  if (round_bit && (sticky || (value.significand & 1) != 0)) {
    ++value.significand;
    if (value.significand == 0) value = {kTopBit, value.exponent + 1};
  }
  return value;
}

// 100 / divisor rounded to the extended format, by long division.
Extended DivideHundredBy(std::uint64_t divisor) {
  std::uint64_t quotient = 100 / divisor;
  std::uint64_t remainder = 100 % divisor;
  int bits = BitLength(quotient);
  int exponent = 0;
  // The next quotient bit; `remainder` stays below `divisor`, which is at most
  // 2^63, so doubling it cannot overflow.
  const auto next_bit = [&] {
    remainder <<= 1;
    const bool bit = remainder >= divisor;
    if (bit) remainder -= divisor;
    --exponent;
    return bit;
  };
  while (bits == 0) {  // skip the leading zero bits of a quotient below 1
    if (next_bit()) {
      quotient = 1;
      bits = 1;
    }
  }
  for (; bits < 64; ++bits) quotient = (quotient << 1) | (next_bit() ? 1 : 0);
  const bool round_bit = next_bit();
  return RoundToNearestEven({quotient, exponent + 1}, round_bit, remainder != 0);
}

// value * factor rounded to the extended format; REQUIRES factor > 0.
Extended Multiply(Extended value, std::uint64_t factor) {
  // The 128-bit product from 32-bit halves, so that no compiler extension is needed.
  const std::uint64_t a_low = value.significand & 0xFFFFFFFF, a_high = value.significand >> 32;
  const std::uint64_t b_low = factor & 0xFFFFFFFF, b_high = factor >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t middle1 = a_high * b_low + (low_low >> 32);
  const std::uint64_t middle2 = a_low * b_high + (middle1 & 0xFFFFFFFF);
  const std::uint64_t high = a_high * b_high + (middle1 >> 32) + (middle2 >> 32);
  const std::uint64_t low = (middle2 << 32) | (low_low & 0xFFFFFFFF);

  if (high == 0) {  // fits in 64 bits: exact after normalising
    const int shift = 64 - BitLength(low);
    return {low << shift, value.exponent - shift};
  }
  const int shift = BitLength(high);  // bits that drop out of `low`
  const std::uint64_t kept = shift == 64 ? high : (high << (64 - shift)) | (low >> shift);
  const std::uint64_t dropped = low << (64 - shift);
  return RoundToNearestEven({kept, value.exponent + shift}, (dropped & kTopBit) != 0,
                            (dropped << 1) != 0);
}

int TruncateToInt(Extended value) {
  if (value.exponent >= 0) return static_cast<int>(value.significand << value.exponent);
  if (value.exponent <= -64) return 0;
  return static_cast<int>(value.significand >> -value.exponent);
}

}  // namespace

int ExtendedPercent(std::uint64_t found, std::uint64_t total) {
  if (found == 0) return 0;
  return TruncateToInt(Multiply(DivideHundredBy(total), found));
}

}  // namespace udShingles
