#include "game/Main.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/scene/FieldReader.h"
#include "foundation/ServiceLocator.h"
#include "game/GameComponents.h"
#include "game/SampleLevel.h"
#include "tests/support/TestWorld.h"

namespace {

using Game::GameState;

// A level whose end predicates the test sets. Each instance counts its calls.
class ScriptedLevel final : public Game::LevelBase {
 public:
  // Static because the levels are created from templates and replaced on each reload: a test can
  // set the flags without holding an instance, and they outlive the level they ended.
  static inline bool cleared = false, failed = false, restart = false;
  // Counts over all instances, unlike the update counters below, which start from zero with each
  // loaded level.
  static inline int starts = 0;
  bool IsCleared() const override { return cleared; }
  bool IsFailed() const override { return failed; }
  bool IsNeededRestart() const override { return restart; }
  void StartLevel() override { ++starts; }
  void ManualUpdate(Utilities::StateMachine<GameState>&, Utilities::InputController&) override { ++updates; }
  void ManualFixedUpdate(Utilities::StateMachine<GameState>&, Utilities::InputController&) override { ++fixedUpdates; }
  void ManualLateUpdate(Utilities::StateMachine<GameState>&, Utilities::InputController&) override { ++lateUpdates; }
  int updates = 0, fixedUpdates = 0, lateUpdates = 0;
};

// Result screens that wait as long as the real ones and whose retry button the test presses.
class ScriptedUI final : public engine::Component, public Game::IUIManager {
 public:
  void Initialize(engine::Camera*, bool) override {}
  bool IsClickedRetryButton() const override { return retry; }
  engine::Sequence CompletedLevel() override {
    // Counted before the wait, so a picture that is cut short still counts as shown.
    ++completedShown;
    co_await engine::WaitForSeconds{2.5f};
  }
  engine::Sequence FailedLevel() override {
    ++failedShown;
    co_await engine::WaitForSeconds{2.0f};
  }
  void ShowError(const std::string& message) override { errors.push_back(message); }
  bool retry = false;
  int completedShown = 0, failedShown = 0;
  std::vector<std::string> errors;
};

class MainTest : public ::testing::Test {
 protected:
  MainTest() : world(dir.Path()) {
    // Statics carry over from one test to the next in the same process, so each test starts by
    // clearing them.
    ScriptedLevel::cleared = ScriptedLevel::failed = ScriptedLevel::restart = false;
    ScriptedLevel::starts = 0;
    // The scene and level JSON name components by these strings, so they are registered before
    // Start instantiates anything.
    world.registry.Register<Utilities::ServiceLocator>("ServiceLocator");
    Game::RegisterGameComponents(world.registry);
    world.registry.Register<ScriptedLevel>("ScriptedLevel");
    world.registry.Register<ScriptedUI>("ScriptedUI");
    for (const char* name : {"First", "Second", "Third"}) {
      dir.Write(std::string("Levels/") + name + ".json",
                std::string(R"({"name": ")") + name + R"(", "components": [{"type": "ScriptedLevel"}]})");
    }
    dir.Write("Levels/Sample.json", R"({"name": "Sample", "components": [{"type": "SampleLevel"}]})");
    // A template that exists but carries no level component, for the load error test.
    dir.Write("Levels/NoLevel.json", R"({"name": "NoLevel"})");
    WriteList(R"(["First", "Second", "Third"])");
  }
  // Runs before the members are destroyed, so the registry is emptied while the world still exists
  // and keeps no pointers for the next test.
  ~MainTest() override { Utilities::ServiceLocator::Clear(); }

  // Takes the array as JSON text: ["Sample"] becomes {"Levels": ["Sample"]}. It replaces the list
  // the constructor wrote.
  void WriteList(const std::string& levels) { dir.Write("Config/LevelList.json", R"({"Levels": )" + levels + "}"); }

  // The game scene with or without result screens.
  Game::Main& Start(bool withUI = true) {
    // The ScriptedUI object is in the scene either way; withUI only decides whether Main's
    // _uiManager refers to it or is null. So ui is set in both cases.
    dir.Write("Scenes/Game.json", std::string(R"({"name": "Game", "children": [
      {"name": "ServiceLocator", "components": [{"type": "ServiceLocator"}]},
      {"name": "LevelRoot"},
      {"name": "UI", "components": [{"type": "ScriptedUI"}]},
      {"name": "LevelManager", "components": [{"type": "LevelManager", "fields": {
        "_levelRoot": {"ref": "LevelRoot"}, "_levelList": {"asset": "Config/LevelList"}}}]},
      {"name": "Main", "components": [{"type": "Main", "fields": {
        "_levelManager": {"ref": "LevelManager"}, "_serviceLocator": {"ref": "ServiceLocator"},
        "_uiManager": )") + (withUI ? R"({"ref": "UI"})" : "null") + "}}]}]}");
    engine::SceneObject& root = world.GetScene().Instantiate("Scenes/Game");
    ui = root.GetComponentInChildren<ScriptedUI>();
    return *root.GetComponentInChildren<Game::Main>();
  }
  std::string LevelName(Game::Main& main) const {
    Game::LevelBase* level = main.Levels()->CurrentLevel();
    return level ? level->Object().Name() : "";
  }
  // Runs frames until `main` is in `state`, at most `limit` frames; returns the frames it took.
  int RunUntil(Game::Main& main, GameState state, int limit = 1000) {
    // The state is checked before each frame, so 0 means it was already current and a limit of 5
    // accepts a state seen after 0 to 4 frames. A state machine that is still null just costs a
    // frame.
    for (int i = 0; i < limit; ++i) {
      if (main.StateMachine() && main.StateMachine()->EqualsCurrentState(state)) return i;
      world.Frames(1);
    }
    return -1;
  }

