#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "services/AdjustWrapper.h"
#include "services/Analytics.h"
#include "services/IFirebaseWrapper.h"
#include "tests/services/ReportingWorld.h"

namespace {

using Vornel::HyperCasual::AdjustWrapper;
using Vornel::HyperCasual::Analytics;
using Param = Analytics::Param;

// The host's analytics service, as a test sees it: a flag for each state and what it was given.
class RecordingFirebase final : public Vornel::HyperCasual::IFirebaseWrapper {
 public:
  bool Initializing() const override { return initializing; }
  bool Ready() const override { return ready; }
  // Keeps only the name; the parameters are checked in the attribution journal instead.
  void SendEvent(const Analytics::Event& event) override { events.push_back(Vornel::HyperCasual::EventName(event)); }
  void SendUserProperty(const Analytics::UserProperty& property) override { properties.push_back(property); }

  // By default the service has finished starting and takes events, so a test sets only the flag it
  // is about.
  bool initializing = false;
  bool ready = true;
  std::vector<std::string> events;
  std::vector<Analytics::UserProperty> properties;
};

// The six tokens all differ, so the name of a journal row tells which event was sent. The app
// token is not listed and keeps its shipped value.
constexpr const char* kKeys = R"({"AdjustGenericEventToken": "gen0token000", "AdjustSessionStartEventToken": "sess00token0",
  "AdjustLevelStartEventToken": "lvlstart0000", "AdjustLevelEndEventToken": "lvlend000000",
  "AdjustLevelLoopEventToken": "lvlloop00000", "AdjustEngagementEventToken": "engage000000"})";

// Gives each test a running world with a started attribution wrapper. Analytics is created inside
// the tests, so it is destroyed before the wrapper and the service it was given pointers to.
class AnalyticsTest : public ::testing::Test {
 protected:
  // The keys file is written before the world runs and the wrapper starts, so that the wrapper
  // finds the tokens.
  void SetUp() override {
    world.WriteKeys(kKeys);
    engine::Scene& scene = world.Run();
    adjust = &scene.CreateObject("Adjust").AddComponent<AdjustWrapper>();
    adjust->ManualStart();
  }

  testing_support::ReportingWorld world;
  AdjustWrapper* adjust = nullptr;
  RecordingFirebase firebase;
};

TEST_F(AnalyticsTest, StartUpEventsWaitForAServiceThatIsNotInitialisingThenGoFirstOpenFirstToBoth) {
  Analytics analytics(adjust);
  analytics.Initialize(/*firstOpen=*/true);
  analytics.ManualUpdate();
  // Initialize queued two events, first open and session start, and an update without a service
  // sends neither of them, not even to the attribution wrapper.
  EXPECT_EQ(analytics.QueuedEvents(), 2u);
  EXPECT_TRUE(world.AttributionEventNames().empty());

  firebase.initializing = true;
  analytics.SetFirebase(&firebase);
  analytics.ManualUpdate();
  // Having a service is not enough: while it is still initialising the queue stays whole.
  EXPECT_EQ(analytics.QueuedEvents(), 2u);

  firebase.initializing = false;
  analytics.ManualUpdate();
  // A single update empties the queue; the events do not go out one per update.
  EXPECT_EQ(analytics.QueuedEvents(), 0u);
  const std::vector<std::string> expected{"vn_first_open", "vn_session_start"};
  EXPECT_EQ(firebase.events, expected);
  EXPECT_EQ(world.AttributionEventNames(), expected);
}

TEST_F(AnalyticsTest, AServiceThatIsNotReadyLeavesEveryEventToTheAttributionWrapper) {
  firebase.ready = false;
  Analytics analytics(adjust);
  analytics.SetFirebase(&firebase);
  // With firstOpen false only the session start is added, hence the three names expected below.
  analytics.Initialize(/*firstOpen=*/false);
  analytics.AddEvent(Analytics::EventType::LevelStart, {});
  analytics.AddEvent(Analytics::EventType::Custom, "ignored name kept", {});
  // No ManualUpdate was called: once the service has stopped initialising, adding an event is
  // enough to send it.
  EXPECT_TRUE(firebase.events.empty());
  EXPECT_EQ(world.AttributionEventNames(), (std::vector<std::string>{"vn_session_start", "level_start", "ignored name kept"}));
}

