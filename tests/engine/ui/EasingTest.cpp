/*
 * Checks the easing functions against values worked out by hand. ApplyEase shapes a progress of
 * 0..1, LinearRamp turns a time and two edges into such a progress, and RiseAndFall goes up over
 * one pair of edges and down over another. The middle test chains them as an animation would: time
 * to ratio, ratio through a curve, curve to scale. Infinite, NaN and out-of-range inputs are
 * covered because they must still give a finite result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/ui/Easing.h"

namespace {

using engine::Ease;

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(EasingTest, CurvesHitTheirKnownPointsAndClampTheirInput) {
  struct Case {
    Ease ease;
    float quarter;
    float half;
  };
  // OutQuad at a quarter is 1 - 0.75 * 0.75 = 0.4375. OutBack rises past 1 on its way (1.0877 at
  // half), so it is the input that is clamped and not the result.
  const Case cases[] = {
      {Ease::Linear, 0.25f, 0.5f},        {Ease::InQuad, 0.0625f, 0.25f},
      {Ease::OutQuad, 0.4375f, 0.75f},    {Ease::InOutQuad, 0.125f, 0.5f},
      {Ease::InCubic, 0.015625f, 0.125f}, {Ease::OutCubic, 0.578125f, 0.875f},
      {Ease::InOutCubic, 0.0625f, 0.5f},  {Ease::OutBack, 0.8174f, 1.0877f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ease));
    // The ends are compared exactly, so that a finished animation rests on its target value.
    EXPECT_EQ(engine::ApplyEase(c.ease, 0.0f), 0.0f);
    EXPECT_EQ(engine::ApplyEase(c.ease, 1.0f), 1.0f);
    EXPECT_NEAR(engine::ApplyEase(c.ease, 0.25f), c.quarter, 1e-4f);
    EXPECT_NEAR(engine::ApplyEase(c.ease, 0.5f), c.half, 1e-4f);
    EXPECT_EQ(engine::ApplyEase(c.ease, -3.0f), 0.0f);
    EXPECT_EQ(engine::ApplyEase(c.ease, 7.0f), 1.0f);
    EXPECT_EQ(engine::ApplyEase(c.ease, -kInf), 0.0f);
    EXPECT_EQ(engine::ApplyEase(c.ease, std::nanf("")), 0.0f);
  }
}

TEST(EasingTest, RiseAndFallMakesTheResultPopTrapezoid) {
  // The result screens' defaults: up over 0..0.2 s, down over 0.3..0.5 s; eased out-quad to a scale
  // of 1..2. Not started is t = -infinity.
  struct Case {
    float t;
    float ratio;
    float scale;
  };
  // At t = 0.1 half of the 0.2 s rise is done: the ratio is 0.5, out-quad makes it 1 - 0.5 * 0.5 =
  // 0.75, and the scale is 1.75. At t = 0.4 half of the fall is left, which gives the same scale.
  const Case cases[] = {
      {-kInf, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.1f, 0.5f, 1.75f}, {0.2f, 1.0f, 2.0f}, {0.25f, 1.0f, 2.0f},
      {0.4f, 0.5f, 1.75f}, {0.5f, 0.0f, 1.0f}, {3.0f, 0.0f, 1.0f},  {kInf, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const float r = engine::RiseAndFall(c.t, 0.0f, 0.2f, 0.3f, 0.5f);
    EXPECT_NEAR(r, c.ratio, 1e-5f);
    EXPECT_NEAR(1.0f + engine::ApplyEase(Ease::OutQuad, r), c.scale, 1e-5f);
  }
}

TEST(EasingTest, ZeroLengthOrReversedEdgesStepInsteadOfDividingByZero) {
  // With both edges at 1 the ramp is a step, and the edge itself counts as reached: 0.99 gives 0
  // and 1.0 gives 1.
  EXPECT_EQ(engine::LinearRamp(0.99f, 1.0f, 1.0f), 0.0f);
  EXPECT_EQ(engine::LinearRamp(1.0f, 1.0f, 1.0f), 1.0f);
  // With the edges reversed the step sits at the first one, here 2, so 1.5 still gives 0 although
  // it lies past the second.
  EXPECT_EQ(engine::LinearRamp(1.5f, 2.0f, 1.0f), 0.0f);
  EXPECT_EQ(engine::LinearRamp(2.0f, 2.0f, 1.0f), 1.0f);
  EXPECT_EQ(engine::LinearRamp(std::nanf(""), 0.0f, 1.0f), 0.0f);
  // A pop that jumps up at 0 and down at 1.
  EXPECT_EQ(engine::RiseAndFall(0.5f, 0.0f, 0.0f, 1.0f, 1.0f), 1.0f);
  // The fall includes its edge too: at exactly 1 the pop is already down.
  EXPECT_EQ(engine::RiseAndFall(1.0f, 0.0f, 0.0f, 1.0f, 1.0f), 0.0f);
}

}  // namespace
