// The sound manager on the real OpenAL loopback device: where the point is what is heard, the
// rendered samples are measured; the channel choice, the cache and the decibel arithmetic are
// checked on the manager's own state.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "sound/ClipManager.h"
#include "sound/SoundChannel.h"
#include "sound/SoundClip.h"
#include "sound/SoundManager.h"
#include "tests/support/SoundFixture.h"

namespace {

using Sound::SoundManager;
using testing_support::Side;
using testing_support::SideRms;
using testing_support::WavTone;

constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr size_t kFramesPerTick = testing_support::kTestSampleRate / 60;

class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sound.AddFile("Sounds/MusicLeft.wav", WavTone(2.0f, 440.0f, Side::Left));
    sound.AddFile("Sounds/MusicRight.wav", WavTone(2.0f, 660.0f, Side::Right));
    sound.AddFile("Sounds/ShortLeft.wav", WavTone(0.3f, 440.0f, Side::Left));
    sound.AddFile("Sounds/Beep.wav", WavTone(0.2f));
    sound.AddFile("Sounds/Long.wav", WavTone(1.0f));
    sound.AddFile("Sounds/Longer.wav", WavTone(1.5f));
    sound.AddFile("Sounds/Broken.wav", "RIFF not really");
    sound.AddFile("Sounds/Readme.txt", "not a sound");
  }

  SoundManager& MakeManager(Sound::SoundManagerSettings settings = {}) {
    if (settings.assetRootPath.empty()) settings.assetRootPath = "Sounds";
    auto& object = sound.GetScene().CreateObject("SoundManager");
    SoundManager& manager = object.AddComponent<SoundManager>(std::move(settings));
    sound.Frames(1);
    return manager;
  }

  testing_support::SoundWorld sound;
  engine::LogCapture log;
};

TEST_F(SoundManagerTest, StartUpBuildsNamedChannelsUnderTheManager) {
  SoundManager& manager = MakeManager({.seChannelCount = 3});
  EXPECT_EQ(SoundManager::Instance(), &manager);
  ASSERT_EQ(manager.SeChannels().size(), 3u);
  ASSERT_EQ(manager.BgmChannels().size(), 2u);
  std::vector<std::string> names;
  for (auto* t : manager.Object().GetTransform().Children()) names.push_back(t->Object().Name());
  EXPECT_EQ(names, (std::vector<std::string>{"BgmChannel0", "BgmChannel1", "SeChannel0", "SeChannel1", "SeChannel2"}));
  EXPECT_EQ(manager.Clips()->RootPath(), "Sounds/");
  sound.GetScene().DestroyImmediate(manager.Object());
  EXPECT_EQ(SoundManager::Instance(), nullptr);
}

TEST_F(SoundManagerTest, CrossFadeLowersTheOldTrackAndRaisesTheNewOneOverTheFade) {
  SoundManager& manager = MakeManager();
  manager.PlayBgm("MusicLeft");
  sound.Frames(2);  // loaded at the end of the first, playing in the second
  ASSERT_TRUE(manager.BgmPlaying());
  EXPECT_EQ(manager.BgmName(), "MusicLeft");

  // One second of fade out, one of fade in, fully overlapped: both run together.
  manager.PlayBgm("MusicRight", 0.0f, true, 1.0f, 1.0f, 1.0f);
  const auto mix = sound.Capture(78);  // 1.3 s
  const size_t window = kFramesPerTick * 6;  // 0.1 s
  std::vector<float> left, right;
  for (size_t from = 0; from + window <= mix.size() / 2; from += window) {
    left.push_back(SideRms(mix, kLeft, from, from + window));
    right.push_back(SideRms(mix, kRight, from, from + window));
  }
  ASSERT_GE(left.size(), 12u);
  const float full = 0.5f / std::sqrt(2.0f);
  EXPECT_GT(left.front(), 0.5f * full);
  EXPECT_LT(right.front(), 0.01f * full);
  for (size_t i = 1; i < 11; ++i) {
    EXPECT_LE(left[i], left[i - 1] * 1.001f + 1e-6f) << "window " << i;
    EXPECT_GE(right[i], right[i - 1] * 0.999f) << "window " << i;
  }
  EXPECT_GT(right[5], 20.0f * right[1]);
  EXPECT_LT(left.back(), 1e-4f);
  EXPECT_NEAR(right.back(), full, 0.02f);
  EXPECT_EQ(manager.BgmName(), "MusicRight");
  EXPECT_FALSE(manager.BgmChannels()[0]->Busy());
}

