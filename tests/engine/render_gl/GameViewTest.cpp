// The match as the player sees it, drawn with the GL renderer from the game's own content: the
// player's hit-point gauge and its score bubbles show, also where the digger's status sits over
// unbroken rock, and the screen-space interface covers them. The colours of the gauge and the
// bubbles are replaced by pure ones no rock or digger has, so their pixels can be counted.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <functional>

#include "apps/borehole/ComponentTypes.h"
#include "apps/borehole/GameApp.h"
#include "engine/core/Json.h"
#include "foundation/ServiceLocator.h"
#include "game/Level.h"
#include "game/LevelManager.h"
#include "game/Main.h"
#include "game/Participant.h"
#include "game/UIManager.h"
#include "engine/ui/UIImage.h"
#include "tests/engine/render_gl/GlTestScene.h"

namespace {

constexpr int kWidth = 270, kHeight = 585;

engine::Json* Find(engine::Json& object, const std::string& name) {
  for (engine::Json& child : object["children"]) {
    if (child.value("name", "") == name) return &child;
  }
  return nullptr;
}

class GameViewTest : public ::testing::Test {
 protected:
  GameViewTest() {
    std::filesystem::copy(engine::DefaultAssetRoot(), assets.Path(), std::filesystem::copy_options::recursive);
    const engine::AssetStore store(assets.Path());
    // The gauge's fill pure red, the bubbles pure blue; the status display lifted clear of the
    // tunnel the digger digs, so that it stands over rock.
    engine::Json digger = engine::ParseJson(store.LoadText("Prefabs/Diggers/Digger"), "Digger");
    engine::Json* status = Find(digger, "Status");
    (*status)["position"] = {0, 2.4, -1.4};
    engine::Json* fill = Find(*Find(*status, "Gage"), "Fill");
    (*fill)["components"][1]["fields"]["materials"][0]["colors"][0]["value"] = {1, 0, 0, 1};
    assets.Write("Prefabs/Diggers/Digger.json", digger.dump(1));
    engine::Json bubble = engine::ParseJson(store.LoadText("Prefabs/Effects/ScoreBubble"), "ScoreBubble");
    bubble["components"][0]["fields"]["color"] = {0, 0, 1, 1};
    bubble["components"][0]["fields"]["fontSize"] = 0.9;
    assets.Write("Prefabs/Effects/ScoreBubble.json", bubble.dump(1));

    world = std::make_unique<testing_support::TestWorld>(assets.Path());
    borehole::RegisterComponentTypes(world->registry);
    world->random.Seed(5);
    world->input.SetScreenSize(kWidth, kHeight);
    main = world->GetScene().Instantiate(borehole::kGameScenePath).GetComponentInChildren<Game::Main>();
  }
  ~GameViewTest() override {
    world->scene.reset();
    Utilities::ServiceLocator::Clear();
  }

  Game::Participant* Player() const {
    auto* level = dynamic_cast<Game::Level*>(main->Levels()->CurrentLevel());
    return level ? level->PlayerParticipant() : nullptr;
  }
  void RunUntilPlaying() {
    const auto playing = [&] {
      return main->StateMachine() && main->StateMachine()->EqualsCurrentState(Game::GameState::Playing);
    };
    for (int i = 0; i < 60 && !playing(); ++i) world->Frames(1);
    ASSERT_TRUE(playing());
  }
  int Count(const std::function<bool(int, int, int)>& match) const {
    int n = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const auto p = gl.Pixel(x, y);
        if (match(p[0], p[1], p[2])) ++n;
      }
    }
    return n;
  }
  int Red() const {
    return Count([](int r, int g, int b) { return r > 200 && g < 40 && b < 40; });
  }
  int Blue() const {
    return Count([](int r, int g, int b) { return b > 150 && r < 50 && g < 50; });
  }

  render_gl_test::GlFixture gl{engine::GlApi::Core33, kWidth, kHeight};
  testing_support::TempDir assets;
  std::unique_ptr<testing_support::TestWorld> world;
  Game::Main* main = nullptr;
};

TEST_F(GameViewTest, TheGaugeShowsOverRockAndShrinksWithTheHitPoints) {
  RunUntilPlaying();
  world->Frames(2);
  Game::Participant* player = Player();
  ASSERT_NE(player, nullptr);
  engine::Transform* fill = player->RootTransform().Find("Status")->Find("Gage")->Find("Fill");
  ASSERT_NE(fill, nullptr);
  // The gauge's pixels are those that go when its fill is hidden.
  const auto gaugePixels = [&] {
    gl.Draw(world->GetScene());
    const int with = Red();
    fill->Object().SetActive(false);
    gl.Draw(world->GetScene());
    const int without = Red();
    fill->Object().SetActive(true);
    return with - without;
  };
  const int full = gaugePixels();
  EXPECT_GT(full, 10) << "the gauge over the rock is drawn";

  player->ReceiveDamage(player->InitialHitPoint() / 2);
  world->Frames(1);
  const int half = gaugePixels();
  EXPECT_GT(half, full / 4);
  EXPECT_LT(half, full * 3 / 4) << "half the hit points, about half the gauge";
}

TEST_F(GameViewTest, ScoreBubblesShowWhileTheDiggerDigs) {
  RunUntilPlaying();
  // A bubble pops for every block the player breaks; dig for a moment.
  engine::PointerState state;
  state.Touches.push_back({0, engine::TouchPhase::Began, {kWidth / 2.0f, kHeight / 2.0f}});
  world->input.SetState(state);
  world->Frames(1);
  state.Touches[0] = {0, engine::TouchPhase::Moved, {kWidth / 2.0f + 100.0f, kHeight / 2.0f}};
  world->input.SetState(state);
  int most = 0;
  for (int i = 0; i < 6; ++i) {
    world->Frames(10);
    gl.Draw(world->GetScene());
    most = std::max(most, Blue());
  }
  EXPECT_GT(Player()->CurrentScore(), 0);
  EXPECT_GT(most, 10) << "no score bubble was visible";
}

TEST_F(GameViewTest, TheInterfaceCoversTheLabels) {
  RunUntilPlaying();
  world->Frames(2);
  gl.Draw(world->GetScene());
  const int shown = Red();
  ASSERT_GT(shown, 20);
  // The result backdrop is screen-space interface: the gauge under it is dimmed, never on top.
  auto* ui = world->GetScene().FindFirstComponent<Game::UIManager>();
  ASSERT_TRUE(ui && ui->ResultBackdrop());
  ui->ResultBackdrop()->SetEnabled(true);
  gl.Draw(world->GetScene());
  EXPECT_EQ(Red(), 0) << "a label was drawn over the interface";
}

}  // namespace
