// The arena scene's fight, played headless: the scene sets up the player's fighter and three AI
// fighters on two sides with the dummy and the turret; the player's finger reaches its controller
// as down, hold and up; the AI go for their enemies and break parts; a round ends when one side is
// left and the next starts afresh; and the executable's seeded runs repeat line for line and
// report the rounds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "apps/borehole/ArenaTurret.h"
#include "apps/borehole/ComponentTypes.h"
#include "apps/borehole/VoxelArena.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"
#include "tests/support/TestWorld.h"
#include "voxel/Character.h"
#include "voxel/DestructibleVoxelBone.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"
#include "voxel/Enemy.h"
#include "voxel/ParticipantController.h"

namespace {

using borehole::VoxelArena;

bool Logged(const engine::LogCapture& log, const std::string& text) {
  return std::any_of(log.Entries().begin(), log.Entries().end(),
                     [&](const engine::LogEntry& e) { return e.Message.find(text) != std::string::npos; });
}

class ArenaFightTest : public ::testing::Test {
 protected:
  ArenaFightTest() {
    world.input.SetScreenSize(540, 1170);
    borehole::RegisterComponentTypes(world.registry);
    engine::SceneObject& root = world.GetScene().Instantiate("Scenes/Arena");
    world.Frames(2);
    arena = root.GetComponentInChildren<VoxelArena>();
  }
  // The screen point over a world point.
  glm::vec2 ScreenOf(const glm::vec3& point) {
    const glm::vec3 screen = engine::Camera::Main(world.GetScene())->WorldToScreenPoint(point);
    return {screen.x, screen.y};
  }
  void Touch(engine::TouchPhase phase, const glm::vec2& at) {
    engine::PointerState state;
    state.Touches.push_back({0, phase, at});
    world.input.SetState(state);
  }

