/*
 * Checks watchers that are fed one boolean at a time and tell whether the latest feed was an
 * event: any change, a rise only, or just the first rise. A table of feed sequences runs through
 * one parameterized test, which asks for the result after each feed. Two further tests cover the
 * state kept between feeds: how setting a value or going back to the start clears a pending event,
 * and how a watcher that fires once behaves when spent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FlagWatcher.h"

namespace {

using Utilities::FlagWatcher;
using Utilities::OnceFlagWatcher;
using Utilities::TrueFlagWatcher;

// The two vectors run in parallel: entry i of expectedEvents is what IsFlagged gives after entry i
// of feeds, so they must have the same length. The watcher comes from a factory because it keeps
// state from feed to feed, and because a unique_ptr member would make the case impossible to copy.
struct FeedCase {
  std::string name;
  std::function<std::unique_ptr<FlagWatcher>()> make;
  std::vector<bool> feeds;
  std::vector<bool> expectedEvents;
};

class FlagWatcherFeedTest : public ::testing::TestWithParam<FeedCase> {};

// Fed through the base class, as owners that keep a mix of watchers do.
TEST_P(FlagWatcherFeedTest, ReportsEventsOnExpectedFeeds) {
  const FeedCase& c = GetParam();
  std::unique_ptr<FlagWatcher> watcher = c.make();
  std::vector<bool> events;
  for (bool flag : c.feeds) {
    watcher->Watch(flag);
    events.push_back(watcher->IsFlagged());
  }
  EXPECT_EQ(events, c.expectedEvents);
}

// The first constructor argument is the starting flag and the second limits events to rises. Fed
// true, false, true, FlagWatcher(true) reports the fall and the rise, while FlagWatcher(true,
// true) reports only the rise. The names become part of the test names, so they must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Feeds, FlagWatcherFeedTest,
                         ::testing::Values(FeedCase{"RisingEdge",
                                                    [] { return std::make_unique<TrueFlagWatcher>(); },
                                                    {false, true, true, false, true},
                                                    {false, true, false, false, true}},
                                           FeedCase{"RisingEdgeByFlag",
                                                    [] { return std::make_unique<FlagWatcher>(false, true); },
                                                    {false, true, true, false, true},
                                                    {false, true, false, false, true}},
                                           FeedCase{"Change",
                                                    [] { return std::make_unique<FlagWatcher>(); },
                                                    {false, true, true, false, true},
                                                    {false, true, false, true, true}},
                                           FeedCase{"ChangeFromTrue",
                                                    [] { return std::make_unique<FlagWatcher>(true); },
                                                    {true, false, true},
                                                    {false, true, true}},
                                           FeedCase{"RisingEdgeFromTrue",
                                                    [] { return std::make_unique<FlagWatcher>(true, true); },
                                                    {true, false, true},
                                                    {false, false, true}},
                                           FeedCase{"Once",
                                                    [] { return std::make_unique<OnceFlagWatcher>(); },
                                                    {true, false, true, true},
                                                    {true, false, false, false}},
                                           FeedCase{"OnceAfterQuietStart",
                                                    [] { return std::make_unique<OnceFlagWatcher>(); },
                                                    {false, false, true, false, true},
                                                    {false, false, true, false, false}}),
                         [](const ::testing::TestParamInfo<FeedCase>& info) { return info.param.name; });

TEST(FlagWatcherTest, SetValueAndInitJumpWithoutAnEvent) {
  FlagWatcher watcher(true);

  // The watcher starts at true, so this feed is a change and leaves an event for SetValue to
  // clear.
  watcher.Watch(false);
  ASSERT_TRUE(watcher.IsFlagged());
  watcher.SetValue(true);
  EXPECT_FALSE(watcher.IsFlagged());
  EXPECT_TRUE(watcher.CurrentFlag());
  watcher.Watch(true);
  EXPECT_FALSE(watcher.IsFlagged()) << "SetValue must also set the previous flag";

  // Leaves both a pending event and a flag of false, so the checks below fail if Init resets only
  // one of them.
  watcher.Watch(false);
  watcher.Init();
  EXPECT_FALSE(watcher.IsFlagged());
  EXPECT_TRUE(watcher.CurrentFlag());
  watcher.Watch(true);
  EXPECT_FALSE(watcher.IsFlagged()) << "Init must restore the constructor's flag";
}

TEST(FlagWatcherTest, SpentOnceWatcherStaysQuietEvenAfterInit) {
  OnceFlagWatcher watcher;
  watcher.Watch(true);
  ASSERT_TRUE(watcher.IsFlagged());
  EXPECT_TRUE(watcher.CurrentFlag());

  // Once spent, the watcher no longer follows its input: it is fed true here, yet CurrentFlag
  // reads false.
  watcher.Watch(true);
  EXPECT_FALSE(watcher.IsFlagged());
  EXPECT_FALSE(watcher.CurrentFlag());

  // Init does not arm the watcher again. The false and true that follow would be a new rise for a
  // plain FlagWatcher, but here they raise no event.
  watcher.Init();
  watcher.Watch(false);
  watcher.Watch(true);
  EXPECT_FALSE(watcher.IsFlagged());
  EXPECT_FALSE(watcher.CurrentFlag());
}

}  // namespace
