/*
 * Checks how long an event's handlers live and what a change to the handler list does while a call
 * is running. Each handler pushes a number into a vector captured by reference, so the contents
 * show which handlers ran and in what order.
 */
#include "engine/core/Event.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(EventTest, SubscriptionUnsubscribesWhenDestroyedAndMayOutliveTheEvent) {
  std::vector<int> calls;
  engine::EventSubscription outliving;
  {
    engine::Event<int> event;
    event.Add([&](int v) { calls.push_back(v); });
    {
      // The factor of ten marks this handler: Invoke(1) gives 1 and 10, Invoke(2) gives only 2.
      auto sub = event.Subscribe([&](int v) { calls.push_back(v * 10); });
      event.Invoke(1);
    }
    event.Invoke(2);
    outliving = event.Subscribe([&](int) {});
  }
  outliving.Reset();  // the event is gone; nothing to touch
  EXPECT_EQ(calls, (std::vector<int>{1, 10, 2}));
}

TEST(EventTest, HandlersMayRemoveOthersOrAddNewOnesWhileRunning) {
  engine::Event<> event;
  std::vector<int> calls;
  std::unique_ptr<engine::EventSubscription> second;
  event.Add([&] {
    calls.push_back(1);
    second.reset();                                                 // removes the next handler
    event.Add([&] { calls.push_back(3); });                         // waits for the next Invoke
  });
  second = std::make_unique<engine::EventSubscription>(event.Subscribe([&] { calls.push_back(2); }));
  event.Invoke();
  EXPECT_EQ(calls, (std::vector<int>{1}));
  calls.clear();
  // Without this the first handler would run again and push another 1.
  event.Clear();
  event.Add([&] { calls.push_back(4); });
  event.Invoke();
  EXPECT_EQ(calls, (std::vector<int>{4}));
}

}  // namespace
