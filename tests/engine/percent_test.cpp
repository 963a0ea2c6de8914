/*
 * Checks the whole-number percent of found in total against 80-bit floating arithmetic, whose two
 * roundings leave a few results one below the exact quotient. Tables fix the edges, and the last
 * test compares the integer rule with the machine's own long double. Each pair has a total of at
 * least 1 and a found no larger than it.
 */
#include "engine/percent.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

using udShingles::ExtendedPercent;

TEST(PercentTest, FollowsTheExtendedFormatAtItsEdges) {
  struct Case {
    std::uint64_t found, total;
    int percent;
  };
  const Case cases[] = {
      {0, 1, 0},    {1, 1, 100},  {1, 3, 33},   {2, 3, 66},   {3, 3, 100},  // 3: the tie rounds up
      {5, 7, 71},   {21, 35, 59}, {21, 70, 29}, {42, 70, 59}, {97, 97, 99},
      {149, 149, 99}, {185, 185, 99}, {194, 194, 99}, {161, 161, 100},  // doubles give 99 here
      {2, 5, 40},   {4, 6, 66},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtendedPercent(c.found, c.total), c.percent) << c.found << "/" << c.total;
  }
}

TEST(PercentTest, UpToOneHundredOnlyFourPairsFallBelowTheExactQuotient) {
  int below = 0;
  // The four are 21/35, 21/70, 42/70 and 97/97: exactly 60, 30, 60 and 100, but 59, 29, 59 and 99
  // here.
  for (std::uint64_t total = 1; total <= 100; ++total) {
    for (std::uint64_t found = 0; found <= total; ++found) {
      if (ExtendedPercent(found, total) != static_cast<int>(100 * found / total)) ++below;
    }
  }
  EXPECT_EQ(below, 4);
}

TEST(PercentTest, HandlesCountsBeyondThirtyTwoBits) {
  const std::uint64_t huge = (std::uint64_t{1} << 31) + 7;
  EXPECT_EQ(ExtendedPercent(huge, huge), 100);
  // The total is odd, so its halved count lies just under one half and must not reach 50.
  EXPECT_EQ(ExtendedPercent(huge / 2, huge), 49);
  EXPECT_EQ(ExtendedPercent(1, std::uint64_t{1} << 62), 0);
}

// The proof against the hardware: where long double is the x87 format, the
// integer rule must agree with it for every pair up to a few thousand and for
// random large counts.
long double X87Percent(std::uint64_t found, std::uint64_t total) {
  // Volatile forces each step to be stored, so division and product are rounded separately, in
  // this order.
  volatile long double quotient = 100.0L / static_cast<long double>(total);
  volatile long double product = quotient * static_cast<long double>(found);
  return product;
}

TEST(PercentTest, AgreesWithTheX87FormatOnThisMachine) {
  if (std::numeric_limits<long double>::digits != 64) {
    GTEST_SKIP() << "long double is not the 80-bit format here";
  }
  for (std::uint64_t total = 1; total <= 4000; ++total) {
    for (std::uint64_t found = 0; found <= total; ++found) {
      ASSERT_EQ(ExtendedPercent(found, total), static_cast<int>(X87Percent(found, total)))
          << found << "/" << total;
    }
  }
  std::mt19937_64 random(42);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t total = 1 + random() % (std::uint64_t{1} << (1 + random() % 40));
    const std::uint64_t found = i % 3 == 0 ? total : random() % (total + 1);
    ASSERT_EQ(ExtendedPercent(found, total), static_cast<int>(X87Percent(found, total)))
        << found << "/" << total;
  }
}

}  // namespace
