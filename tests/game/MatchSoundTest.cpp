// The match heard, on the game's own scene and sounds and the real loopback device: what the
// level's events start, in order, and the speaker button with its saved setting.
#include "game/MatchSound.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "apps/borehole/ComponentTypes.h"
#include "apps/borehole/GameApp.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "foundation/ServiceLocator.h"
#include "game/Level.h"
#include "game/Main.h"
#include "sound/SoundManager.h"
#include "sound/SoundSettings.h"
#include "tests/support/TestWorld.h"

namespace {

class MatchSoundTest : public ::testing::Test {
 protected:
  MatchSoundTest() {
    std::string error;
    device = engine::LoopbackAudioDevice::Open(48000, error);
    EXPECT_TRUE(device) << error;
    std::filesystem::copy(engine::DefaultAssetRoot(), dir.Path(), std::filesystem::copy_options::recursive);
    // A short match with one AI digger beside the player, so the diggers touch at once.
    dir.Write("Config/IOSystemGame.json", R"({"_kllEnemyScore": 5, "_totalGameDuration": 12.0, "_updateLeaderboardInterval": 0.5})");
    engine::AssetStore assets(dir.Path());
    engine::Json level = engine::ParseJson(assets.LoadText("Levels/Level1"), "Level1");
    engine::Json children = engine::Json::array();
    for (const auto& child : level["children"]) {
      if (child.value("template", "").find("EnemyDigger") == std::string::npos) children.push_back(child);
    }
    children.push_back({{"template", "Prefabs/Diggers/EnemyDigger"}, {"name", "Rival"}, {"position", {17, 32, 0}}});
    level["children"] = children;
    dir.Write("Levels/Level1.json", level.dump(1));
    world = std::make_unique<testing_support::TestWorld>(dir.Path());
    borehole::RegisterComponentTypes(world->registry);
  }
  ~MatchSoundTest() override {
    world.reset();
    Utilities::ServiceLocator::Clear();
    device.reset();
  }

  Sound::SoundManager& Start() {
    engine::SceneObject& root = world->GetScene().Instantiate(borehole::kGameScenePath);
    sceneRoot = &root;
    auto* manager = root.GetComponentInChildren<Sound::SoundManager>();
    EXPECT_NE(manager, nullptr);
    subscription = manager->OnSoundStarted.Subscribe([this](const Sound::StartedSound& s) {
      started.push_back({world->clock.FrameCount(), s.ClipName});
    });
    return *manager;
  }
  // The frame at which `clip` first started, or -1.
  std::int64_t FirstStart(const std::string& clip, std::int64_t after = -1) const {
    for (const auto& [frame, name] : started) {
      if (name == clip && frame > after) return frame;
    }
    return -1;
  }

  // The object at a path of names under the scene's root.
  engine::SceneObject* Find(std::initializer_list<std::string_view> names) const {
    engine::SceneObject* at = sceneRoot;
    for (std::string_view name : names) {
      engine::SceneObject* next = nullptr;
      for (auto* child : at->GetTransform().Children()) {
        if (child->Object().Name() == name) next = &child->Object();
      }
      if (!next) return nullptr;
      at = next;
    }
    return at;
  }

  testing_support::TempDir dir;
  engine::SceneObject* sceneRoot = nullptr;
  std::unique_ptr<engine::LoopbackAudioDevice> device;
  std::unique_ptr<testing_support::TestWorld> world;
  engine::LogCapture log;
  engine::EventSubscription subscription;
  std::vector<std::pair<std::int64_t, std::string>> started;
};

TEST_F(MatchSoundTest, TheLevelsEventsPlayTheMatchInOrder) {
  Start();
  world->Frames(60 * 16);  // the 12 s match, the result screen and the start of the next level

  const auto music = FirstStart("Bgm/Match");
  ASSERT_GE(music, 0);
  const std::int64_t crunch = std::min({FirstStart("Se/Crunch0"), FirstStart("Se/Crunch1"), FirstStart("Se/Crunch2")});
  EXPECT_GE(crunch, 0);
  EXPECT_GE(FirstStart("Se/Hit"), 0);
  int ticks = 0;
  for (const auto& [frame, name] : started) ticks += name == "Se/Tick" ? 1 : 0;
  const auto clear = FirstStart("Se/Clear");
  const auto fail = FirstStart("Se/Fail");
  ASSERT_TRUE((clear >= 0) != (fail >= 0)) << "one stinger for one match";
  const auto stinger = std::max(clear, fail);
  // The match runs to time-up (the two diggers are even): a tick for each of the last ten seconds.
  EXPECT_EQ(ticks, 10);
  EXPECT_GT(stinger, FirstStart("Se/Hit"));
  // The result loop comes in after the stinger, and the match loop again with the next level.
  const auto result = FirstStart("Bgm/Result");
  EXPECT_GT(result, stinger);
  EXPECT_GT(FirstStart("Bgm/Match", result), result);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

TEST_F(MatchSoundTest, SpeakerButtonMutesUnmutesAndSavesTheSetting) {
  Sound::SoundManager& manager = Start();
  world->Frames(30);
  EXPECT_TRUE(world->store->HasKey(Sound::SoundSettings::kStoreKey)) << "defaults are written for the player to edit";
  engine::SceneObject* button = Find({"UI", "Speaker"});
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(manager.BgmPlaying());

  button->GetComponent<engine::UIButton>()->Click();
  EXPECT_TRUE(manager.Muted());
  EXPECT_EQ(button->GetComponent<engine::UIImage>()->Sprite(), "Textures/UI/SpeakerOff.png");
  world->Frames(90);  // the music fades out; nothing new starts
  EXPECT_FALSE(manager.BgmPlaying());
  const size_t startedWhileMuted = started.size();
  world->Frames(60);
  EXPECT_EQ(started.size(), startedWhileMuted);
  EXPECT_TRUE(Sound::SoundSettings::Load(*world->store).Muted);

  button->GetComponent<engine::UIButton>()->Click();
  EXPECT_FALSE(manager.Muted());
  EXPECT_FALSE(Sound::SoundSettings::Load(*world->store).Muted);
  world->Frames(2);
  EXPECT_TRUE(manager.BgmPlaying());
  EXPECT_EQ(button->GetComponent<engine::UIImage>()->Sprite(), "Textures/UI/SpeakerOn.png");
}

TEST_F(MatchSoundTest, SavedSettingsAreAppliedWhenTheSceneWakes) {
  world->store->SetString(Sound::SoundSettings::kStoreKey, R"({"MusicVolume":-12.0,"EffectVolume":-3.0,"Muted":true})");
  Sound::SoundManager& manager = Start();
  EXPECT_TRUE(manager.Muted());
  EXPECT_FLOAT_EQ(manager.BgmVolume(), -12.0f);
  EXPECT_FLOAT_EQ(manager.SeVolume(), -3.0f);
  world->Frames(120);
  EXPECT_TRUE(started.empty());
}

}  // namespace
