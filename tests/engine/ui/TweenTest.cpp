/*
 * Checks how a tween turns elapsed time into a value, first by stepping it by hand and then by
 * awaiting it from a scene sequence. The hand-stepped tests record what the update and completion
 * events deliver, so they cover the number of notifications as well as the values. The awaited
 * tests let world frames move the clock, and a small coroutine sets a flag once the wait has
 * ended, whether by completion or by a kill.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/Tween.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::Ease;
using engine::Tween;

TEST(TweenTest, StepsThroughDelayAndEasingAndCompletesOnce) {
  Tween tween(1.0f, 2.0f, 0.2f, Ease::OutQuad);
  tween.SetDelay(0.1f);
  std::vector<float> values;
  int completions = 0;
  tween.OnUpdate.Add([&](float v) { values.push_back(v); });
  tween.OnComplete.Add([&] { ++completions; });

  tween.Step(0.05f);  // still in the delay
  tween.Step(0.15f);  // half way: out-quad 0.75
  EXPECT_FALSE(tween.IsDone());
  tween.Step(0.5f);  // past the end
  EXPECT_TRUE(tween.IsComplete());
  tween.Step(0.1f);  // done: nothing more
  tween.Seek(0.0f);

  // Three updates come out of five calls: the start value, then 0.1 s into the 0.2 s ease 1 + (2 -
  // 1) * 0.75 = 1.75, then the end value. The Step and the Seek made after completion add no
  // entry.
  ASSERT_EQ(values.size(), 3u);
  EXPECT_FLOAT_EQ(values[0], 1.0f);
  EXPECT_FLOAT_EQ(values[1], 1.75f);
  EXPECT_FLOAT_EQ(values[2], 2.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_FLOAT_EQ(tween.Value(), 2.0f);
}

TEST(TweenTest, KillFreezesCompleteJumpsAndRestartStartsOver) {
  Tween tween(0.0f, 1.0f, 1.0f);
  int completions = 0;
  float last = -1.0f;
  tween.OnComplete.Add([&] { ++completions; });
  tween.OnUpdate.Add([&](float v) { last = v; });

  tween.Step(0.25f);
  tween.Kill();
  // A killed tween ignores both Step and Complete, so the value stays at 0.25 and no completion is
  // raised.
  tween.Step(0.5f);
  tween.Complete();
  EXPECT_TRUE(tween.IsKilled());
  EXPECT_FALSE(tween.IsComplete());
  EXPECT_FLOAT_EQ(tween.Value(), 0.25f);
  EXPECT_EQ(completions, 0);

  // Restart lifts the kill and delivers the start value through OnUpdate at once, before another
  // Step.
  tween.Restart();
  EXPECT_FALSE(tween.IsDone());
  EXPECT_FLOAT_EQ(last, 0.0f);
  tween.Complete();
  EXPECT_TRUE(tween.IsComplete());
  EXPECT_FLOAT_EQ(last, 1.0f);
  EXPECT_EQ(completions, 1);
}

TEST(TweenTest, ZeroDurationJumpsToTheEndOnceTheDelayIsOver) {
  Tween tween(3.0f, 5.0f, 0.0f);
  tween.SetDelay(0.5f);
  tween.Step(0.25f);
  EXPECT_FLOAT_EQ(tween.Value(), 3.0f);
  // The two steps add up to exactly the 0.5 s delay, and reaching it is enough to jump from 3 to
  // 5.
  tween.Step(0.25f);
  EXPECT_TRUE(tween.IsComplete());
  EXPECT_FLOAT_EQ(tween.Value(), 5.0f);
}

// All three arguments are references used across a suspension, so the caller must keep them alive
// until the sequence ends.
engine::Sequence AwaitTween(Tween& tween, const engine::Clock& clock, bool& finished) {
  co_await tween.Run(clock);
  finished = true;
}

// Frames of 1/8 s keep every frame time exact in binary.
constexpr double kFrame = 0.125;

TEST(TweenTest, AwaitedFromASequenceItFollowsFrameTimeAndReturnsWhenComplete) {
  testing_support::TestWorld world;
  world.Frames(3, kFrame);
  const float start = world.clock.Time();
  Tween tween(0.0f, 1.0f, 0.5f);
  bool finished = false;
  world.GetScene().Sequences().Start(AwaitTween(tween, world.clock, finished), &tween);
  EXPECT_FLOAT_EQ(tween.Value(), 0.0f);  // the start value is applied at once

  // Each frame covers 0.125 s of the 0.5 s duration, a quarter of the way; the fourth frame
  // completes the tween and the sequence together.
  for (int frame = 1; frame <= 3; ++frame) {
    world.Frames(1, kFrame);
    EXPECT_FLOAT_EQ(tween.Elapsed(), world.clock.Time() - start);
    EXPECT_FLOAT_EQ(tween.Value(), frame * 0.25f);
    EXPECT_FALSE(finished);
  }
  world.Frames(1, kFrame);
  EXPECT_TRUE(tween.IsComplete());
  EXPECT_TRUE(finished);
  EXPECT_EQ(world.GetScene().Sequences().RunningCount(), 0);
}

TEST(TweenTest, AwaitedFollowsScaledTimeAndKillEndsTheWaitAtTheNextFrame) {
  testing_support::TestWorld world;
  world.Frames(1, kFrame);
  world.clock.SetTimeScale(0.5f);
  Tween tween(0.0f, 1.0f, 1.0f);
  bool finished = false;
  world.GetScene().Sequences().Start(AwaitTween(tween, world.clock, finished), &tween);
  world.Frames(2, kFrame);
  EXPECT_FLOAT_EQ(tween.Value(), 0.125f);  // two frames of half speed

  // Kill does not resume the waiting coroutine itself; the sequence notices it when the next frame
  // runs.
  tween.Kill();
  EXPECT_FALSE(finished);
  world.Frames(1, kFrame);
  EXPECT_TRUE(finished);
  EXPECT_FLOAT_EQ(tween.Value(), 0.125f);
}

}  // namespace
