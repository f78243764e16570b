#include "engine/core/Clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs frames of `frameLength` and returns how many fixed steps each frame ran, with the fixed
// time of each step.
std::vector<int> StepsPerFrame(engine::Clock& clock, int frames, double frameLength, std::vector<double>* times,
                               int maxSteps = 8) {
  std::vector<int> out;
  for (int f = 0; f < frames; ++f) {
    clock.BeginFrame(f == 0 ? 0.0 : frameLength);
    const int due = clock.FixedStepsDue(maxSteps);
    for (int i = 0; i < due; ++i) {
      clock.BeginFixedStep();
      if (times) times->push_back(clock.FixedTimeExact());
      clock.EndFixedStep();
    }
    out.push_back(due);
  }
  return out;
}

TEST(ClockTest, FixedStepsFollowFrameTimeFromZero) {
  engine::Clock clock;
  std::vector<double> times;
  // 60 frames per second against 50 steps per second: the first frame (time 0) steps once, and one
  // second of frames (61 frames, 0..1 s) runs exactly 51 steps at 0, 0.02, ... 1.0.
  const std::vector<int> steps = StepsPerFrame(clock, 61, 1.0 / 60.0, &times);
  EXPECT_EQ(steps[0], 1);
  EXPECT_EQ(steps[1], 0);
  int total = 0;
  for (int s : steps) total += s;
  EXPECT_EQ(total, 51);
  ASSERT_EQ(times.size(), 51u);
  EXPECT_DOUBLE_EQ(times[0], 0.0);
  EXPECT_NEAR(times[50], 1.0, 1e-9);
  EXPECT_EQ(clock.FrameCount(), 60);
  EXPECT_NEAR(clock.Time(), 1.0f, 1e-5f);
}

TEST(ClockTest, LongStallRunsAtMostTheCapAndDropsTheRest) {
  engine::Clock clock;
  StepsPerFrame(clock, 1, 0.0, nullptr);
  // A one-second stall owes 50 steps; only 8 run, and the next normal frame owes about one again.
  clock.BeginFrame(1.0);
  EXPECT_EQ(clock.FixedStepsDue(8), 8);
  for (int i = 0; i < 8; ++i) {
    clock.BeginFixedStep();
    clock.EndFixedStep();
  }
  EXPECT_NEAR(clock.FixedTimeExact(), 1.0, 1e-9);
  clock.BeginFrame(0.02);
  EXPECT_EQ(clock.FixedStepsDue(8), 1);
}

TEST(ClockTest, TimeScaleScalesFrameTimeButNotUnscaledTime) {
  engine::Clock clock;
  clock.BeginFrame(0.0);
  clock.SetTimeScale(0.5f);
  clock.BeginFrame(0.1);
  EXPECT_NEAR(clock.DeltaTime(), 0.05f, 1e-6f);
  EXPECT_NEAR(clock.UnscaledDeltaTime(), 0.1f, 1e-6f);
  clock.SetTimeScale(-1.0f);
  EXPECT_EQ(clock.TimeScale(), 0.0f);
}

}  // namespace
