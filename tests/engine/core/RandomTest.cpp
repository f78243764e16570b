/*
 * Pins down the random generator's contract: equal seeds repeat the same sequence, integer ranges
 * leave out the upper bound, and float ranges include both ends.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(RandomTest, SameSeedSameSequence) {
  engine::Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const std::uint32_t x = a.NextUInt();
    EXPECT_EQ(x, b.NextUInt());
    differs = differs || x != c.NextUInt();
  }
  EXPECT_TRUE(differs);
}

TEST(RandomTest, IntegerRangeExcludesMaxAndCoversTheRest) {
  engine::Random rng(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = rng.Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  // The five values are -2, -1, 0, 1 and 2. Empty or reversed integer bounds return the first
  // argument.
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(rng.Range(4, 4), 4);
  EXPECT_EQ(rng.Range(5, 1), 5);
}

TEST(RandomTest, FloatRangeIsInclusiveAndReachesBothEnds) {
  engine::Random rng(3);
  float lo = 1.0f, hi = 0.0f;
  for (int i = 0; i < 200000; ++i) {
    const float v = rng.Range(0.0f, 1.0f);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Among 200000 evenly spread draws about 20 fall below 1e-4, so missing them all is very
  // unlikely.
  EXPECT_LT(lo, 1e-4f);
  EXPECT_GT(hi, 1.0f - 1e-4f);
  EXPECT_EQ(rng.Range(2.5f, 2.5f), 2.5f);
  const float swapped = rng.Range(3.0f, 1.0f);
  EXPECT_GE(swapped, 1.0f);
  EXPECT_LE(swapped, 3.0f);
}

}  // namespace
