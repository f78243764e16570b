// The bot on the game's own content: it looks at the match a few times a second, turns toward what
// it saw every frame in between, lifts the finger outside play and digs for score while it plays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include "apps/borehole/ComponentTypes.h"
#include "apps/borehole/GameApp.h"
#include "engine/core/Log.h"
#include "foundation/ServiceLocator.h"
#include "game/AutoplayPilot.h"
#include "game/Level.h"
#include "game/Main.h"
#include "game/Participant.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(AutoplayPilotTest, LooksTenTimesASecondTurnsEveryFrameAndDigs) {
  engine::LogCapture quiet;
  testing_support::TestWorld world;
  world.input.SetScreenSize(540, 1170);
  world.random.Seed(7);
  borehole::RegisterComponentTypes(world.registry);
  auto source = std::make_unique<Game::AutoplayPilot>(world.GetScene(), world.input);
  Game::AutoplayPilot& pilot = *source;
  world.input.SetSource(std::move(source));
  world.GetScene().Instantiate(borehole::kGameScenePath);

  // At 60 frames a second a look is due every sixth frame; a frame's rounding may put it off by one.
  const int lookEvery = static_cast<int>(std::lround(Game::AutoplayPilot::kAimInterval * 60.0));
  int playFrames = 0;
  int framesOutOfPlay = 0;
  int turnsBetweenLooks = 0;
  std::optional<int> lastLookFrame;
  std::uint64_t looks = pilot.LookCount();
  glm::vec2 lastHeading = pilot.Heading();
  const Game::Participant* player = nullptr;
  // The bot polls at the start of a frame: it sees the match as the previous frame left it.
  const auto inPlay = [&world, &player] {
    const auto* main = world.scene->FindFirstComponent<Game::Main>();
    if (!main || !main->StateMachine() ||
        !main->StateMachine()->EqualsCurrentState(Game::GameState::Playing)) {
      return false;
    }
    const auto* level = dynamic_cast<const Game::Level*>(main->Levels()->CurrentLevel());
    player = level ? level->PlayerParticipant() : nullptr;
    return player && !player->IsDead();
  };
  for (int frame = 0; frame < 60 * 40; ++frame) {
    const bool playing = inPlay();
    world.Frames(1);
    const glm::vec2 heading = pilot.Heading();
    const bool looked = pilot.LookCount() != looks;
    if (playing) {
      EXPECT_NEAR(glm::length(heading), 1.0f, 1e-4f) << "frame " << frame;
      // The first frame of play aims at once; after that a look comes every interval, not more often.
      if (playFrames == 0) {
        EXPECT_TRUE(looked) << "frame " << frame;
      }
      if (looked && lastLookFrame) {
        EXPECT_GE(frame - *lastLookFrame, lookEvery) << "frame " << frame;
        EXPECT_LE(frame - *lastLookFrame, lookEvery + 1) << "frame " << frame;
      }
      if (!looked && playFrames > 0 && heading != lastHeading) ++turnsBetweenLooks;
      ++playFrames;
    } else {
      EXPECT_FALSE(looked) << "frame " << frame;
      EXPECT_EQ(heading, glm::vec2(0.0f)) << "frame " << frame;
      ++framesOutOfPlay;
    }
    if (looked) lastLookFrame = frame;
    looks = pilot.LookCount();
    lastHeading = heading;
  }

  ASSERT_GT(playFrames, 60 * 30) << "the match never got going";
  EXPECT_GT(framesOutOfPlay, 0) << "the start of the game was not seen";
  // Between looks the bot keeps turning toward the last wish rather than holding still.
  EXPECT_GT(turnsBetweenLooks, playFrames / 2);
  ASSERT_TRUE(inPlay()) << "the player should still be in its first match";
  EXPECT_GT(player->CurrentScore(), 100);
  EXPECT_GT(player->CurrentLevel(), 2);

  world.input.SetSource(nullptr);
  world.scene.reset();
  Utilities::ServiceLocator::Clear();
}

}  // namespace