TEST_F(AnalyticsTest, TheAttributionFormCarriesEveryNamedParameterInOrderAsText) {
  Analytics analytics(adjust);
  analytics.SetFirebase(&firebase);
  // The last value is 2^53 + 1, which a double cannot hold, so it keeps its final 3 only if it is
  // never converted to one. The parameter with an empty name must be missing from the result.
  analytics.AddEvent("mixed", {Param(Analytics::ParamType::LevelName, "Level3"), Param(Analytics::ParamType::Index, 4),
                               Param("half", 0.5), Param("", "no name"), Param("negative", -12.25),
                               Param("big", std::int64_t{9007199254740993})});
  analytics.AddErrorEvent(std::string(150, 'x'));

  const auto rows = world.Journal("attribution");
  // Guards the index below: with fewer than two rows, the unsigned size() - 2 would wrap round.
  ASSERT_GE(rows.size(), 2u);
  const auto& mixed = rows[rows.size() - 2];
  // The row carries the generic token, and the event's own name travels inside the parameters as
  // event_name.
  EXPECT_EQ(mixed.Name, "gen0token000");
  const std::string adid = adjust->Attribution()->AdId;
  // Numbers are sent as quoted text, doubles with 18 decimals; 0.5 and -12.25 are exact in binary,
  // so the zeros after them are exact too.
  EXPECT_EQ(mixed.Params, R"({"event_name":"mixed","adid":")" + adid +
                              R"(","level_name":"Level3","index":"4","half":"0.500000000000000000",)"
                              R"("negative":"-12.250000000000000000","big":"9007199254740993"})");
  // The 150 characters of the error text were cut to 99 by the same limit that holds for other
  // string parameters.
  EXPECT_EQ(rows.back().Params, R"({"event_name":"vn_error","adid":")" + adid + R"(","arg":")" + std::string(99, 'x') + "\"}");
}

TEST(AnalyticsParamTest, StringsAreCutToTheirFirst99CharactersAndNullBecomesEmpty) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Tells characters from bytes: 120 of these take 240 bytes, and the cut must leave 99
  // characters, 198 bytes. A cut at 99 bytes would split one in half.
  const std::string e = "\xC3\xA9";  // one character, two bytes
  std::string many;
  for (int i = 0; i < 120; ++i) many += e;
  std::string cutMany;
  for (int i = 0; i < 99; ++i) cutMany += e;
  // The lengths 98, 99 and 100 stand on either side of the limit; only the last loses a character.
  for (const Case& c : {Case{std::string(98, 'a'), std::string(98, 'a')}, Case{std::string(99, 'a'), std::string(99, 'a')},
                        Case{std::string(100, 'a'), std::string(99, 'a')}, Case{many, cutMany}}) {
    EXPECT_EQ(Param("k", c.in).StringValue, c.out);
    EXPECT_EQ(Param(Analytics::ParamType::LevelName, c.in).StringValue, c.out);
  }
  // The cast picks the C string constructor; a bare nullptr does not name one.
  EXPECT_EQ(Param("k", static_cast<const char*>(nullptr)).StringValue, "");
  EXPECT_FALSE(Param(Analytics::ParamType::Index, 3).CustomName.has_value());
  EXPECT_EQ(Param("k", 3).ValueType, Analytics::ValueType::Int);
}

TEST_F(AnalyticsTest, OnlyTheFirstUserPropertyIsEverSent) {
  Analytics analytics(adjust);
  // No service is set yet, so this value is only stored, and the next call replaces it before
  // anything is sent.
  analytics.SetUserProperty({{{"tier", "gold"}, {"cohort", "a"}}});
  analytics.SetUserProperty({{{"tier", "silver"}}});
  analytics.SetFirebase(&firebase);
  analytics.ManualUpdate();
  // Comes after the one send, so neither the service nor the journal may ever see "bronze".
  analytics.SetUserProperty({{{"tier", "bronze"}}});
  analytics.ManualUpdate();

  ASSERT_EQ(firebase.properties.size(), 1u);
  EXPECT_EQ(firebase.properties[0].Pairs[0].second, "silver");  // the value stored when it went out
  const auto rows = world.Journal("attribution");
  int sent = 0;
  for (const auto& row : rows) {
    // The journal also holds the wrapper's start-up rows, so only rows that carry user properties
    // are counted.
    if (row.Params.find("\"user_properties\"") == std::string::npos) continue;
    ++sent;
    EXPECT_NE(row.Params.find(R"("tier":"silver")"), std::string::npos) << row.Params;
  }
  EXPECT_EQ(sent, 1);
}

