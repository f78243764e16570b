/*
 * Drives the kit and the service launchers through whole runs of the program, then reads back what
 * they left in the save store, the log and the event journal. A test begins with a run on a
 * temporary data folder, advances it frame by frame, calls the kit's level methods and compares
 * the rows and the saved record. Starting a second run on the same world plays the next launch on
 * that device, since the store and journal stay in the folder. The last test loads scenes in one
 * run to see which services survive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "services/AdjustWrapper.h"
#include "services/CpiTestKit.h"
#include "services/CpiTestKitLauncher.h"
#include "services/ScalabilityAdWrapper.h"
#include "services/ScalabilityAdWrapperLauncher.h"
#include "tests/services/ReportingWorld.h"

namespace {

using Vornel::HyperCasual::CpiTestKit;
using Vornel::HyperCasual::ScalabilityAdWrapper;

// Starts a run with the kit's own template, as its launcher makes it, and lets it start.
CpiTestKit& StartKit(testing_support::ReportingWorld& world) {
  // Run() tears down the previous run first, so a reference to an earlier run's kit is dead after
  // this call.
  engine::Scene& scene = world.Run();
  scene.Instantiate(Vornel::HyperCasual::CpiTestKitLauncher::kTemplatePath);
  // A run's first frame has length zero, so the launcher gets its start without adding play time
  // that a test would have to subtract.
  world.Frames(1);
  auto* kit = scene.FindFirstComponent<CpiTestKit>();
  EXPECT_NE(kit, nullptr);
  return *kit;
}

// "level_index" of each analytics row of that name.
std::vector<int> LevelIndexes(testing_support::ReportingWorld& world, const std::string& name) {
  // Reading the journal waits for pending writes, so rows sent just before the call are included,
  // in journal order.
  std::vector<int> indexes;
  for (const auto& row : world.Journal("analytics")) {
    if (row.Name == name) indexes.push_back(engine::Json::parse(row.Params)["level_index"].get<int>());
  }
  return indexes;
}

TEST(CpiTestKitTest, AFirstRunIsAFirstOpenUntilALevelEndIsSavedAndTheNextRunIsNot) {
  testing_support::ReportingWorld world;
  {
    // The capture has to exist before the kit starts, because the stored text is logged during the
    // start.
    engine::LogCapture log;
    CpiTestKit& kit = StartKit(world);
    EXPECT_TRUE(kit.IsFirstOpen());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, ""));  // the stored text, empty on a clean store
    EXPECT_FALSE(world.store->HasKey(CpiTestKit::kSaveDataKey));  // not written before the first Save
    kit.OnLevelStart();
    kit.OnLevelEnd(false);
    EXPECT_EQ(engine::Json::parse(world.store->GetString(CpiTestKit::kSaveDataKey))["levelIndex"], 1);
  }
  EXPECT_EQ(world.Names("analytics"),
            (std::vector<std::string>{"vn_first_open", "vn_session_start", "level_start", "level_end"}));
  {
    // Same world, same folder: this run reads the record that the first one saved, and the outer
    // kit no longer exists.
    engine::LogCapture log;
    CpiTestKit& kit = StartKit(world);
    EXPECT_FALSE(kit.IsFirstOpen());
    // The closing brace in the search text also fixes levelIndex as the last field of the record.
    EXPECT_TRUE(log.ContainsSubstring("\"levelIndex\":1}"));
  }
  const auto names = world.Names("analytics");
  // The journal holds the rows of both runs, so a count of one means the second run added no first
  // open.
  EXPECT_EQ(std::count(names.begin(), names.end(), "vn_first_open"), 1);
  EXPECT_EQ(names.back(), "vn_session_start");
}

TEST(CpiTestKitTest, TwoLevelEndsSendLevelIndexZeroThenOneAndTheRecordKeepsPlayTime) {
  testing_support::ReportingWorld world;
  CpiTestKit& kit = StartKit(world);
  kit.OnLevelStart();
  // 120 frames of 1/60 s make 2.0 s; the zero-length frame was already spent in StartKit. The
  // tolerance of 0.05 s below allows about three frames.
  world.Frames(120);  // two seconds of frames
  kit.OnLevelEnd(false);
  kit.OnLevelStart();
  kit.OnLevelEnd(true);
  // Events carry the index of the level being played, and the index goes up at its end: 0 and 1
  // are sent, and 2 is saved.
  EXPECT_EQ(LevelIndexes(world, "level_start"), (std::vector<int>{0, 1}));
  EXPECT_EQ(LevelIndexes(world, "level_end"), (std::vector<int>{0, 1}));
  const engine::Json record = engine::Json::parse(world.store->GetString(CpiTestKit::kSaveDataKey));
  EXPECT_EQ(record["levelIndex"], 2);
  EXPECT_NEAR(record["totalPlayTime"].get<double>(), 2.0, 0.05);
  // rfind from position 0 tests for a prefix: totalPlayTime must be written first, ahead of
  // levelIndex.
  EXPECT_EQ(engine::DumpJson(record).rfind("{\"totalPlayTime\":", 0), 0u);
}

TEST(CpiTestKitTest, APauseOfFiveMinutesMovesTheLevelStartLaterAndCountsNoPlayTime) {
  testing_support::ReportingWorld world;
  CpiTestKit& kit = StartKit(world);
  auto now = std::chrono::system_clock::time_point{} + std::chrono::hours(1000);
  // The clock reads the local variable by reference, so adding to it later moves the kit's time
  // without waiting.
  kit.SetWallClock([&now] { return now; });
  kit.OnLevelStart();
  const auto started = kit.LevelStartTime();
  const double played = kit.Record().totalPlayTime;

  world.loop->NotifyApplicationPause(true);
  now += std::chrono::minutes(5);
  // At 1/60 s a frame these would add a whole second if the pause did not stop the count.
  world.Frames(60);  // a host that still ran frames while away: none of it is play time
  world.loop->NotifyApplicationPause(true);  // a second notice of the same trip changes nothing
  world.loop->NotifyApplicationPause(false);

  // The clock already stood five minutes on at the second notice. Had that notice restarted the
  // pause, the shift would be zero.
  EXPECT_EQ(kit.LevelStartTime() - started, std::chrono::minutes(5));
  EXPECT_DOUBLE_EQ(kit.Record().totalPlayTime, played);
  EXPECT_FALSE(kit.InSuspend());
}

TEST(CpiTestKitTest, AnUnreadableRecordIsKeptAsideAndTheRunIsAFirstOpen) {
  testing_support::ReportingWorld world;
  {
    // The record is planted before the run opens the store; the inner scope closes this handle
    // first.
    auto store = engine::KeyValueStore::Open(engine::StoreFileIn(world.dir.Path()));
    // Valid JSON with a string where an integer belongs, so it is the reading of the field that
    // fails, not the parsing.
    store->SetString(CpiTestKit::kSaveDataKey, "{\"levelIndex\":\"three\"}");
    store->Flush();
  }
  engine::LogCapture log;
  CpiTestKit& kit = StartKit(world);
  EXPECT_TRUE(kit.IsFirstOpen());
  EXPECT_EQ(kit.Record().levelIndex, 0);
  EXPECT_TRUE(log.ContainsSubstring("field 'levelIndex': expected an integer"));
  std::string aside;
  // The text after the prefix is not known here, so the key is found by its beginning.
  for (const std::string& key : world.store->Keys()) {
    if (key.rfind(std::string(CpiTestKit::kSaveDataKey) + ".unreadable-", 0) == 0) aside = key;
  }
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(world.store->GetString(aside), "{\"levelIndex\":\"three\"}");
  EXPECT_EQ(world.Names("analytics").front(), "vn_first_open");
}

TEST(CpiTestKitTest, ReleasedServicesAreTheReceiversAndTheKitSendsNothingMore) {
  testing_support::ReportingWorld world;
  CpiTestKit& kit = StartKit(world);
  // Declared after the world, so it is destroyed first, while the telemetry still exists.
  std::unique_ptr<Vornel::HyperCasual::Analytics> analytics;
  Vornel::HyperCasual::AdjustWrapper* adjust = nullptr;
  // Both arguments are filled by the call. The analytics object becomes the test's own, while the
  // other comes back as a plain pointer.
  kit.ReleaseInnerServices(analytics, adjust);
  EXPECT_EQ(kit.GetState(), CpiTestKit::State::Released);
  ASSERT_NE(analytics, nullptr);
  EXPECT_NE(adjust, nullptr);
  // Counted after the release, so only rows that a later level start or frame adds would change
  // it.
  const size_t before = world.Journal().size();
  kit.OnLevelStart();
  world.Frames(5);
  EXPECT_EQ(world.Journal().size(), before);
  analytics->AddEvent("by the receiver", {});
  EXPECT_EQ(world.Names("analytics").back(), "by the receiver");
}

// Scenes with both launchers, loaded one after another: the services are made once and live on.
TEST(ServiceLaunchersTest, SeveralSceneLoadsLeaveExactlyOneOfEachService) {
  // A private asset folder is needed because the two scenes are made up here; the shipped
  // templates and keys are copied in beside them.
  testing_support::TempDir assets;
  const auto shipped = engine::DefaultAssetRoot();
  for (const char* file : {"Vornel/HyperCasual/Prefabs/CpiKit.json", "Vornel/HyperCasual/Prefabs/ScalabilityAdWrapper.json",
                           "Config/AdKeys.json"}) {
    std::ifstream in(shipped / file);
    std::stringstream text;
    text << in.rdbuf();
    assets.Write(file, text.str());
  }
  const std::string launchers = R"([{"name": "Kit", "components": [{"type": "CpiTestKitLauncher"}]},
                                    {"name": "Ads", "components": [{"type": "ScalabilityAdWrapperLauncher"}]}])";
  assets.Write("Scenes/A.json", R"({"name": "A", "children": )" + launchers + "}");
  assets.Write("Scenes/B.json", R"({"name": "B", "children": )" + launchers + "}");

  testing_support::ReportingWorld world(assets.Path());
  engine::Scene& scene = world.Run();
  // The pointer argument only selects the component type and is never read. Counting goes through
  // the hierarchy of every root object, so a second copy anywhere in the scene shows up.
  const auto count = [&scene]<class T>(T*) {
    int n = 0;
    for (engine::SceneObject* root : scene.RootObjects()) {
      std::vector<T*> found;
      root->GetComponentsInChildren(found);
      n += static_cast<int>(found.size());
    }
    return n;
  };
  CpiTestKit* firstKit = nullptr;
  // Going round twice also covers the return to a scene that was loaded before.
  for (const char* path : {"Scenes/A", "Scenes/B", "Scenes/A", "Scenes/B"}) {
    scene.RequestLoad(path);
    // The load is only requested above; these frames carry it out and let the new scene's
    // launchers run.
    world.Frames(3);
    EXPECT_EQ(scene.LoadedPath(), path);
    EXPECT_EQ(count(static_cast<CpiTestKit*>(nullptr)), 1) << path;
    EXPECT_EQ(count(static_cast<ScalabilityAdWrapper*>(nullptr)), 1) << path;
    auto* kit = scene.FindFirstComponent<CpiTestKit>();
    if (!firstKit) firstKit = kit;
    // A count of one would also hold if each load replaced the kit. The same pointer shows that it
    // was kept.
    EXPECT_EQ(kit, firstKit) << "the kit of the first scene lives on";
  }
  EXPECT_EQ(firstKit->GetState(), CpiTestKit::State::Ready);
  auto* ads = scene.FindFirstComponent<ScalabilityAdWrapper>();
  EXPECT_EQ(ads->GetState(), ScalabilityAdWrapper::State::SdkInitialized);
  EXPECT_NE(ads->Attribution(), nullptr);
  // One session start for the whole run, whichever scene it began in.
  const auto names = world.Names("analytics");
  EXPECT_EQ(std::count(names.begin(), names.end(), "vn_session_start"), 1);
}

}  // namespace
