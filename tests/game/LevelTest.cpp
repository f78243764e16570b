// Whole matches on the game's own content, headless: the level's end rules, what Main does after
// each outcome, and the origin shift.
#include "game/Level.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "apps/borehole/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/physics2d/Physics2DRegistration.h"
#include "engine/physics3d/Physics3DRegistration.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderRegistry.h"
#include "engine/ui/UIRegistration.h"
#include "foundation/CollisionEventHandlersBroadcast2D.h"
#include "foundation/EffectComponents.h"
#include "foundation/ServiceLocator.h"
#include "game/CameraController.h"
#include "game/GameComponents.h"
#include "game/Main.h"
#include "game/UIManager.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/Participant.h"
#include "game/PhysicsRoot.h"
#include "game/ParticipantControllerBase.h"
#include "match/IOSystemManager.h"
#include "match/MatchComponents.h"
#include "mine/MineComponents.h"
#include "mine/MineContainer.h"
#include "tests/support/TestWorld.h"

namespace {

using Game::GameState;

// The game's assets copied into a temporary folder, so a test can add levels and settings of its
// own beside the shipped ones.
class GameAssets {
 public:
  GameAssets() {
    std::filesystem::copy(engine::DefaultAssetRoot(), dir.Path(), std::filesystem::copy_options::recursive);
  }
  testing_support::TempDir dir;
};

class LevelTest : public ::testing::Test {
 protected:
  LevelTest() : world(assets.dir.Path()) {
    borehole::RegisterComponentTypes(world.registry);
  }
  ~LevelTest() override {
    world.scene.reset();
    Utilities::ServiceLocator::Clear();
  }

  void WriteLevels(const std::string& names) {
    assets.dir.Write("Config/LevelList.json", R"({"Levels": )" + names + "}");
  }
  // A level from the shipped Level1 with the enemies given (name → position), or none.
  void WriteLevel(const std::string& name, const std::vector<std::pair<std::string, glm::vec2>>& enemies,
                  const std::string& playerPrefab = "Prefabs/Diggers/PlayerDigger", glm::vec2 playerAt = {16, 32}) {
    engine::Json level = engine::ParseJson(world.assets.LoadText("Levels/Level1"), "Level1");
    level["name"] = name;
    engine::Json children = engine::Json::array();
    for (const auto& child : level["children"]) {
      const std::string t = child.value("template", "");
      if (t.find("Diggers/") != std::string::npos) continue;
      children.push_back(child);
    }
    children.push_back({{"template", playerPrefab}, {"name", "Player"}, {"position", {playerAt.x, playerAt.y, 0}}});
    for (const auto& [prefab, at] : enemies) {
      children.push_back({{"template", prefab}, {"name", "Enemy" + std::to_string(children.size())},
                          {"position", {at.x, at.y, 0}}});
    }
    level["children"] = children;
    assets.dir.Write("Levels/" + name + ".json", level.dump(1));
  }
  // A digger prefab like the shipped one with other hit points.
  void WriteDigger(const std::string& name, const std::string& controller, int hitPoint) {
    engine::Json digger = engine::ParseJson(world.assets.LoadText("Prefabs/Diggers/Digger"), "Digger");
    digger["components"][2]["fields"]["_initialHitPoint"] = hitPoint;
    assets.dir.Write("Prefabs/Diggers/" + name + "Body.json", digger.dump(1));
    engine::Json wrapper = engine::ParseJson(world.assets.LoadText("Prefabs/Diggers/" + controller), controller);
    wrapper["name"] = name;
    wrapper["children"][0]["template"] = "Prefabs/Diggers/" + name + "Body";
    assets.dir.Write("Prefabs/Diggers/" + name + ".json", wrapper.dump(1));
  }
  void SetMatchLength(float seconds) {
    assets.dir.Write("Config/IOSystemGame.json",
                     R"({"_kllEnemyScore": 5, "_totalGameDuration": )" + std::to_string(seconds) +
                         R"(, "_updateLeaderboardInterval": 0.5})");
  }