TEST_F(AnalyticsTest, TheRevenueRecordPassesAQueueThatIsStillBlocked) {
  Analytics analytics(adjust);
  analytics.AddRevenueEvent("shop", 0.0125, "AppLovin", "unit-7", "main_banner");
  // One call does two things: it queues an ordinary event, which waits for a service, and writes a
  // revenue record straight to the journal, checked below.
  EXPECT_EQ(analytics.QueuedEvents(), 1u);
  const auto rows = world.Journal("attribution");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back().Name, "ad_revenue");
  EXPECT_EQ(rows.back().Params,
            R"({"source":"applovin_max_sdk","revenue":0.0125,"currency":"USD","network":"AppLovin","ad_unit":"unit-7","placement":"main_banner"})");
  analytics.SetFirebase(&firebase);
  analytics.ManualUpdate();
  // Nothing but the revenue event arrives, because Initialize, which queues the start-up events,
  // was not called.
  EXPECT_EQ(firebase.events, std::vector<std::string>{"vn_revenue"});
}

TEST_F(AnalyticsTest, FixedTokenEventsAndEngagementFollowTheKeys) {
  adjust->OnLevelStart();
  adjust->OnLevelEnd(/*justLooped=*/false);
  // A level end that also loops sends the level end token first and then the loop token, so
  // lvlend000000 appears twice in the list below.
  adjust->OnLevelEnd(/*justLooped=*/true);
  // 65 s of game time at 60 frames a second: two engagement events.
  world.Frames(1);
  // 65 * 60 = 3900 frames. Each moves the clock before ManualUpdate looks at it, and the exact
  // list below fails on a third engagement event as well as on a missing one.
  for (int i = 0; i < 65 * 60; ++i) {
    world.Frames(1);
    adjust->ManualUpdate();
  }
  EXPECT_EQ(world.Names("attribution"),
            (std::vector<std::string>{"session", "sess00token0", "lvlstart0000", "lvlend000000", "lvlend000000",
                                      "lvlloop00000", "engage000000", "engage000000"}));
}

TEST(AdjustWrapperKeysTest, EmptyTokensSendNoFixedTokenEvent) {
  // Uses its own world instead of the fixture, whose SetUp would write a full set of tokens.
  testing_support::ReportingWorld world;  // the shipped keys: every event token empty
  engine::Scene& scene = world.Run();
  auto& adjust = scene.CreateObject("Adjust").AddComponent<AdjustWrapper>();
  adjust.ManualStart();
  adjust.OnLevelStart();
  adjust.OnLevelEnd(true);
  Analytics analytics(&adjust);
  analytics.AddEvent("no generic token", {});
  // The session row does not depend on an event token, so it is the only one left.
  EXPECT_EQ(world.Names("attribution"), std::vector<std::string>{"session"});
}

TEST_F(AnalyticsTest, TheAttributionIsLoggedFieldByFieldWithTheTextAsSpelt) {
  // The fixture's wrapper has already started, so a second one is started under the capture to get
  // its attribution logged.
  engine::LogCapture log;
  auto& other = world.scene->CreateObject("Other").AddComponent<AdjustWrapper>();
  other.ManualStart();
  ASSERT_NE(other.Attribution(), nullptr);
  const std::string adid = other.Attribution()->AdId;
  EXPECT_EQ(adid.size(), 32u);
  // The header is matched letter for letter, its spelling included, and a field without a value
  // still prints its label.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[AttributeionInfo]\n\tAdId: " + adid +
                                                       "\n\tNetwork: Organic\n\tAdGroup: \n\tCampaign: \n\tCreative: \n"
                                                       "\tClickLabel: \n\tTrackerName: Organic\n\tTrackerToken: \n"
                                                       "\tCostType: \n\tCostAmount: \n\tCostCurrency: \n"));
  for (const std::string& line : log.Messages()) {
    // None of these key texts may appear in a captured line; the last two are tokens from kKeys.
    for (const char* secret : {"k7m2q9x4w1bd", "gen0token000", "sess00token0"}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
}

}  // namespace