TEST_F(SoundManagerTest, DefaultCrossFadeStartsTheNextTrackWhenTheFadeOutEnds) {
  SoundManager& manager = MakeManager();
  manager.PlayBgm("MusicLeft");
  sound.Frames(2);
  manager.PlayBgm("MusicRight");  // fade out 0.5 s, no overlap, no fade in
  const auto mix = sound.Capture(45);
  const long rightStarts = testing_support::FirstAudible(mix, kRight);
  const long leftEnds = testing_support::LastAudible(mix, kLeft);
  ASSERT_GE(rightStarts, 0);
  EXPECT_NEAR(static_cast<double>(rightStarts) / testing_support::kTestSampleRate, 0.5, 0.04);
  EXPECT_LE(leftEnds, rightStarts + static_cast<long>(kFramesPerTick));
}

TEST_F(SoundManagerTest, SameTrackIsIgnoredUnlessAskedToRestart) {
  SoundManager& manager = MakeManager();
  manager.PlayBgm("MusicLeft");
  sound.Frames(2);
  const int next = manager.NextBgmChannelIndex();
  manager.PlayBgm("MusicLeft");
  EXPECT_EQ(manager.NextBgmChannelIndex(), next);
  manager.PlayBgm("MusicLeft", 0.0f, true, 0.5f, 0.0f, 0.0f, /*ignoreSame=*/false);
  EXPECT_NE(manager.NextBgmChannelIndex(), next);
  EXPECT_TRUE(manager.BgmChannels()[next]->Busy());
  EXPECT_EQ(manager.BgmChannels()[next]->ClipName(), "MusicLeft");
}

TEST_F(SoundManagerTest, ReservedTrackWaitsForTheOneShotToEndAndForeverBehindALoop) {
  SoundManager& manager = MakeManager();
  manager.PlayBgm("ShortLeft", 0.0f, /*loop=*/false);
  sound.Frames(2);
  manager.ReserveBgm("MusicRight");
  EXPECT_TRUE(manager.BgmReserved());
  const auto mix = sound.Capture(40);
  const long leftEnds = testing_support::LastAudible(mix, kLeft);
  const long rightStarts = testing_support::FirstAudible(mix, kRight);
  ASSERT_GE(leftEnds, 0);
  ASSERT_GE(rightStarts, 0);
  EXPECT_GT(rightStarts, leftEnds);
  // It starts at the update after the track ends: within two frames.
  EXPECT_LT(rightStarts - leftEnds, static_cast<long>(2 * kFramesPerTick) + 64);
  EXPECT_FALSE(manager.BgmReserved());

  manager.PlayBgm("MusicLeft", 0.0f, true, 0.0f);
  sound.Frames(3);
  manager.ReserveBgm("ShortLeft");
  const auto behindLoop = sound.Capture(150);  // 2.5 s, past the end of one pass of the loop
  EXPECT_TRUE(manager.BgmReserved());
  EXPECT_TRUE(manager.BgmChannels()[1]->Paused());
  EXPECT_FALSE(manager.BgmChannels()[1]->Playing());
  EXPECT_GT(SideRms(behindLoop, kLeft, behindLoop.size() / 2 - 4800, behindLoop.size() / 2), 0.3f);
}

TEST_F(SoundManagerTest, MutedManagerRefusesNewSoundsAndLeavesPlayingOnesAlone) {
  SoundManager& manager = MakeManager();
  manager.PlaySe("Long");
  sound.Frames(2);
  manager.SetMuted(true);
  EXPECT_EQ(manager.PlaySe("Beep"), SoundManager::kNoChannel);
  manager.PlayBgm("MusicRight");
  const auto stillPlaying = sound.Capture(6);
  EXPECT_GT(SideRms(stillPlaying, kLeft, 0, stillPlaying.size() / 2), 0.3f);
  EXPECT_LT(SideRms(stillPlaying, kRight, 0, stillPlaying.size() / 2), 0.36f);  // no second tone on top

  manager.StopAll(true);
  sound.Frames(2);
  manager.PlaySe("Beep");
  manager.PlayBgm("MusicLeft");
  const auto silence = sound.Capture(30);
  float peak = 0.0f;
  for (float s : silence) peak = std::max(peak, std::fabs(s));
  EXPECT_EQ(peak, 0.0f);
  EXPECT_FALSE(manager.BgmPlaying());
}