  Game::Main& Start() {
    main = world.GetScene().Instantiate("Scenes/Match").GetComponentInChildren<Game::Main>();
    return *main;
  }
  Game::Level* CurrentLevel() const { return dynamic_cast<Game::Level*>(main->Levels()->CurrentLevel()); }
  bool In(GameState s) const { return main->StateMachine() && main->StateMachine()->EqualsCurrentState(s); }
  int RunUntil(GameState s, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (In(s)) return i;
      world.Frames(1);
    }
    return -1;
  }

  GameAssets assets;
  engine::LogCapture log;
  testing_support::TestWorld world;
  Game::Main* main = nullptr;
};

TEST_F(LevelTest, WithoutAiTheFirstRefreshRanksThePlayerFirstAndTheNextFrameClears) {
  WriteLevel("Solo", {});
  WriteLevels(R"(["Solo"])");
  Start();
  ASSERT_GE(RunUntil(GameState::Playing, 10), 0);
  Game::Level* level = CurrentLevel();
  ASSERT_NE(level, nullptr);
  // The frame that entered play already ran its match step: ranked first, not yet cleared.
  EXPECT_EQ(level->PlayerParticipant()->CurrentRank(), 1);
  EXPECT_FALSE(level->IsCleared());
  world.Frames(1);
  EXPECT_TRUE(level->IsCleared());
  EXPECT_EQ(level->EndedBy(), Game::MatchEndedBy::LastAlive);
  ASSERT_GE(RunUntil(GameState::Completed, 3), 0);
  ASSERT_EQ(main->MatchResults().size(), 1u);
  EXPECT_EQ(main->MatchResults()[0].Outcome, "cleared");
  EXPECT_EQ(main->MatchResults()[0].EndedBy, "last_alive");
  // After the last (and only) level, level 0 again.
  ASSERT_GE(RunUntil(GameState::Loading, 200), 0);
  EXPECT_EQ(main->Levels()->CurrentLevelIndex(), 0);
}

TEST_F(LevelTest, DeathAndTimeUpInOneFrameFail) {
  SetMatchLength(1.0f);
  WriteLevel("Short", {{"Prefabs/Diggers/EnemyDigger", {4, 44}}});
  WriteLevels(R"(["Short"])");
  Start();
  ASSERT_GE(RunUntil(GameState::Playing, 10), 0);
  Game::Level* level = CurrentLevel();
  // Step to the frame just before the countdown ends, kill the player, then play that frame.
  while (level->Match()->RemainSeconds() - 1.0f / 60.0f >= 0.0f) world.Frames(1);
  ASSERT_FALSE(level->Match()->IsEnded());
  level->PlayerParticipant()->ReceiveDamage(100000);
  world.Frames(1);
  EXPECT_TRUE(level->Match()->IsEndedFlagged());
  EXPECT_TRUE(level->IsFailed());
  EXPECT_FALSE(level->IsCleared());
  EXPECT_EQ(level->EndedBy(), Game::MatchEndedBy::PlayerDead);
}

TEST_F(LevelTest, TimeUpClearsOnlyThePlayerRankedFirst) {
  SetMatchLength(2.0f);
  WriteLevel("Timed", {{"Prefabs/Diggers/EnemyDigger", {4, 44}}});
  WriteLevels(R"(["Timed", "Timed"])");
  Start();
  ASSERT_GE(RunUntil(GameState::Playing, 10), 0);
  for (int i = 0; i < 200 && !In(GameState::Completed) && !In(GameState::Failed); ++i) world.Frames(1);
  ASSERT_EQ(main->MatchResults().size(), 1u);
  const Game::MatchRecord& record = main->MatchResults()[0];
  EXPECT_EQ(record.EndedBy, "time_up");
  EXPECT_EQ(record.Outcome, record.Rank == 1 ? "cleared" : "failed");
  EXPECT_NEAR(record.Duration, 2.0f, 0.05f);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[Level.ManualUpdate] ioSystemManager - is ended flagged"));
}