  engine::LogCapture log;
  testing_support::TestWorld world;
  VoxelArena* arena = nullptr;
};

TEST_F(ArenaFightTest, ThePlayerAndThreeAIFightersOnTwoSidesWithTheDummyAndTheTurret) {
  ASSERT_NE(arena, nullptr);
  ASSERT_EQ(arena->Fighters().size(), 4u);
  int players = 0;
  std::set<int> sides;
  for (const VoxelArena::Fighter& fighter : arena->Fighters()) {
    ASSERT_NE(fighter.Character, nullptr);
    EXPECT_FALSE(fighter.IsDead);
    EXPECT_EQ(fighter.Controller->ControlCharacter(), fighter.Character);
    EXPECT_EQ(fighter.Brain == nullptr, fighter.IsPlayer) << "every fighter but the player's has a brain";
    players += fighter.IsPlayer ? 1 : 0;
    sides.insert(fighter.Side);
    // Each knows its opponents: the two of the other side.
    EXPECT_EQ(fighter.Controller->OtherParticipantControllers().size(), 2u);
  }
  EXPECT_EQ(players, 1);
  EXPECT_EQ(sides.size(), 2u);
  ASSERT_EQ(arena->Dummies().size(), 1u);
  EXPECT_FALSE(arena->Dummies()[0]->IsDead());
  ASSERT_NE(arena->Turret(), nullptr);
  for (const engine::LogEntry& e : log.Entries()) EXPECT_NE(e.Level, engine::LogLevel::Error) << e.Message;
}

TEST_F(ArenaFightTest, ThePlayersFingerReachesItsControllerAsDownHoldAndUp) {
  ASSERT_NE(arena, nullptr);
  const VoxelArena::Fighter* player = arena->PlayerFighter();
  ASSERT_NE(player, nullptr);
  const glm::vec3 start = player->Character->SpinePosition();
  // A finger on the floor well to the player's right (+x), far enough that the fighter is still
  // on its way when it is looked at (it runs there in about a third of a second per metre and a
  // half, then circles the spot).
  const glm::vec2 finger = ScreenOf({start.x + 3.0f, 0.0f, start.z});
  EXPECT_FALSE(player->Controller->IsPointerDown());
  Touch(engine::TouchPhase::Began, finger);
  world.Frames(1);
  Touch(engine::TouchPhase::Moved, finger);
  world.Frames(10);
  EXPECT_TRUE(player->Controller->IsPointerDown());
  const glm::vec3 force = player->Controller->MoveForce();
  EXPECT_GT(force.x, 0.0f);
  EXPECT_GT(force.x, 4.0f * std::abs(force.z)) << "towards the finger";
  EXPECT_GT(player->Character->SpinePosition().x, start.x + 0.05f) << "and the fighter goes there";
  Touch(engine::TouchPhase::Ended, finger);
  world.Frames(1);
  world.input.SetState({});
  world.Frames(3);
  EXPECT_FALSE(player->Controller->IsPointerDown()) << "the finger came up";
}

TEST_F(ArenaFightTest, AIFightersGoForTheirEnemiesBreakPartsAndTheTurretFires) {
  ASSERT_NE(arena, nullptr);
  world.Frames(60 * 8);
  for (const VoxelArena::Fighter& fighter : arena->Fighters()) {
    if (!fighter.Brain || fighter.IsDead) continue;
    const int target = fighter.Brain->Target();
    if (target < 0) continue;  // its enemies are down
    EXPECT_NE(arena->Fighters()[static_cast<size_t>(target)].Side, fighter.Side);
  }
  EXPECT_GT(arena->FighterPartsBroken(), 0) << "the swings chip parts off";
  EXPECT_GE(arena->Turret()->ShotsFired(), 1);
}

TEST_F(ArenaFightTest, ARoundEndsWhenOneSideIsLeftAndTheNextStartsAfresh) {
  ASSERT_NE(arena, nullptr);
  std::vector<engine::ObjectId> firstRound;
  for (const VoxelArena::Fighter& fighter : arena->Fighters()) {
    firstRound.push_back(fighter.Character->Object().Id());
    // The red side falls.
    if (arena->CurrentRound()->SideName(fighter.Side) == "Red")
      fighter.Character->ControlDestructibleVoxelSkinnedMesh()->Dead();
  }
  world.Frames(2);
  ASSERT_EQ(arena->RoundRecords().size(), 1u);
  const borehole::ArenaRoundRecord& record = arena->RoundRecords()[0];
  EXPECT_EQ(record.Round, 1);
  EXPECT_EQ(record.Winner, "Blue");
  EXPECT_EQ(record.EndedBy, "one_side_left");
  EXPECT_EQ(record.Survivors, 2);
  EXPECT_EQ(record.PlayerAlive, 1);
  EXPECT_GT(record.PartsBroken, 0) << "the dead bodies' parts all came off";
  EXPECT_TRUE(Logged(log, "[VoxelArena.EndRound] round 1: Blue wins (one_side_left)"));
  EXPECT_EQ(arena->RoundsStarted(), 1) << "the end stays on screen for a while";

  world.Frames(60 * 3 + 10);
  EXPECT_EQ(arena->RoundsStarted(), 2);
  ASSERT_EQ(arena->Fighters().size(), 4u);
  for (const VoxelArena::Fighter& fighter : arena->Fighters()) {
    EXPECT_FALSE(fighter.IsDead);
    EXPECT_FALSE(fighter.Character->IsDead());
    EXPECT_EQ(std::count(firstRound.begin(), firstRound.end(), fighter.Character->Object().Id()), 0)
        << "new bodies";
  }
  for (engine::ObjectId id : firstRound)
    EXPECT_EQ(world.GetScene().Find(id), nullptr) << "the old ones are gone";
  EXPECT_EQ(arena->Dummies().size(), 1u);
  EXPECT_FALSE(arena->CurrentRound()->IsEnded());

  // Everybody down at once is a draw.
  for (const VoxelArena::Fighter& fighter : arena->Fighters())
    fighter.Character->ControlDestructibleVoxelSkinnedMesh()->Dead();
  world.Frames(2);
  ASSERT_EQ(arena->RoundRecords().size(), 2u);
  EXPECT_EQ(arena->RoundRecords()[1].Winner, "");
  EXPECT_EQ(arena->RoundRecords()[1].PlayerAlive, 0);
  const engine::Json report = arena->Report();
  EXPECT_EQ(report["rounds"].get<int>(), 2);
  EXPECT_EQ(report["winners"], engine::Json::array({"Blue", "draw"}));
  EXPECT_EQ(report["wins"]["Blue"].get<int>(), 1);
  EXPECT_EQ(report["wins"]["Red"].get<int>(), 0);
  EXPECT_EQ(report["wins"]["draw"].get<int>(), 1);
  EXPECT_EQ(report["parts_broken"].get<int>(), arena->FighterPartsBroken());
  for (const char* key :
       {"round", "winner", "ended_by", "duration", "parts_broken", "parts_sent", "survivors", "player_alive"})
    EXPECT_TRUE(report["round_records"][1].contains(key)) << key;
  for (const engine::LogEntry& e : log.Entries()) EXPECT_NE(e.Level, engine::LogLevel::Error) << e.Message;
}

// Breaks the body's own parts on its limbs, one at a time, until less than `rate` of it is left
// (the head and trunk stay: losing them is the body's own death).
void BreakDownTo(MeshVoxelization::DestructibleVoxelSkinnedMesh& mesh, float rate) {
  for (MeshVoxelization::DestructibleVoxelParts* part : mesh.VoxelParts()) {
    if (mesh.IsDead() || mesh.VoxelPartsRate() < rate) return;
    const MeshVoxelization::DestructibleVoxelBone* bone = part->ParentVoxelBone();
    const std::string name = bone ? bone->Object().Name() : std::string();
    const bool limb = name.find("Arm") != std::string::npos || name.find("Leg") != std::string::npos ||
                      name.find("Hand") != std::string::npos || name.find("Foot") != std::string::npos ||
                      name.find("Shoulder") != std::string::npos;
    if (limb && !part->IsDestructed()) part->ApplyDamage(1.0e6f);
  }
}

TEST_F(ArenaFightTest, AFighterWithTooLittleOfItsBodyLeftOrFallenOutOfTheArenaIsOut) {
  ASSERT_NE(arena, nullptr);
  std::vector<int> red;
  for (size_t i = 0; i < arena->Fighters().size(); ++i) {
    if (arena->CurrentRound()->SideName(arena->Fighters()[i].Side) == "Red")
      red.push_back(static_cast<int>(i));
  }
  ASSERT_EQ(red.size(), 2u);
  const VoxelArena::Fighter& battered = arena->Fighters()[static_cast<size_t>(red[0])];
  MeshVoxelization::DestructibleVoxelSkinnedMesh& body =
      *battered.Character->ControlDestructibleVoxelSkinnedMesh();
  // The scene's fighters are out under 60 % of their body.
  BreakDownTo(body, 0.6f);
  ASSERT_LT(body.VoxelPartsRate(), 0.6f);
  ASSERT_FALSE(body.IsDead()) << "the body itself gives up only at a fifth";
  const int percentLeft = static_cast<int>(body.VoxelPartsRate() * 100.0f);
  world.Frames(1);
  EXPECT_TRUE(battered.IsDead);
  EXPECT_TRUE(body.IsDead());
  EXPECT_TRUE(Logged(log, "[VoxelArena.KnockOut] round 1: Red fighter " + std::to_string(red[0]) +
                              " is out (" + std::to_string(percentLeft) + "% of its body left)"));
  EXPECT_FALSE(arena->CurrentRound()->IsEnded()) << "its ally still stands";

  // The other drops through the floor, whole.
  const VoxelArena::Fighter& lost = arena->Fighters()[static_cast<size_t>(red[1])];
  lost.Character->SpineRigidbody()->GetTransform().SetPosition({0.0f, -6.0f, 2.0f});
  world.Frames(2);
  EXPECT_TRUE(lost.IsDead);
  EXPECT_TRUE(Logged(log, "[VoxelArena.KnockOut] round 1: Red fighter " + std::to_string(red[1]) +
                              " is out (fell out of the arena)"));
  ASSERT_EQ(arena->RoundRecords().size(), 1u);
  EXPECT_EQ(arena->RoundRecords()[0].Winner, "Blue");
  EXPECT_EQ(arena->RoundRecords()[0].EndedBy, "one_side_left");
}

// A joined part never breaks again: a fighter that took in everything its allies shed could not
// be beaten, so it takes in only what makes good its losses, up to a quarter of its body.
TEST_F(ArenaFightTest, AFighterTakesInItsAlliesBrokenPartsOnlyUpToItsShare) {
  ASSERT_NE(arena, nullptr);
  const VoxelArena::Fighter* player = arena->PlayerFighter();
  ASSERT_NE(player, nullptr);
  const VoxelArena::Fighter* ally = nullptr;
  for (const VoxelArena::Fighter& fighter : arena->Fighters()) {
    if (&fighter != player && fighter.Side == player->Side) ally = &fighter;
  }
  ASSERT_NE(ally, nullptr);
  MeshVoxelization::DestructibleVoxelSkinnedMesh& body =
      *player->Character->ControlDestructibleVoxelSkinnedMesh();
  const int start = body.DefaultVoxelsCount();
  BreakDownTo(body, 0.7f);
  ASSERT_FALSE(body.IsDead());
  // The ally falls apart at once: every one of its parts goes to the side's pool together.
  ally->Character->ControlDestructibleVoxelSkinnedMesh()->Dead();
  world.Frames(60 * 4);
  ASSERT_FALSE(player->IsDead);
  const int joined = body.AliveVoxelsCount() - (start - player->OwnVoxelsBroken);
  EXPECT_GT(joined, 0) << "the ally's parts flew to the player and joined it";
  EXPECT_LE(joined, start / 4 + start / 50) << "a quarter of its body, give or take the parts of one step";
  EXPECT_LE(body.AliveVoxelsCount(), start + start / 50) << "and no bigger than it started";
  EXPECT_EQ(player->VoxelsOnTheWay, 0) << "all have landed";
}

// A fighter template that makes no fighter (a weapon's, here) is said once, naming it; the arena
// then has no fight and its steps do nothing, rather than stepping a fighter that is not there.
TEST(ArenaBadFighterTest, ATemplateWithoutAFighterLeavesTheArenaWithoutAFightAndSaysSoOnce) {
  engine::LogCapture log;
  testing_support::TestWorld world;
  borehole::RegisterComponentTypes(world.registry);
  engine::SceneObject& object = world.GetScene().CreateObject("Arena");
  auto& arena = static_cast<VoxelArena&>(object.Attach(std::make_unique<VoxelArena>(), false));
  const engine::Json fields = engine::ParseJson(R"({
    "_fighters": [{"Side": "Blue", "Player": true}, {"Side": "Red", "Position": [0, 0, 2]}],
    "_fighterTemplate": {"template": "VoxelFighters/Weapons/Shield"}
  })",
                                                "fields");
  engine::FieldReader reader(fields, "test arena", object, world.assets, world.registry);
  arena.BindFields(reader);
  arena.Awake();
  world.Frames(30);
  EXPECT_TRUE(arena.HasFight());
  EXPECT_TRUE(arena.Fighters().empty());
  EXPECT_TRUE(arena.RoundRecords().empty());
  EXPECT_EQ(arena.Report()["rounds"].get<int>(), 0);
  int errors = 0;
  for (const engine::LogEntry& e : log.Entries()) {
    if (e.Level != engine::LogLevel::Error) continue;
    ++errors;
    EXPECT_NE(e.Message.find("VoxelFighters/Weapons/Shield"), std::string::npos) << e.Message;
  }
  EXPECT_EQ(errors, 1);
}