TEST_F(SoundManagerTest, AudibilityGateRefusesLevelsAtTheFloor) {
  SoundManager& manager = MakeManager({.masterVolume = -30.0f, .seVolume = -30.0f});
  EXPECT_EQ(manager.PlaySe("Beep", -20.0f), SoundManager::kNoChannel);  // exactly -80 dB
  EXPECT_EQ(manager.PlaySe("Beep", -19.0f), 0);
}

TEST_F(SoundManagerTest, EffectChannelChoice) {
  SoundManager& manager = MakeManager({.seChannelCount = 3});
  manager.Preload(std::vector<std::string>{"Beep", "Long", "Longer"});
  sound.Frames(2);

  // The same name with stopSame reuses its channel and cuts the first sound.
  EXPECT_EQ(manager.PlaySe("Beep"), 0);
  EXPECT_EQ(manager.PlaySe("Long"), 1);
  EXPECT_EQ(manager.PlaySe("Beep"), 0);
  // Without stopSame the first idle channel is taken.
  EXPECT_EQ(manager.PlaySe("Beep", 0.0f, false, false), 2);
  // All busy, none looping: the one that ends first (the last Beep, on 0 or 2; the first of equal
  // times wins) is taken over.
  sound.Frames(1);
  EXPECT_EQ(manager.PlaySe("Longer", 0.0f, false, false), 0);
  EXPECT_EQ(manager.PlaySe("Longer", 0.0f, false, false), 2);
  EXPECT_EQ(manager.PlaySe("Longer", 0.0f, false, false), 1);

  // Every channel looping: nothing plays.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(manager.PlaySe("Long", 0.0f, true, false), i);
  EXPECT_EQ(manager.PlaySe("Beep", 0.0f, false, false), SoundManager::kNoChannel);
  manager.StopAllLoopSe();
  for (const auto& channel : manager.SeChannels()) EXPECT_FALSE(channel->Busy());
}

TEST_F(SoundManagerTest, StopWithZeroFadeSilencesAtTheNextPositiveStep) {
  SoundManager& manager = MakeManager();
  const int channel = manager.PlaySe("Long");
  sound.Frames(2);
  manager.StopSe(channel, 0.0f);
  manager.ManualUpdate(0.0f);
  EXPECT_TRUE(manager.SeChannels()[channel]->Playing());
  manager.ManualUpdate(0.01f);
  EXPECT_FALSE(manager.SeChannels()[channel]->Busy());
  // Out-of-range indexes are ignored.
  manager.StopSe(99);
  manager.SetSeVolume(-1, 0.0f);
  manager.SetSePitch(4, 2.0f);
}

TEST_F(SoundManagerTest, RisingFadeOvershootsToZeroDecibels) {
  SoundManager& manager = MakeManager();
  manager.PlayBgm("MusicLeft", -12.0f, true, 0.5f, /*fadeInDuration=*/0.5f);
  sound.Frames(60);
  const auto& channel = *manager.BgmChannels()[0];
  EXPECT_FLOAT_EQ(channel.FadedVolume(), 0.0f);
  EXPECT_FLOAT_EQ(channel.BaseVolume(), -12.0f);
  EXPECT_FLOAT_EQ(channel.Source()->Volume(), 1.0f);
}

TEST_F(SoundManagerTest, SourceVolumeIsTheDecibelSumAsLinearGain) {
  SoundManager& manager = MakeManager({.masterVolume = -6.0f, .seVolume = -6.0f});
  const int channel = manager.PlaySe("Long", -8.0f);
  sound.Frames(2);
  EXPECT_NEAR(manager.SeChannels()[channel]->Source()->Volume(), SoundManager::FromDecibel(-20.0f), 1e-6f);
  EXPECT_FLOAT_EQ(manager.SeChannels()[channel]->Volume(), -20.0f);
}

TEST(SoundDecibelTest, Conversions) {
  EXPECT_EQ(SoundManager::ToDecibel(0.0f), -3.4028235e38f);
  EXPECT_EQ(SoundManager::ToDecibel(-1.0f), -3.4028235e38f);
  EXPECT_NEAR(SoundManager::ToDecibel(0.5f), -6.0206f, 1e-4f);
  EXPECT_NEAR(SoundManager::FromDecibel(-80.0f), 0.0001f, 1e-9f);
  EXPECT_FLOAT_EQ(SoundManager::FromDecibel(0.0f), 1.0f);
  EXPECT_NEAR(SoundManager::FromDecibel(SoundManager::ToDecibel(0.25f)), 0.25f, 1e-6f);
}