// The result picture carries the match's numbers over a dimmed backdrop, and the next match starts
// without them.
TEST_F(LevelTest, TheResultPictureShowsScoreRankAndKillsOverADimmedBackdrop) {
  SetMatchLength(2.0f);
  WriteLevel("Timed", {{"Prefabs/Diggers/EnemyDigger", {4, 44}}});
  WriteLevels(R"(["Timed"])");
  Start();
  auto* ui = world.GetScene().FindFirstComponent<Game::UIManager>();
  ASSERT_TRUE(ui && ui->ResultBackdrop() && ui->ResultSummaryText());
  ASSERT_GE(RunUntil(GameState::Playing, 10), 0);
  EXPECT_FALSE(ui->ResultBackdrop()->IsEnabled());
  EXPECT_FALSE(ui->ResultSummaryText()->IsEnabled());
  for (int i = 0; i < 200 && !In(GameState::Completed) && !In(GameState::Failed); ++i) world.Frames(1);
  ASSERT_EQ(main->MatchResults().size(), 1u);
  world.Frames(1);
  const Game::MatchRecord& record = main->MatchResults()[0];
  EXPECT_TRUE(ui->ResultBackdrop()->IsEnabled());
  EXPECT_LT(ui->ResultBackdrop()->Color().a, 1.0f) << "the backdrop dims the match, it does not hide it";
  EXPECT_TRUE(ui->ResultSummaryText()->IsEnabled());
  EXPECT_EQ(ui->ResultSummaryText()->Text(), "Score " + std::to_string(record.Score) + "\nRank #" +
                                                 std::to_string(record.Rank) + "\n" + std::to_string(record.Kills) +
                                                 (record.Kills == 1 ? " kill" : " kills"));
  ASSERT_GE(RunUntil(GameState::Playing, 400), 0);
  EXPECT_FALSE(ui->ResultBackdrop()->IsEnabled());
  EXPECT_FALSE(ui->ResultSummaryText()->IsEnabled());
}

// "Drag to dig" on the first match of a fresh store, until the first drag; a store that has played
// before shows none.
TEST_F(LevelTest, AFreshStoreShowsTheFirstTimeHintUntilTheFirstDrag) {
  WriteLevel("Solo", {{"Prefabs/Diggers/EnemyDigger", {4, 44}}});
  WriteLevels(R"(["Solo"])");
  Start();
  auto* ui = world.GetScene().FindFirstComponent<Game::UIManager>();
  ASSERT_TRUE(ui && ui->FirstTimeHint());
  ASSERT_GE(RunUntil(GameState::Playing, 10), 0);
  EXPECT_TRUE(ui->FirstTimeHint()->IsEnabled());
  EXPECT_EQ(ui->FirstTimeHint()->Text(), "Drag to dig");
  const auto touch = [&](engine::TouchPhase phase, glm::vec2 at) {
    engine::PointerState state;
    state.Touches.push_back({0, phase, at});
    world.input.SetState(state);
    world.Frames(3);
  };
  touch(engine::TouchPhase::Began, {540, 960});
  touch(engine::TouchPhase::Stationary, {540, 960});
  EXPECT_TRUE(ui->FirstTimeHint()->IsEnabled()) << "a press held still is no drag yet";
  touch(engine::TouchPhase::Moved, {540, 1200});
  EXPECT_FALSE(ui->FirstTimeHint()->IsEnabled());
}

TEST_F(LevelTest, AStoreThatHasPlayedShowsNoFirstTimeHint) {
  WriteLevel("Solo", {{"Prefabs/Diggers/EnemyDigger", {4, 44}}});
  WriteLevels(R"(["Solo"])");
  world.store->SetString("SAVE_DATA_KEY", R"({"LevelIndex":0})");
  Start();
  auto* ui = world.GetScene().FindFirstComponent<Game::UIManager>();
  ASSERT_GE(RunUntil(GameState::Playing, 10), 0);
  EXPECT_FALSE(ui->FirstTimeHint()->IsEnabled());
}