std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The executable, as the issue's command line runs it: the same seed prints the same lines, and
// the report carries the arena's rounds.
TEST(ArenaCliTest, SeededAutoplayRunsRepeatLineForLineAndReportTheRounds) {
  testing_support::TempDir dir;
  std::string outputs[2];
  for (int run = 0; run < 2; ++run) {
    const auto out = dir.Path() / ("out" + std::to_string(run) + ".txt");
    const auto report = dir.Path() / ("report" + std::to_string(run) + ".json");
    const std::string command = std::string("'") + BOREHOLE_EXE +
                                "' --scene arena --headless --autoplay --seconds 40 --seed 1 --report '" +
                                report.string() + "' --data-dir '" +
                                (dir.Path() / ("data" + std::to_string(run))).string() + "' >'" +
                                out.string() + "' 2>/dev/null </dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Slurp(out);
    outputs[run] = Slurp(out);
    const engine::Json json = engine::ParseJson(Slurp(report), "report.json");
    ASSERT_TRUE(json.contains("arena")) << json.dump();
    const engine::Json& fight = json["arena"];
    EXPECT_GE(fight["rounds"].get<int>(), 1) << "a round plays to its end in 40 s";
    EXPECT_GE(fight["rounds_started"].get<int>(), fight["rounds"].get<int>());
    EXPECT_EQ(fight["winners"].size(), fight["rounds"].get<size_t>());
    EXPECT_EQ(fight["round_records"].size(), fight["rounds"].get<size_t>());
    EXPECT_GT(fight["parts_broken"].get<int>(), 0);
  }
  EXPECT_NE(outputs[0].find("[VoxelArena.EndRound] round 1"), std::string::npos) << outputs[0];
  EXPECT_EQ(outputs[0], outputs[1]);
}

}  // namespace
