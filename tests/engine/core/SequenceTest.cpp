/*
 * Tests coroutine sequences that wait on a game clock. A runner starts a sequence, which runs at
 * once to its first wait, and later frames resume it when its wait is over. The sequences write to
 * a trace, so the tests can tell how far each one has come.
 */
#include "engine/core/Sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace {

// Drives a clock and a runner the way the loop does: advance, then resume.
struct SequenceRig {
  engine::Clock clock;
  // Built from clock, so it must stay declared after it.
  engine::SequenceRunner runner{clock};
  std::vector<std::string> trace;

  SequenceRig() { clock.BeginFrame(0.0); }
  void Frame(double dt) {
    clock.BeginFrame(dt);
    runner.ResumeDue();
  }
  // As a member coroutine this reaches trace through the rig, which must outlive the sequence.
  engine::Sequence Child(float seconds) {
    trace.push_back("child start");
    co_await engine::WaitForSeconds{seconds};
    trace.push_back("child end");
  }
  engine::Sequence Parent() {
    trace.push_back("parent start");
    co_await Child(1.0f);
    trace.push_back("parent after child");
    co_await engine::NextFrame{};
    trace.push_back("parent end");
  }
};

TEST(SequenceTest, WaitsOnFrameTimeAndRunsNestedSequencesInline) {
  SequenceRig rig;
  const int owner = 0;
  rig.runner.Start(rig.Parent(), &owner);
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"parent start", "child start"}));  // ran to its first wait
  rig.Frame(0.5);
  EXPECT_EQ(rig.trace.size(), 2u);
  rig.Frame(0.5);  // one second has passed: the child ends and the parent goes on in the same frame
  EXPECT_EQ(rig.trace.back(), "parent after child");
  EXPECT_EQ(rig.runner.RunningCount(), 1);
  rig.Frame(0.01);
  EXPECT_EQ(rig.trace.back(), "parent end");
  EXPECT_EQ(rig.runner.RunningCount(), 0);
}

TEST(SequenceTest, TimeScaleZeroHoldsAWaitingSequence) {
  SequenceRig rig;
  const int owner = 0;
  rig.runner.Start(rig.Child(0.1f), &owner);
  rig.clock.SetTimeScale(0.0f);
  // Ten frames of 0.1 are ten times the wait in unscaled time, yet nothing may move.
  for (int i = 0; i < 10; ++i) rig.Frame(0.1);
  EXPECT_EQ(rig.trace.back(), "child start");
  rig.clock.SetTimeScale(1.0f);
  rig.Frame(0.1);
  EXPECT_EQ(rig.trace.back(), "child end");
}

TEST(SequenceTest, StoppingByOwnerEndsOnlyThatOwnersSequences) {
  SequenceRig rig;
  // Owners are told apart by address, so the equal values do not matter.
  const int a = 0, b = 0;
  rig.runner.Start(rig.Child(1.0f), &a);
  rig.runner.Start(rig.Parent(), &b);
  rig.runner.StopAll(&a);
  EXPECT_EQ(rig.runner.RunningCount(), 1);
  rig.Frame(1.0);
  EXPECT_EQ(rig.trace.back(), "parent after child");
}

engine::Sequence Throws() {
  // Waiting first makes the exception arise while a frame is resumed, not inside Start.
  co_await engine::NextFrame{};
  throw std::runtime_error("boom");
}

TEST(SequenceTest, AFailingSequenceIsLoggedAndDropped) {
  SequenceRig rig;
  engine::LogCapture log;
  const int owner = 0;
  rig.runner.Start(Throws(), &owner);
  rig.Frame(0.01);
  EXPECT_EQ(rig.runner.RunningCount(), 0);
  EXPECT_TRUE(log.ContainsSubstring("boom"));
}

}  // namespace