TEST_F(LevelTest, APlayerKilledByABiggerDiggerFailsAndTheSameLevelLoadsAgain) {
  WriteDigger("FragilePlayer", "PlayerDigger", 1);
  // Right on top of the player: the first contact kills it.
  WriteLevel("Deadly", {{"Prefabs/Diggers/EnemyDigger", {16.2f, 32}}}, "Prefabs/Diggers/FragilePlayer");
  WriteLevels(R"(["Deadly", "Other"])");
  WriteLevel("Other", {});
  Start();
  ASSERT_GE(RunUntil(GameState::Failed, 300), 0);
  ASSERT_EQ(main->MatchResults().size(), 1u);
  EXPECT_EQ(main->MatchResults()[0].Outcome, "failed");
  EXPECT_EQ(main->MatchResults()[0].EndedBy, "player_dead");
  ASSERT_GE(RunUntil(GameState::Loading, 200), 0);
  EXPECT_EQ(main->Levels()->CurrentLevelIndex(), 0);
  EXPECT_EQ(CurrentLevel()->Object().Name(), "Deadly");
}

TEST_F(LevelTest, KillingTheLastAiClearsAndTheNextLevelLoads) {
  WriteDigger("FragileEnemy", "EnemyDigger", 1);
  WriteLevel("Prey", {{"Prefabs/Diggers/FragileEnemy", {16.2f, 32}}});
  WriteLevel("After", {});
  WriteLevels(R"(["Prey", "After"])");
  Start();
  ASSERT_GE(RunUntil(GameState::Completed, 300), 0);
  const Game::MatchRecord& record = main->MatchResults().at(0);
  EXPECT_EQ(record.Outcome, "cleared");
  EXPECT_EQ(record.EndedBy, "last_alive");
  EXPECT_EQ(record.Kills, 1);
  ASSERT_GE(RunUntil(GameState::Loading, 200), 0);
  EXPECT_EQ(main->Levels()->CurrentLevelIndex(), 1);
  EXPECT_EQ(CurrentLevel()->Object().Name(), "After");
}

TEST_F(LevelTest, TheOriginShiftMovesDiggersEffectsAndCameraByTheSameOffset) {
  WriteLevel("Edge", {{"Prefabs/Diggers/EnemyDigger", {20, 28}}, {"Prefabs/Diggers/EnemyDigger", {12, 38}}});
  WriteLevels(R"(["Edge"])");
  Start();
  ASSERT_GE(RunUntil(GameState::Playing, 10), 0);
  Game::Level* level = CurrentLevel();
  world.Frames(5);
  // Park the pooled effects somewhere known, and put the player into the left margin.
  level->HitEffectPool()->Batch([](Utilities::ParticleController& e, int i) { e.SetPosition({1.0f * i, 2, 0}); });
  level->PlayerParticipant()->SetPosition({3, 32, 0});
  std::vector<glm::vec3> before;
  for (auto* c : level->ParticipantControllers()) before.push_back(c->Participant().WorldPosition());
  std::vector<glm::vec3> effectsBefore;
  level->HitEffectPool()->Batch([&](Utilities::ParticleController& e, int) { effectsBefore.push_back(e.GetTransform().Position()); });
  const glm::vec3 cameraBefore = level->Camera()->Camera()->GetTransform().Position();

  world.Frames(1);
  ASSERT_TRUE(log.Contains(engine::LogLevel::Info, "[Level.ManualLateUpdate] needs reset"))
      << level->PlayerParticipant()->WorldPosition().x << " box " << level->PlayerParticipant()->BoundsBox2D().Min().x;
  const glm::vec3 offset = level->ResetOffsetPosition();
  EXPECT_FLOAT_EQ(offset.x, 8.0f);  // one container to the right
  EXPECT_FLOAT_EQ(offset.y, 0.0f);
  // Each digger moved by the offset, plus at most one frame of its own travel.
  for (size_t i = 0; i < before.size(); ++i) {
    const glm::vec3 moved = level->ParticipantControllers()[i]->Participant().WorldPosition() - before[i];
    EXPECT_NEAR(moved.x, offset.x, 0.3f) << i;
    EXPECT_NEAR(moved.y, offset.y, 0.3f) << i;
  }
  size_t k = 0;
  level->HitEffectPool()->Batch([&](Utilities::ParticleController& e, int) {
    EXPECT_NEAR(e.GetTransform().Position().x - effectsBefore[k].x, offset.x, 1e-4f);
    ++k;
  });
  // The camera jumps by the offset too, on top of the one fixed step in which it closed a tenth of
  // its gap to the teleported player (the rig carries the camera at the camera's own local offset).
  const glm::vec3 cameraMoved = level->Camera()->Camera()->GetTransform().Position() - cameraBefore;
  const float rigTargetX = before[0].x + level->Camera()->OffsetPosition().x * level->Camera()->CurrentDistanceRate() +
                           level->Camera()->Camera()->GetTransform().LocalPosition().x;
  EXPECT_NEAR(cameraMoved.x, offset.x + (rigTargetX - cameraBefore.x) * 0.1f, 0.1f);
}

