/*
 * Feeds a long-tailed set of frame costs to the histogram and to a plain vector, then compares the
 * histogram's quantiles with those of the sorted vector.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/app/HeadlessRunner.h"

namespace {

TEST(FrameCostHistogramTest, QuantilesStayWithinOnePercentOfTheExactOnes) {
  std::mt19937 random(7);
  std::lognormal_distribution<double> cost(0.0, 1.5);  // around 1 ms with a long tail
  engine::FrameCostHistogram histogram;
  std::vector<double> all;
  for (int i = 0; i < 200000; ++i) {
    const double ms = cost(random);
    histogram.Add(ms);
    all.push_back(ms);
  }
  histogram.Add(0.0);  // a frame too quick to measure
  all.push_back(0.0);
  std::sort(all.begin(), all.end());
  for (double q : {0.5, 0.9, 0.99, 0.999}) {
    SCOPED_TRACE(q);
    // Nearest rank: for 200001 values and q = 0.5, ceil(100000.5) - 1 gives index 100000, the
    // middle one.
    const double exact = all[static_cast<size_t>(std::ceil(q * static_cast<double>(all.size()))) - 1];
    EXPECT_NEAR(histogram.Quantile(q), exact, exact * 0.01);
  }
  EXPECT_EQ(histogram.Quantile(0.0), 0.0);
  // The extremes must be exact, without the one percent allowance.
  EXPECT_EQ(histogram.Quantile(1.0), all.back());
  EXPECT_EQ(histogram.Count(), 200001);
  EXPECT_EQ(engine::FrameCostHistogram().Quantile(0.5), 0.0);
}

}  // namespace
