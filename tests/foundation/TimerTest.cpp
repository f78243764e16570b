/*
 * Drives Utilities::Timer with a hand-set engine::Clock, so each rate follows from plain numbers:
 * fixed time minus start time, divided by the duration. Time passes for the timer only when a test
 * moves the clock and then calls one of the manual update methods. Record turns the timer's events
 * into journal lines, which pin their order and show that the completing step raises completed
 * without an update. The fixture's timer runs for 2 s, so a start at 10 gives 0.5 at 11 and
 * completion at 12.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "foundation/Timer.h"

namespace {

// Records the timer's events as journal lines; the rate is printed so exact values show.
class TimerTest : public ::testing::Test {
 protected:
  // Takes the timer as a parameter so that a test can also record one it builds itself, as the
  // loop test does.
  void Record(Utilities::Timer& t) {
    t.OnStarted.Add([this] { journal.push_back("started"); });
    t.OnUpdate.Add([this](float rate) { journal.push_back("update " + std::to_string(rate)); });
    t.OnCompleted.Add([this] { journal.push_back("completed"); });
  }

  // Moves the clock first, because the step reads its time from there. It steps the fixture's
  // timer only.
  void StepAt(double fixedTime) {
    clock.SetFixedTime(fixedTime);
    timer.ManualFixedUpdate();
  }

  // Must stay declared before the timer: members are constructed in this order, and the timer is
  // built from the clock.
  engine::Clock clock;
  Utilities::Timer timer{clock, 2.0f};
  std::vector<std::string> journal;
};

TEST_F(TimerTest, RunsFromStartToCompletionAndThenStaysCompleted) {
  Record(timer);
  clock.SetFixedTime(10.0);
  timer.Start();
  EXPECT_TRUE(timer.IsStarted());
  EXPECT_FLOAT_EQ(timer.StartTime(), 10.0f);
  EXPECT_FLOAT_EQ(timer.Rate(), 0.0f);

  std::vector<std::string> extra;
  clock.SetFixedTime(11.0);
  timer.ManualFixedUpdate([&](float rate) { extra.push_back("update " + std::to_string(rate)); },
                          [&] { extra.push_back("completed"); });
  EXPECT_FLOAT_EQ(timer.Rate(), 0.5f);
  EXPECT_FALSE(timer.IsCompleted());

  clock.SetFixedTime(12.0);
  timer.ManualFixedUpdate([&](float rate) { extra.push_back("update " + std::to_string(rate)); },
                          [&] { extra.push_back("completed"); });
  EXPECT_TRUE(timer.IsCompleted());
  EXPECT_FLOAT_EQ(timer.Rate(), 1.0f);

  // Both steps fall after completion and must add no lines, or completed would be reported again.
  StepAt(13.0);
  StepAt(20.0);
  EXPECT_EQ(journal, (std::vector<std::string>{"started", "update 0.500000", "completed"}));
  EXPECT_EQ(extra, (std::vector<std::string>{"update 0.500000", "completed"}));
  EXPECT_TRUE(timer.IsCompleted());
}

TEST_F(TimerTest, AStepWithAFunctionCallsItAfterTheUpdateEventAndNotOnCompletion) {
  // The pop-ups' path: the same events and the function where the extra update callback goes.
  Record(timer);
  clock.SetFixedTime(10.0);
  timer.Start();
  for (double t : {11.0, 11.5, 12.0, 13.0}) {
    clock.SetFixedTime(t);
    // At 11.5 the rate is 1.5 / 2 = 0.75. The step at 12.0 completes and skips the function, and
    // the one at 13.0 does nothing.
    timer.ManualFixedUpdateWith([&](float rate) { journal.push_back("with " + std::to_string(rate)); });
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"started", "update 0.500000", "with 0.500000",
                                               "update 0.750000", "with 0.750000", "completed"}));
}

TEST_F(TimerTest, StartTimeNotAfterZeroMeansNow) {
  struct Case {
    float argument;
    float expectedStart;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // NaN compares false with everything, so it counts as not after zero. Only 5 is kept as given;
  // the other four become the clock's 7.
  const Case cases[] = {{-inf, 7.0f}, {0.0f, 7.0f}, {-3.0f, 7.0f}, {std::nanf(""), 7.0f}, {5.0f, 5.0f}};
  clock.SetFixedTime(7.0);
  int started = 0;
  timer.OnStarted.Add([&] { ++started; });

  for (const Case& c : cases) {
    timer.Start(c.argument);
    EXPECT_FLOAT_EQ(timer.StartTime(), c.expectedStart) << "Start(" << c.argument << ")";
  }
  // Each Start raises the event, even while the timer is already running.
  EXPECT_EQ(started, 5);

  // Started at 5, so at fixed time 7 a run of 2 s is complete.
  StepAt(7.0);
  EXPECT_TRUE(timer.IsCompleted());
}

TEST_F(TimerTest, TimerStartedAtFixedTimeZeroIsStarted) {
  // The start time is 0 here, so a start time of zero cannot serve as the mark of a timer that is
  // not started.
  timer.Start();
  EXPECT_TRUE(timer.IsStarted());
  StepAt(1.0);
  EXPECT_FLOAT_EQ(timer.Rate(), 0.5f);
}

TEST_F(TimerTest, LoopedTimerRestartsInTheCompletingStep) {
  Utilities::Timer looped(clock, 1.0f);
  Record(looped);
  looped.EnabledLoop(true);
  looped.Start();

  clock.SetFixedTime(0.5);
  looped.ManualFixedUpdate();
  clock.SetFixedTime(1.0);
  looped.ManualFixedUpdate();
  // The restart happens inside the completing step, so a caller that polls IsCompleted afterwards
  // misses the end of a round; OnCompleted reports it.
  EXPECT_FALSE(looped.IsCompleted());
  EXPECT_FLOAT_EQ(looped.StartTime(), 1.0f);
  clock.SetFixedTime(1.25);
  looped.ManualFixedUpdate();

  EXPECT_EQ(journal, (std::vector<std::string>{"started", "update 0.500000", "completed", "started",
                                               "update 0.250000"}));
}

TEST_F(TimerTest, StoppedOrUnstartedTimerDoesNothing) {
  Record(timer);
  StepAt(1.0);
  EXPECT_FALSE(timer.IsStarted());
  EXPECT_FLOAT_EQ(timer.Rate(), 0.0f);

  clock.SetFixedTime(10.0);
  timer.Start();
  StepAt(11.0);
  timer.Stop();
  StepAt(11.5);
  // Well past the end at 12, yet a stopped timer must not complete.
  StepAt(30.0);

  EXPECT_FALSE(timer.IsStarted());
  EXPECT_FALSE(timer.IsCompleted());
  EXPECT_FLOAT_EQ(timer.Rate(), 0.0f);
  EXPECT_EQ(journal, (std::vector<std::string>{"started", "update 0.500000"}));
}

TEST_F(TimerTest, DurationAndOffsetApplyFromTheNextStep) {
  clock.SetFixedTime(10.0);
  timer.Start();
  StepAt(11.0);
  ASSERT_FLOAT_EQ(timer.Rate(), 0.5f);

  timer.SetDuration(4.0f);
  // The rate is worked out in a step and kept, so a new duration does not show until the next one:
  // (11 - 10) / 4 = 0.25.
  EXPECT_FLOAT_EQ(timer.Rate(), 0.5f);
  StepAt(11.0);
  EXPECT_FLOAT_EQ(timer.Rate(), 0.25f);
  EXPECT_FLOAT_EQ(timer.Duration(), 4.0f);

  // A positive offset moves the start back from 10 to 9, which puts the timer further along: (11 -
  // 9) / 4 = 0.5.
  timer.OffsetTime(1.0f);
  EXPECT_FLOAT_EQ(timer.StartTime(), 9.0f);
  StepAt(11.0);
  EXPECT_FLOAT_EQ(timer.Rate(), 0.5f);
}

TEST_F(TimerTest, RestartingACompletedTimerRunsItAgain) {
  Record(timer);
  timer.Start();
  // The first step already lands on the end, so the journal has completed with no update before
  // it.
  StepAt(2.0);
  ASSERT_TRUE(timer.IsCompleted());

  timer.Start();
  EXPECT_FALSE(timer.IsCompleted());
  EXPECT_FLOAT_EQ(timer.Rate(), 0.0f);
  StepAt(3.0);
  EXPECT_FLOAT_EQ(timer.Rate(), 0.5f);
  EXPECT_EQ(journal, (std::vector<std::string>{"started", "completed", "started", "update 0.500000"}));
}

TEST_F(TimerTest, PerFrameUpdateRepeatsTheLastFixedStep) {
  std::vector<float> rates;
  clock.SetFixedTime(10.0);
  timer.Start();
  clock.SetFixedTime(11.0);
  timer.ManualUpdate([&](float rate) { rates.push_back(rate); });
  // The fixed time has not moved since the previous call, so the same rate is handed out again.
  timer.ManualUpdate([&](float rate) { rates.push_back(rate); });
  clock.SetFixedTime(12.0);
  bool completed = false;
  // The update callback may be left empty; this step completes and calls only the second one.
  timer.ManualUpdate({}, [&] { completed = true; });

  EXPECT_EQ(rates, (std::vector<float>{0.5f, 0.5f}));
  EXPECT_TRUE(completed);
}

}  // namespace