// A digger at rest asks the mine nothing again while its reach stays empty, yet rock regenerated
// under it is broken in the next frame, as a digger that asks every frame would break it.
TEST_F(LevelTest, ADiggerAtRestBreaksRockRegeneratedUnderIt) {
  WriteLevel("Rest", {{"Prefabs/Diggers/EnemyDigger", {4, 4}}});
  WriteLevels(R"(["Rest"])");
  Start();
  ASSERT_GE(RunUntil(GameState::Playing, 10), 0);
  Game::Level* level = CurrentLevel();
  Game::Participant& player = *level->PlayerParticipant();
  world.Frames(5);
  const glm::vec3 at = player.WorldPosition();
  const float reach = player.BreakableRangeToMineBlock();
  const auto blocksInReach = [&] {
    size_t n = 0;
    for (const auto& inContainer : level->Mine()->GetMineBlockEntitiesInRange(at, reach, true))
      n += inContainer.MineBlocks.size();
    return n;
  };
  world.Frames(3);
  ASSERT_EQ(player.WorldPosition(), at) << "the player's digger moves without input";
  ASSERT_EQ(blocksInReach(), 0u);

  const glm::vec2 size = level->Mine()->ContainerSize();
  MineSytem::MineContainer* under =
      level->Mine()->GetMineContainer({static_cast<int>(at.x / size.x), static_cast<int>(at.y / size.y)});
  ASSERT_NE(under, nullptr);
  under->ResetState(false);
  ASSERT_GT(blocksInReach(), 0u);
  world.Frames(1);
  ASSERT_EQ(player.WorldPosition(), at);
  EXPECT_EQ(blocksInReach(), 0u);
}

// A status label is only ever seen drawn: it is placed above its digger when a frame is about to
// be drawn, and a frame that is not drawn leaves it where it was.
TEST_F(LevelTest, StatusLabelsArePlacedAboveTheirDiggersWhenAFrameIsDrawn) {
  WriteLevel("Labels", {{"Prefabs/Diggers/EnemyDigger", {20, 28}}});
  WriteLevels(R"(["Labels"])");
  Start();
  ASSERT_GE(RunUntil(GameState::Playing, 10), 0);
  world.Frames(3);
  engine::RenderRegistry& registry = engine::RenderRegistry::Of(world.GetScene());
  registry.PrepareToDraw();
  const auto& controllers = CurrentLevel()->ParticipantControllers();
  ASSERT_EQ(controllers.size(), 2u);
  const auto status = [](const Game::Participant& p) { return p.RootTransform().Find("Status"); };
  std::vector<glm::vec3> above;
  for (const auto* c : controllers) {
    const Game::Participant& p = c->Participant();
    above.push_back(status(p)->Position() - p.WorldPosition());
    EXPECT_GT(above.back().y, 0.5f);
    status(p)->SetLocalPosition(status(p)->LocalPosition() + glm::vec3(0, 5, 0));
  }
  world.Frames(1);
  for (size_t i = 0; i < controllers.size(); ++i) {
    const Game::Participant& p = controllers[i]->Participant();
    EXPECT_NEAR(status(p)->Position().y - p.WorldPosition().y, above[i].y + 5.0f, 1e-3f) << i;
  }
  registry.PrepareToDraw();
  for (size_t i = 0; i < controllers.size(); ++i) {
    const Game::Participant& p = controllers[i]->Participant();
    EXPECT_NEAR(glm::distance(status(p)->Position() - p.WorldPosition(), above[i]), 0.0f, 1e-4f) << i;
  }
}

