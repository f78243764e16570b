// The uploader against a collector on the loopback address, started by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "engine/core/Json.h"
#include "engine/telemetry/EventJournal.h"
#include "engine/telemetry/JournalUploader.h"
#include "tests/support/LoopbackCollector.h"
#include "tests/support/TestWorld.h"

namespace {

using testing_support::LoopbackCollector;

// The delays are fractions of a second so that several failures and their retries fit well inside
// the 20 seconds of Eventually. The batch size of 40 is below the 150 events of the delivery test,
// so those cannot go out as a single batch.
engine::UploaderSettings FastRetries(const std::string& url) {
  engine::UploaderSettings settings;
  settings.CollectorUrl = url;
  settings.BatchSize = 40;
  settings.FirstRetrySeconds = 0.05;
  settings.MaxRetrySeconds = 0.2;
  settings.IdleSeconds = 0.05;
  settings.RequestTimeoutSeconds = 2.0;
  return settings;
}

// Waits (bounded) until `done` holds.
template <class F>
bool Eventually(F done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last check, so a condition that came true during the final 20 ms sleep still counts.
  return done();
}

// `what` becomes the suffix of the test's name, so it may hold only letters, digits and
// underscores.
struct BadStart {
  const char* what;
  std::string reply;
};

// However the first answers fail, every event arrives exactly once, in journal order, and is
// marked sent only after a 2xx.
class UploaderAgainstAFailingCollector : public ::testing::TestWithParam<BadStart> {};

TEST_P(UploaderAgainstAFailingCollector, DeliversEveryEventExactlyOnce) {
  // The collector's callback refers to this string, so it is declared first and outlives the
  // collector.
  const std::string bad = GetParam().reply;
  // Requests numbered below 3 get the bad reply and later ones a good one; the check for at least
  // 3 failed posts rests on this.
  LoopbackCollector collector([&](int n) { return n < 3 ? bad : LoopbackCollector::Ok(); });
  testing_support::TempDir dir;
  const auto file = engine::JournalFileIn(dir.Path());
  constexpr int kEvents = 150;
  {
    engine::EventJournal journal(file);
    engine::JournalUploader uploader(file, FastRetries(collector.Url()));
    journal.SetOnWritten([&uploader] { uploader.Wake(); });
    for (int i = 0; i < kEvents; ++i) journal.Append("analytics", "e" + std::to_string(i), "{\"i\":" + std::to_string(i) + "}");
    journal.WaitUntilWritten();
    ASSERT_TRUE(Eventually([&] { return uploader.EventsSent() == kEvents; })) << uploader.LastError();
    EXPECT_GE(uploader.FailedPosts(), 3);
    // The uploader is declared after the journal and so is destroyed first. Clearing the callback
    // keeps the journal from calling Wake on an uploader that is gone.
    journal.SetOnWritten({});
  }
  std::vector<std::int64_t> ids;
  for (const std::string& body : collector.AcceptedBodies()) {
    const engine::Json batch = engine::Json::parse(body);
    for (const auto& event : batch["events"]) {
      // The payload counts from 0 and the journal's ids from 1: the event with i = 0 has id 1.
      ids.push_back(event["id"].get<std::int64_t>());
      EXPECT_EQ(event["params"]["i"].get<int>() + 1, ids.back());  // params arrive as JSON, not text
    }
  }
  // The count catches lost and repeated events, the loop after it a wrong order.
  ASSERT_EQ(ids.size(), static_cast<size_t>(kEvents));
  for (int i = 0; i < kEvents; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], i + 1);
  for (const engine::JournalRow& row : engine::JournalDatabase(file).All()) EXPECT_TRUE(row.Sent) << row.Id;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UploaderAgainstAFailingCollector,
    ::testing::Values(BadStart{"Refused", "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n"},
                      BadStart{"Garbage", "}}}} not http at all\r\n\r\n"},
                      BadStart{"Silent", ""},
                      BadStart{"Redirect", "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(JournalUploaderTest, ACollectorThatIsDownLeavesEveryRowUnsentAndStopsAtOnce) {
  testing_support::TempDir dir;
  const auto file = engine::JournalFileIn(dir.Path());
  int port = 0;
  {
    // Starting a collector and closing it again yields a port number that was in use a moment ago
    // and has no listener now. stoi stops at the first character that is not a digit, so a path
    // after the port does no harm.
    LoopbackCollector closed([](int) { return std::string(); });
    port = std::stoi(closed.Url().substr(std::string("http://127.0.0.1:").size()));
  }  // nothing listens there now
  engine::EventJournal journal(file);
  for (int i = 0; i < 10; ++i) journal.Append("analytics", "e", "{}");
  journal.WaitUntilWritten();
  // The clock runs past the end of the inner scope, so the limit also covers the uploader's
  // destructor, which has to return although no post ever succeeded.
  const auto start = std::chrono::steady_clock::now();
  {
    engine::JournalUploader uploader(file, FastRetries("http://127.0.0.1:" + std::to_string(port) + "/"));
    ASSERT_TRUE(Eventually([&] { return uploader.FailedPosts() >= 2; }));
    EXPECT_EQ(uploader.EventsSent(), 0);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  for (const engine::JournalRow& row : engine::JournalDatabase(file).All()) EXPECT_FALSE(row.Sent);
}

}  // namespace
