// The simulation pinned: a seeded game with a scripted finger runs a fixed number of frames, and a
// hash of where everything ended up must equal the value below. Any change that alters what the
// simulation does (the order of callbacks, physics set-up, a rule of the match, a random draw more
// or less) shows here at once. When such a change is meant, update kPinnedHash in the same commit
// and say in its message why the run differs.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/borehole/ComponentTypes.h"
#include "apps/borehole/GameApp.h"
#include "engine/core/Log.h"
#include "engine/input/ScriptedPointerSource.h"
#include "foundation/ServiceLocator.h"
#include "game/Level.h"
#include "game/Main.h"
#include "game/Participant.h"
#include "game/ParticipantControllerBase.h"
#include "match/IOSystemManager.h"
#include "mine/InfiniteMineManager.h"
#include "mine/MineBlock.h"
#include "mine/MineContainer.h"
#include "tests/support/TestWorld.h"

namespace {

// Last moved when the particle effects got their own generator (Runtime::EffectsRng): their births
// no longer take draws from the match's, so how an effect looks cannot change a match.
constexpr std::uint64_t kPinnedHash = 0xac8281784b2d8259ull;
constexpr std::uint64_t kSeed = 20261223;
// 140 simulated seconds: the set-up, the opening rush, fights, level-ups and origin shifts of the
// mine, the end of the first match (at the latest its 120 s countdown) and play in the level after.
constexpr int kFrames = 8400;

// FNV-1a over the values fed to it, in order.
class StateHash {
 public:
  void Add(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      _h ^= (v >> (i * 8)) & 0xffu;
      _h *= 0x100000001b3ull;
    }
  }
  void Add(int v) { Add(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
  void Add(bool v) { Add(static_cast<std::uint64_t>(v)); }
  // Floats by their bits: the run is meant to be identical, not merely close.
  void Add(float v) { Add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v))); }
  void Add(const glm::vec3& v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  void Add(const std::string& s) {
    Add(static_cast<std::uint64_t>(s.size()));
    for (char c : s) Add(static_cast<std::uint64_t>(static_cast<unsigned char>(c)));
  }
  std::uint64_t Value() const { return _h; }

 private:
  std::uint64_t _h = 0xcbf29ce484222325ull;
};

// A finger that drags in long sweeps with pauses, lifting now and then: turns, straight runs and
// releases, in screen pixels of a 540 x 1170 screen.
std::vector<engine::PointerEvent> ScriptedFinger() {
  std::vector<engine::PointerEvent> events;
  const glm::vec2 centre{270.0f, 585.0f};
  double t = 0.5;
  for (int stroke = 0; stroke < 45; ++stroke) {
    events.push_back({t, engine::PointerAction::Down, centre});
    for (int step = 1; step <= 25; ++step) {
      const double a = 0.9 * stroke + 0.12 * step;
      const float r = 40.0f + 6.0f * static_cast<float>(step);
      events.push_back({t + 0.1 * step, engine::PointerAction::Move,
                        centre + r * glm::vec2(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)))});
    }
    t += 2.6;
    events.push_back({t, engine::PointerAction::Up, events.back().Position});
    t += 0.4 + 0.1 * (stroke % 3);
  }
  return events;
}

std::uint64_t HashOfGame(engine::Scene& scene) {
  StateHash hash;
  const auto* main = scene.FindFirstComponent<Game::Main>();
  if (!main) return 0;
  hash.Add(static_cast<int>(main->StateMachine()->CurrentState()));
  hash.Add(main->Levels()->CurrentLevelIndex());
  for (const Game::MatchRecord& record : main->MatchResults()) {
    hash.Add(record.LevelName);
    hash.Add(record.Score);
    hash.Add(record.Level);
    hash.Add(record.Kills);
    hash.Add(record.Rank);
    hash.Add(record.Duration);
  }
  const auto* level = dynamic_cast<Game::Level*>(main->Levels()->CurrentLevel());
  if (!level) return hash.Value();
  hash.Add(level->ResetOffsetPosition());
  for (const Game::ParticipantControllerBase* controller : level->ParticipantControllers()) {
    const Game::Participant& digger = controller->Participant();
    hash.Add(digger.Object().Name());
    hash.Add(digger.WorldPosition());
    hash.Add(digger.CurrentScore());
    hash.Add(digger.CurrentLevel());
    hash.Add(digger.CurrentHitPoint());
    hash.Add(static_cast<int>(digger.CurrentState()));
  }
  if (const MineSytem::InfiniteMineManager* mine = level->Mine()) {
    for (const MineSytem::MineContainer* container : mine->MineContainers()) {
      hash.Add(container->ContainerCoord().x);
      hash.Add(container->ContainerCoord().y);
      for (const GridData::GridCell2D& cell : container->Grid2D().GridCells()) {
        const auto type = container->GetMineBlockType(cell);
        hash.Add(type ? static_cast<int>(*type) : -1);
        const MineSytem::MineBlockVirtualBase* block = container->GetMineBlock(cell);
        hash.Add(block && block->IsBroken());
        hash.Add(block ? block->Score() : -1);
      }
    }
  }
  return hash.Value();
}

struct ScriptedRun {
  std::uint64_t Hash = 0;
  std::string Summary;
};

ScriptedRun PlayScriptedGame() {
  engine::LogCapture quiet;
  testing_support::TestWorld world;
  world.input.SetScreenSize(540, 1170);
  world.random.Seed(kSeed);
  borehole::RegisterComponentTypes(world.registry);
  world.input.SetSource(std::make_unique<engine::ScriptedPointerSource>(ScriptedFinger()));
  world.GetScene().Instantiate(borehole::kGameScenePath);
  world.Frames(kFrames);

  ScriptedRun run;
  run.Hash = HashOfGame(*world.scene);
  const auto* main = world.scene->FindFirstComponent<Game::Main>();
  const auto* level = main ? dynamic_cast<Game::Level*>(main->Levels()->CurrentLevel()) : nullptr;
  if (level && level->PlayerParticipant()) {
    const Game::Participant& player = *level->PlayerParticipant();
    run.Summary = "player score " + std::to_string(player.CurrentScore()) + ", level " +
                  std::to_string(player.CurrentLevel()) + ", matches " + std::to_string(main->MatchResults().size());
  }
  world.input.SetSource(nullptr);
  world.scene.reset();
  Utilities::ServiceLocator::Clear();
  return run;
}

std::string Hex(std::uint64_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(v));
  return text;
}

TEST(Determinism, SeededScriptedRunMatchesThePin) {
  const ScriptedRun first = PlayScriptedGame();
  const ScriptedRun second = PlayScriptedGame();
  // Two runs in one process first: a difference here is state leaking between runs (a static, the
  // registry, an uninitialised field), not a change of the simulation.
  ASSERT_EQ(Hex(first.Hash), Hex(second.Hash)) << "the same seeded run differed within one process";
  EXPECT_NE(first.Summary, "") << "the game never reached a level with a player";
  EXPECT_EQ(Hex(first.Hash), Hex(kPinnedHash))
      << "the simulation changed (" << first.Summary << "). If that is meant, set kPinnedHash to "
      << Hex(first.Hash) << " and give the reason in the commit.";
}

}  // namespace
