/*
 * Pins how a chaser approaches its target: each Update moves the current value by the multiplier's
 * share of the remaining gap, so the gap shrinks geometrically.
 */
#include <gtest/gtest.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "foundation/TargetValueChaser.h"

namespace {

using Utilities::TargetValueChaserV1;
using Utilities::TargetValueChaserV2;
using Utilities::TargetValueChaserV3;

TEST(TargetValueChaserTest, FloatClosesTheGapByTheMultiplierEachUpdate) {
  TargetValueChaserV1 chaser(10.0f, 0.5f, 0.0f);
  // With a multiplier of 0.5 the gap to 10 halves each time, 10 to 5 to 2.5 to 1.25, which gives
  // these values.
  const float expected[] = {5.0f, 7.5f, 8.75f};
  for (float value : expected) {
    chaser.Update();
    EXPECT_FLOAT_EQ(chaser.GetCurrentValue(), value);
  }
  EXPECT_FLOAT_EQ(chaser.GetTargetValue(), 10.0f);

  // Sync moves both the current value and the target, so the Update after it has no gap to close.
  chaser.Sync(3.0f);
  EXPECT_FLOAT_EQ(chaser.GetCurrentValue(), 3.0f);
  EXPECT_FLOAT_EQ(chaser.GetTargetValue(), 3.0f);
  chaser.Update();
  EXPECT_FLOAT_EQ(chaser.GetCurrentValue(), 3.0f);
}

TEST(TargetValueChaserTest, MultiplierBoundsAndSetters) {
  struct Case {
    float multiplier;
    float afterOneUpdate;
  };
  // From 2 toward -6 the gap is -8: multiplier 0 stays at 2, 1 lands on the target at once, and
  // 0.25 moves by -2 to 0.
  for (const Case& c : {Case{0.0f, 2.0f}, Case{1.0f, -6.0f}, Case{0.25f, 0.0f}}) {
    TargetValueChaserV1 chaser(0.0f, 0.0f, 0.0f);
    chaser.SetCurrentValue(2.0f);
    chaser.SetTargetValue(-6.0f);
    chaser.SetDeltaMultiplier(c.multiplier);
    chaser.Update();
    EXPECT_FLOAT_EQ(chaser.GetCurrentValue(), c.afterOneUpdate) << "multiplier " << c.multiplier;
  }
}

TEST(TargetValueChaserTest, VectorsChaseEveryComponentWithoutOvershoot) {
  TargetValueChaserV2 flat(glm::vec2(8.0f, -4.0f), 0.25f, glm::vec2(0.0f, 4.0f));
  flat.Update();
  EXPECT_FLOAT_EQ(flat.GetCurrentValue().x, 2.0f);
  EXPECT_FLOAT_EQ(flat.GetCurrentValue().y, 2.0f);

  const glm::vec3 target(10.0f, -20.0f, 4.0f);
  TargetValueChaserV3 chaser(target, 0.9f, glm::vec3(0.0f));
  chaser.Update();
  EXPECT_FLOAT_EQ(chaser.GetCurrentValue().x, 9.0f);
  EXPECT_FLOAT_EQ(chaser.GetCurrentValue().y, -18.0f);
  EXPECT_FLOAT_EQ(chaser.GetCurrentValue().z, 3.6f);
  // The bounds are inclusive because repeated rounding may land exactly on the target; y
  // approaches from above, so its comparison is reversed.
  for (int i = 0; i < 50; ++i) {
    chaser.Update();
    const glm::vec3 v = chaser.GetCurrentValue();
    ASSERT_LE(v.x, target.x);
    ASSERT_GE(v.y, target.y);
    ASSERT_LE(v.z, target.z);
  }
  EXPECT_NEAR(chaser.GetCurrentValue().y, target.y, 1e-4f);
}

}  // namespace