TEST_F(SoundManagerTest, CacheUnloadsLeastRecentUnreferencedClipsOverItsSize) {
  SoundManager& manager = MakeManager({.clipCacheSize = 2});
  manager.PlaySe("Long");
  manager.Preload(std::vector<std::string>{"Beep", "ShortLeft", "MusicLeft"});
  EXPECT_TRUE(manager.IsClipLoading("Beep"));
  EXPECT_TRUE(manager.IsAnyClipLoading({"Nothing", "Beep"}));
  sound.Frames(2);  // published at the end of the first frame, taken in at the second's update
  EXPECT_FALSE(manager.IsAnyClipLoading({"Beep", "ShortLeft", "MusicLeft"}));
  // Long is referenced and stays; of the others the most recent fills the second place.
  std::vector<std::string> ranked;
  for (auto* clip : manager.Clips()->RankedClips()) ranked.push_back(clip->Name());
  EXPECT_EQ(ranked, (std::vector<std::string>{"MusicLeft", "Long"}));
  EXPECT_GT(manager.Clips()->GetClipLength("Long"), 0.99f);
  EXPECT_EQ(manager.Clips()->GetClipLength("Beep"), 0.0f);

  // Size 0: every unreferenced, loaded clip goes at the next update.
  SoundManager& empty = MakeManager({.clipCacheSize = 0});
  empty.Preload(std::vector<std::string>{"Beep", "Long"});
  sound.Frames(2);
  EXPECT_EQ(empty.Clips()->Count(), 0);
}

TEST_F(SoundManagerTest, UnloadingKeepsClipsThatChannelsStillPlay) {
  SoundManager& manager = MakeManager();
  manager.PlaySe("Long");
  manager.Preload("Beep");
  sound.Frames(2);
  manager.Clips()->TryUnload("Long");  // drops the channel's reference by hand
  manager.UnloadUnused();
  EXPECT_EQ(manager.Clips()->Count(), 1);
  EXPECT_NE(manager.Clips()->Find("Long"), nullptr);
  EXPECT_TRUE(manager.SeChannels()[0]->Playing());
  sound.Frames(70);  // the sound ends and the channel lets go
  manager.UnloadUnused();
  EXPECT_EQ(manager.Clips()->Count(), 0);
}

TEST_F(SoundManagerTest, BadClipsLogTheirErrorAndNeverPlay) {
  SoundManager& manager = MakeManager();
  for (const char* name : {"Nothing", "Broken", "Readme.txt"}) manager.PlaySe(name);
  sound.Frames(2);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "can't load asset name=Nothing"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "can't load asset name=Broken"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the asset is not AudioClip type=TextAsset"));
  for (const auto& channel : manager.SeChannels()) EXPECT_FALSE(channel->Playing());
  // A failed clip stays cached and refuses later requests without a second error.
  const int errors = log.Count(engine::LogLevel::Error);
  manager.PlaySe("Nothing");
  sound.Frames(2);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), errors);
  for (const auto& channel : manager.SeChannels()) EXPECT_FALSE(channel->Busy());
}

TEST_F(SoundManagerTest, RootOutsideTheAssetsFolderIsRefused) {
  // The root climbs out of the assets folder and back in: the file is there, but the path is
  // refused all the same.
  const std::string root = "Sounds/../../" + sound.dir.Path().filename().string() + "/Sounds";
  SoundManager& manager = MakeManager({.assetRootPath = root});
  EXPECT_TRUE(log.ContainsSubstring("[SoundManager.Awake] the asset root '" + root + "' is outside the assets folder"));
  manager.PlaySe("Beep");
  sound.Frames(2);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "can't load asset name=Beep"));
  EXPECT_FALSE(manager.SeChannels()[0]->Playing());
}

TEST_F(SoundManagerTest, StartedSoundsAreReported) {
  SoundManager& manager = MakeManager({.seVolume = -3.0f});
  std::vector<Sound::StartedSound> started;
  auto subscription = manager.OnSoundStarted.Subscribe([&](const Sound::StartedSound& s) { started.push_back(s); });
  manager.PlaySe("Beep", -2.0f, false, true, 1.0f, /*delay=*/0.1f);
  manager.PlayBgm("MusicLeft");
  sound.Frames(2);
  ASSERT_EQ(started.size(), 1u);  // the delayed effect waits
  EXPECT_EQ(started[0].ChannelName, "BgmChannel0");
  sound.Frames(8);
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[1].ChannelName, "SeChannel0");
  EXPECT_EQ(started[1].ClipName, "Beep");
  EXPECT_FLOAT_EQ(started[1].Volume, -5.0f);
}

}  // namespace