TEST_F(LevelTest, TheCameraLagsBehindThePlayerAndPullsBackWithLevel) {
  WriteLevel("Cam", {{"Prefabs/Diggers/EnemyDigger", {4, 44}}});
  WriteLevels(R"(["Cam"])");
  Start();
  ASSERT_GE(RunUntil(GameState::Playing, 10), 0);
  Game::Level* level = CurrentLevel();
  Game::CameraController* camera = level->Camera();
  const glm::vec3 offset = camera->OffsetPosition();
  // Right after set-up the rig sat exactly at the player plus the offset.
  engine::Transform& rig = *camera->Camera()->GetTransform().Parent();
  const glm::vec3 player = level->PlayerParticipant()->WorldPosition();
  EXPECT_NEAR(rig.Position().x, player.x + offset.x, 0.5f);
  // Jump the player: the rig closes a tenth of the gap per fixed step.
  level->PlayerParticipant()->SetPosition(player + glm::vec3(3, 0, 0));
  const float gapBefore = level->PlayerParticipant()->WorldPosition().x + offset.x * camera->CurrentDistanceRate() -
                          rig.Position().x;
  const auto steps = world.clock.FixedStepCount();
  while (world.clock.FixedStepCount() == steps) world.Frames(1);
  const float gapAfter = level->PlayerParticipant()->WorldPosition().x + offset.x * camera->CurrentDistanceRate() -
                         rig.Position().x;
  EXPECT_NEAR(gapAfter, gapBefore * 0.9f, 0.15f);
  camera->UpdateOffsetDistance(5, false);
  EXPECT_GT(camera->TargetDistanceRate(), camera->CurrentDistanceRate());
}

}  // namespace

// The registry is process-wide and outlives levels: a level that went must not leave its debris
// root there, and the old level going must not take the next level's root with it.
TEST_F(LevelTest, TheRegistryHoldsThePhysicsRootOfTheLevelThatIsLoadedOnly) {
  WriteLevel("First", {});
  WriteLevel("Second", {});
  WriteLevels(R"(["First", "Second"])");
  Start();
  ASSERT_GE(RunUntil(GameState::Playing, 10), 0);
  const auto rootOf = [](Game::Level* level) { return level->Object().GetComponentInChildren<Game::PhysicsRoot>(); };
  Game::PhysicsRoot* first = rootOf(CurrentLevel());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Utilities::ServiceLocator::Resolve<Game::PhysicsRoot>(), first);

  // The solo level clears, and Main loads the next one in place of it.
  ASSERT_GE(RunUntil(GameState::Completed, 10), 0);
  ASSERT_GE(RunUntil(GameState::Playing, 300), 0);
  ASSERT_EQ(CurrentLevel()->Object().Name(), "Second");
  // The second root may sit at the first one's freed address, so it is told apart by its level,
  // not by comparing pointers.
  Game::PhysicsRoot* second = rootOf(CurrentLevel());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Utilities::ServiceLocator::Resolve<Game::PhysicsRoot>(), second);

  main->Levels()->UnloadLevel();
  EXPECT_EQ(Utilities::ServiceLocator::Resolve<Game::PhysicsRoot>(), nullptr);
}