  // Members are built in this order and destroyed in reverse: the world needs the folder's path
  // when it is constructed, and the folder and log capture outlive it.
  testing_support::TempDir dir;
  engine::LogCapture log;
  testing_support::TestWorld world;
  ScriptedUI* ui = nullptr;
};

TEST_F(MainTest, CleanStoreLoadsFirstLevelAndReachesPlaying) {
  Game::Main& main = Start();
  world.Frames(1);  // the first fixed step applies the Loading request
  EXPECT_TRUE(main.StateMachine()->EqualsCurrentState(GameState::Loading));
  EXPECT_EQ(LevelName(main), "First");
  EXPECT_EQ(ScriptedLevel::starts, 0);  // a loaded level gets updates before it is started
  ASSERT_GE(RunUntil(main, GameState::Playing), 0);
  EXPECT_EQ(ScriptedLevel::starts, 1);
  const auto messages = log.Messages();
  // The messages are compared by position from the very first, so any message captured earlier,
  // even during set-up, would shift them all.
  ASSERT_GE(messages.size(), 5u);
  EXPECT_EQ(messages[0], "[Main] on before change state - current state: None, next state: Loading");
  EXPECT_EQ(messages[1], "[Main] change state - on enter: loading state");
  EXPECT_EQ(messages[2], "[LevelManger] LoadLevel - level index: 0, level count: 3");
  EXPECT_EQ(messages[3], "[LevelManger] LoadLevel - current level obj name: First");
  EXPECT_EQ(messages[4], "[Main] on before change state - current state: Loading, next state: Playing");
  // Nothing was saved beforehand, so this is the default index, written by the game itself.
  EXPECT_EQ(world.store->GetString("SAVE_DATA_KEY"), R"({"LevelIndex":0})");
  // The registry holds what Main published.
  EXPECT_EQ(Utilities::ServiceLocator::Resolve<Utilities::InputController>(), main.Input());
  EXPECT_EQ(Utilities::ServiceLocator::Resolve<Game::Main::GameStateMachine>(), main.StateMachine());
  EXPECT_EQ(Utilities::ServiceLocator::Resolve<Utilities::SaveData<Game::SaveDataModel>>(), main.Save());
}

TEST_F(MainTest, ClearWinsOverFailureAndTheNextLevelLoadsAfterTheResultPicture) {
  Game::Main& main = Start();
  ASSERT_GE(RunUntil(main, GameState::Playing), 0);
  // Both ends hold in the same step; only Completed may follow.
  ScriptedLevel::cleared = ScriptedLevel::failed = true;
  ASSERT_GE(RunUntil(main, GameState::Completed, 5), 0);
  ScriptedLevel::cleared = ScriptedLevel::failed = false;
  EXPECT_EQ(ui->completedShown, 1);
  EXPECT_EQ(ui->failedShown, 0);
  // The level keeps its updates while the picture shows; about 2.5 s later the next one loads.
  const int frames = RunUntil(main, GameState::Loading);
  // The picture waits 2.5 s, which is 150 frames at 60 a second; the tolerance covers the frames
  // spent on changing state.
  EXPECT_NEAR(frames, 150, 3);
  EXPECT_EQ(LevelName(main), "Second");
  EXPECT_EQ(main.Levels()->CurrentLevelIndex(), 1);
  // The index is not written back: the store still holds what it was loaded with.
  EXPECT_EQ(world.store->GetString("SAVE_DATA_KEY"), R"({"LevelIndex":0})");
}

TEST_F(MainTest, FailureReloadsSameLevelAndLastClearWrapsToFirst) {
  // Index 2 is the last of three levels, so the clear further down has to wrap to 0.
  world.store->SetString("SAVE_DATA_KEY", R"({"LevelIndex":2})");
  Game::Main& main = Start();
  ASSERT_GE(RunUntil(main, GameState::Playing), 0);
  EXPECT_EQ(LevelName(main), "Third");
  ScriptedLevel::failed = true;
  ASSERT_GE(RunUntil(main, GameState::Failed, 5), 0);
  ScriptedLevel::failed = false;
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[Main.FailedLevelSequence]"));
  // A failure waits 2.0 s, hence 120 frames.
  EXPECT_NEAR(RunUntil(main, GameState::Loading), 120, 3);
  EXPECT_EQ(LevelName(main), "Third");

  ASSERT_GE(RunUntil(main, GameState::Playing), 0);
  ScriptedLevel::cleared = true;
  ASSERT_GE(RunUntil(main, GameState::Completed, 5), 0);
  ScriptedLevel::cleared = false;
  ASSERT_GE(RunUntil(main, GameState::Loading), 0);
  EXPECT_EQ(LevelName(main), "First");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[LevelManger] NextLevel - level index: 0, level count: 3"));
}

TEST_F(MainTest, RestartRetryAndRequestsForTheCurrentState) {
  Game::Main& main = Start();
  ASSERT_GE(RunUntil(main, GameState::Playing), 0);
  Game::LevelBase* first = main.Levels()->CurrentLevel();
  // The id is kept because the pointer dangles once the restart has destroyed the level.
  const engine::ObjectId firstId = first->Object().Id();

  ScriptedLevel::restart = true;
  ASSERT_GE(RunUntil(main, GameState::Loading, 5), 0);
  ScriptedLevel::restart = false;
  EXPECT_EQ(world.GetScene().Find(firstId), nullptr);  // the old instance went at once
  EXPECT_EQ(LevelName(main), "First");

  // Asking for the state already current changes nothing: no leave or enter runs.
  const size_t before = log.Entries().size();
  // Main is still in Loading here, the state that a retry asks for.
  main.OnClickRetryLevelButton();
  world.Frames(1);
  EXPECT_TRUE(main.StateMachine()->EqualsCurrentState(GameState::Playing));
  EXPECT_FALSE(log.ContainsSubstring("current state: Loading, next state: Loading"));
  // The log did grow, so the message missing above is not down to a capture that recorded nothing.
  EXPECT_GT(log.Entries().size(), before);

  // A retry pressed in the same step as a clear overrides it.
  ScriptedLevel::cleared = true;
  ui->retry = true;
  ASSERT_GE(RunUntil(main, GameState::Loading, 5), 0);
  ScriptedLevel::cleared = ui->retry = false;
  // RunUntil looks only for Loading and would pass over a short stay in Completed; the count shows
  // that the result screen never began.
  EXPECT_EQ(ui->completedShown, 0);
  EXPECT_EQ(LevelName(main), "First");

  ASSERT_GE(RunUntil(main, GameState::Playing, 5), 0);
  // Skips ahead from a level that was not cleared: index 0 goes to 1.
  main.OnClickNextLevelButton();
  ASSERT_GE(RunUntil(main, GameState::Loading, 5), 0);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[Main.OnClickNextLevelButton] "));
  EXPECT_EQ(LevelName(main), "Second");
}

TEST_F(MainTest, RetryDuringTheResultPictureEndsTheResultSequence) {
  Game::Main& main = Start();
  ASSERT_GE(RunUntil(main, GameState::Playing), 0);
  ScriptedLevel::cleared = true;
  ASSERT_GE(RunUntil(main, GameState::Completed, 5), 0);
  ScriptedLevel::cleared = false;
  // Half a second into the 2.5 s wait, so the retry lands in the middle of the sequence.
  world.Frames(30);
  main.OnClickRetryLevelButton();
  ASSERT_GE(RunUntil(main, GameState::Playing), 0);
  // Five seconds, well past the two that were left of the wait: a sequence still alive would have
  // loaded the next level by now.
  world.Frames(300);
  // The interrupted sequence never advanced the index nor reloaded in the middle of the match.
  EXPECT_EQ(main.Levels()->CurrentLevelIndex(), 0);
  EXPECT_TRUE(main.StateMachine()->EqualsCurrentState(GameState::Playing));
}

TEST_F(MainTest, WithoutResultScreensTheSequencesMoveOnAtOnce) {
  Game::Main& main = Start(/*withUI=*/false);
  ASSERT_GE(RunUntil(main, GameState::Playing), 0);
  ScriptedLevel::cleared = true;
  ASSERT_GE(RunUntil(main, GameState::Completed, 5), 0);
  ScriptedLevel::cleared = false;
  // With no picture to wait for, Loading follows within 3 frames instead of about 150.
  EXPECT_LE(RunUntil(main, GameState::Loading, 10), 3);
  EXPECT_EQ(LevelName(main), "Second");
}

TEST_F(MainTest, SampleLevelPlaysForEver) {
  WriteList(R"(["Sample"])");
  Game::Main& main = Start();
  // Ten seconds of play. SampleLevel is the game's own class, so the scripted flags have no part
  // in this.
  world.Frames(600);
  EXPECT_TRUE(main.StateMachine()->EqualsCurrentState(GameState::Playing));
  auto* sample = dynamic_cast<Game::SampleLevel*>(main.Levels()->CurrentLevel());
  ASSERT_NE(sample, nullptr);
  EXPECT_TRUE(sample->IsStartedLevel());
}

TEST_F(MainTest, SavedIndexOutsideTheListFallsBackToTheFirstLevel) {
  // Valid indices for the three levels are 0 to 2. The bad index is logged, and play starts all
  // the same.
  world.store->SetString("SAVE_DATA_KEY", R"({"LevelIndex":7})");
  Game::Main& main = Start();
  ASSERT_GE(RunUntil(main, GameState::Playing), 0);
  EXPECT_EQ(LevelName(main), "First");
  EXPECT_TRUE(log.ContainsSubstring("level index 7 is outside the level list 'Config/LevelList.json' of 3 levels"));
}

TEST_F(MainTest, MissingOrLevellessTemplateIsAnErrorAndTheGameWaitsInLoading) {
  for (const char* entry : {"Gone", "NoLevel"}) {
    SCOPED_TRACE(entry);
    log.Clear();
    // Both entries run in one fixture, so the scene, the asset store and the log are renewed; the
    // counts below then belong to this round alone.
    world.scene.reset();
    world.assets = engine::AssetStore(dir.Path());
    WriteList(std::string(R"([")") + entry + R"("])");
    Game::Main& main = Start();
    world.Frames(120);
    EXPECT_TRUE(main.StateMachine()->EqualsCurrentState(GameState::Loading));
    EXPECT_EQ(main.Levels()->CurrentLevel(), nullptr);
    // One error after 120 frames: the failure is reported once, not again on each frame spent
    // waiting.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring(std::string("'Levels/") + entry + "'"));
    // The runner and the screen learn why: a headless run stops with it, the window shows it.
    EXPECT_NE(main.LevelLoadError().find(std::string("'Levels/") + entry + "'"), std::string::npos)
        << main.LevelLoadError();
    // Start fetched the new scene's ScriptedUI, so its list holds only this round's message.
    ASSERT_EQ(ui->errors.size(), 1u);
    EXPECT_NE(ui->errors[0].find(main.LevelLoadError()), std::string::npos);
  }
}

TEST_F(MainTest, EmptyLevelListIsRefusedAtLoadNamingTheAsset) {
  WriteList("[]");
  // The error comes out of Start itself, before any frame runs, unlike a missing template, which
  // leaves a running game waiting in Loading.
  try {
    Start();
    ADD_FAILURE() << "no error";
  } catch (const engine::AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("Config/LevelList.json: field 'Levels': the level list is empty"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
