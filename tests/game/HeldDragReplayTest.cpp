// A recorded windowed session over two matches, replayed headless on the game's own content: 40 held
// drags from the screen centre. In the session some of them left the player's digger standing in
// open tunnel for seconds: its body, resting flush on a wall it had stopped against, caught on the
// corner of a block diagonally ahead, a block just outside its breaking radius. The radius now
// clears every block the body can touch. Every drag must move the digger.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/borehole/ComponentTypes.h"
#include "apps/borehole/GameApp.h"
#include "engine/core/AssetStore.h"
#include "engine/core/Json.h"
#include "engine/input/ScriptedPointerSource.h"
#include "foundation/ServiceLocator.h"
#include "game/Level.h"
#include "game/LevelManager.h"
#include "game/Main.h"
#include "game/Participant.h"
#include "tests/support/TestWorld.h"

namespace {

struct HeldDrag {
  double Down = 0.0;
  double Up = 0.0;
  double Path = 0.0;     // distance the player's digger covered while the pointer was held
  bool InPlay = true;    // the match was being played throughout
};

TEST(HeldDragReplayTest, EveryHeldDragOfTheRecordedSessionMovesTheDigger) {
  const std::string file = std::string(BOREHOLE_TEST_FIXTURES) + "/held-drag-ignored.input";
  engine::PointerScript script = engine::ReadPointerScriptFile(file);
  ASSERT_TRUE(script.Seed && script.Screen);

  std::vector<HeldDrag> drags;
  for (const engine::PointerEvent& e : script.Events) {
    if (e.Action == engine::PointerAction::Down) drags.push_back({e.Time, e.Time});
    if (e.Action == engine::PointerAction::Up) drags.back().Up = e.Time;
  }
  ASSERT_FALSE(drags.empty());

  // The game's own content, but no digger can hurt another: the recording was made under other
  // fight settings, and a death would end the match it replays before its last drags.
  testing_support::TempDir assets;
  std::filesystem::copy(engine::DefaultAssetRoot(), assets.Path(), std::filesystem::copy_options::recursive);
  engine::Json settings = engine::ParseJson(engine::AssetStore(assets.Path()).LoadText("Config/Participant"), "Participant");
  settings["_damageBaseValueToParticipant"] = 0;
  settings["_damageStepValueWithLevelToParticipant"] = 0;
  assets.Write("Config/Participant.json", settings.dump(1));

  testing_support::TestWorld world(assets.Path());
  borehole::RegisterComponentTypes(world.registry);
  world.random.Seed(*script.Seed);
  world.input.SetScreenSize(script.Screen->x, script.Screen->y);
  world.input.SetMouseDesktop(script.Pointer == engine::ScriptPointer::Mouse);
  world.input.SetSource(std::make_unique<engine::ScriptedPointerSource>(script.Events, script.Pointer));
  auto* main = world.GetScene().Instantiate(borehole::kGameScenePath).GetComponentInChildren<Game::Main>();
  ASSERT_NE(main, nullptr);

  const auto player = [&]() -> Game::Participant* {
    auto* level = dynamic_cast<Game::Level*>(main->Levels()->CurrentLevel());
    return level ? level->PlayerParticipant() : nullptr;
  };
  const double end = drags.back().Up + 0.1;
  glm::vec3 last(0.0f);
  bool hasLast = false;
  float speed = 0.0f;
  for (int frame = 0; frame / 60.0 < end; ++frame) {
    world.Frames(1);
    const double now = world.clock.UnscaledTime();
    Game::Participant* digger = player();
    const bool playing = main->StateMachine()->EqualsCurrentState(Game::GameState::Playing) && digger &&
                         digger->CurrentState() == Game::ParticipantState::Moving;
    const glm::vec3 at = digger ? digger->WorldPosition() : glm::vec3(0.0f);
    if (digger) speed = digger->DeltaMoveSpeed().x;
    const double step = hasLast ? std::hypot(at.x - last.x, at.y - last.y) : 0.0;
    last = at;
    hasLast = digger != nullptr;
    for (HeldDrag& drag : drags) {
      if (now < drag.Down || now > drag.Up) continue;
      drag.InPlay = drag.InPlay && playing;
      // An origin shift moves everything back by a field's width at once: that is no travel.
      if (step < 1.0) drag.Path += step;
    }
  }

  for (size_t i = 0; i < drags.size(); ++i) {
    const HeldDrag& drag = drags[i];
    SCOPED_TRACE("drag " + std::to_string(i + 1) + " held from " + std::to_string(drag.Down) + " s to " +
                 std::to_string(drag.Up) + " s");
    EXPECT_TRUE(drag.InPlay) << "every drag of the recording falls in a match being played";
    // A digger that answers the drag at once covers most of speed x time; one that ignores it,
    // next to nothing. Half leaves room for the movement chaser's start and for knock-backs.
    const double expected = 0.5 * speed * (drag.Up - drag.Down);
    EXPECT_GT(drag.Path, expected);
  }
  world.scene.reset();
  Utilities::ServiceLocator::Clear();
}

// The cause in content terms: the digger's body (a box) must never touch a block it has not broken,
// or it rests flush against walls and catches on the corner of the next block. The farthest block
// the body can touch is the diagonal one; the breaking radius must reach past its centre at every
// size a digger grows to.
TEST(HeldDragReplayTest, BreakingRadiusClearsEveryBlockTheDiggerBodyCanTouch) {
  engine::AssetStore assets(engine::DefaultAssetRoot());
  const engine::Json digger = engine::ParseJson(assets.LoadText("Prefabs/Diggers/Digger"), "Digger");
  const engine::Json mine = engine::ParseJson(assets.LoadText("Config/MineBlock"), "MineBlock");
  const engine::Json* participant = nullptr;
  const engine::Json* body = nullptr;
  for (const engine::Json& component : digger["components"]) {
    if (component["type"] == "Participant") participant = &component["fields"];
    if (component["type"] == "BoxCollider2D") body = &component["fields"];
  }
  ASSERT_TRUE(participant && body);
  const float initial = (*participant)["_initialBreakableRangeToMineBlock"].get<float>();
  const float thin = (*participant)["_breakableRangeThinToMineBlock"].get<float>();
  const float base = (*participant)["_scaleWithLevelBase"].get<float>();
  const float perLevel = (*participant)["_scaleWithLevelMultiplier"].get<float>();
  const float bodyHalf = (*body)["_size"][0].get<float>() * 0.5f;
  const float cellHalf = mine["_cellSize"][0].get<float>() * 0.5f;
  for (int level = 1; level <= 30; ++level) {
    const float scale = base + perLevel * static_cast<float>(level - 1);
    const float radius = scale * initial + thin;
    const float farthestTouchable = std::sqrt(2.0f) * (cellHalf + bodyHalf * scale);
    // A fixed step moves a digger a tenth of a cell at most; the margin covers that much.
    EXPECT_GT(radius, farthestTouchable + 0.1f) << "level " << level;
  }
}

}  // namespace
