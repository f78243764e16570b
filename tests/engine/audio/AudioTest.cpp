// The engine's audio layer on the real OpenAL loopback device: decoding, the asynchronous loader,
// sources playing into the rendered mix.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/AssetLoader.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "tests/support/SoundFixture.h"

namespace {

using testing_support::SideRms;
using testing_support::SoundWorld;
using testing_support::WavTone;

TEST(AudioLoaderTest, DecodesOnTheWorkerAndPublishesAtTheFrameBoundary) {
  SoundWorld sound;
  sound.AddFile("Sounds/Tone.wav", WavTone(0.25f));
  sound.AddFile("Sounds/Broken.ogg", "this is not an Ogg stream");
  sound.AddFile("Sounds/Notes.txt", "text");
  engine::AssetLoader& loader = engine::AudioSystem::Of(sound.GetScene()).Loader();

  auto tone = loader.Load("Sounds/Tone");
  auto broken = loader.Load("Sounds/Broken");
  auto missing = loader.Load("Sounds/Nothing");
  auto notes = loader.Load("Sounds/Notes.txt");
  auto outside = loader.Load("../Sounds/Tone");
  // Nothing is visible before the frame ends, however fast the worker is.
  EXPECT_FALSE(tone->IsDone());
  sound.Frames(1);

  ASSERT_TRUE(tone->IsDone());
  auto* clip = dynamic_cast<engine::AudioClip*>(tone->Asset());
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->Channels(), 2);
  EXPECT_EQ(clip->SampleRate(), testing_support::kTestSampleRate);
  EXPECT_NEAR(clip->Length(), 0.25f, 1e-4f);

  for (auto* failed : {broken.get(), missing.get(), outside.get()}) {
    EXPECT_TRUE(failed->IsDone()) << failed->Path();
    EXPECT_EQ(failed->Asset(), nullptr) << failed->Path();
    EXPECT_FALSE(failed->Error().empty()) << failed->Path();
  }
  EXPECT_NE(broken->Error().find("Broken.ogg"), std::string::npos) << broken->Error();
  ASSERT_NE(notes->Asset(), nullptr);
  EXPECT_EQ(notes->Asset()->TypeName(), "TextAsset");
}

TEST(AudioSourceTest, PlaysIntoTheMixAtItsVolumeAndEndsWithItsClip) {
  SoundWorld sound;
  sound.AddFile("Sounds/Left.wav", WavTone(0.2f, 440.0f, testing_support::Side::Left));
  engine::AssetLoader& loader = engine::AudioSystem::Of(sound.GetScene()).Loader();
  auto request = loader.Load("Sounds/Left");
  sound.Frames(1);
  auto* clip = dynamic_cast<engine::AudioClip*>(request->Asset());
  ASSERT_NE(clip, nullptr);

  auto& source = sound.GetScene().CreateObject("Speaker").AddComponent<engine::AudioSource>();
  source.SetClip(clip);
  source.SetVolume(0.5f);
  source.Play();
  EXPECT_TRUE(source.IsPlaying());
  const auto mix = sound.Capture(6);  // 0.1 s
  EXPECT_GT(source.Time(), 0.05f);
  // A sine of amplitude 0.5 at half volume: RMS 0.25 / sqrt(2), on the left only.
  EXPECT_NEAR(SideRms(mix, 0, 0, mix.size() / 2), 0.25f / std::sqrt(2.0f), 0.01f);
  EXPECT_LT(SideRms(mix, 1, 0, mix.size() / 2), 1e-4f);

  sound.Frames(12);
  EXPECT_FALSE(source.IsPlaying());
  // A clip that goes while a source holds it detaches itself: the source is left without one.
  source.Play();
  request.reset();
  EXPECT_EQ(source.Clip(), nullptr);
  EXPECT_FALSE(source.IsPlaying());
}

TEST(AudioSourceTest, WithoutADeviceASourceIsInert) {
  testing_support::TestWorld world;
  ASSERT_EQ(engine::AudioDevice::Current(), nullptr);
  auto& source = world.GetScene().CreateObject("Speaker").AddComponent<engine::AudioSource>();
  engine::AudioClip clip("Tone", 1, 48000, std::vector<std::int16_t>(4800, 1000));
  source.SetClip(&clip);
  source.SetLoop(true);
  source.Play();
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_TRUE(source.Loop());
  EXPECT_FLOAT_EQ(clip.Length(), 0.1f);
  world.Frames(2);
}

}  // namespace

namespace {

// The committed sounds decode whole: a page with a wrong checksum would be dropped by the Ogg
// reader and shorten the clip, so this also checks the tool's rewritten page headers.
TEST(CommittedSoundsTest, EveryClipDecodesToItsFullLength) {
  const std::filesystem::path root = engine::DefaultAssetRoot() / "Sounds";
  int count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".ogg") continue;
    ++count;
    std::string error;
    auto clip = engine::AudioClip::Decode(entry.path(), entry.path().stem().string(), error);
    ASSERT_NE(clip, nullptr) << entry.path() << ": " << error;
    EXPECT_EQ(clip->SampleRate(), 48000) << entry.path();
    const bool music = entry.path().parent_path().filename() == "Bgm";
    if (music) {
      EXPECT_NEAR(clip->Length(), 30.0f, 0.01f) << entry.path();
    } else {
      EXPECT_GT(clip->Length(), 0.03f) << entry.path();
      EXPECT_LT(clip->Length(), 2.0f) << entry.path();
    }
    int peak = 0;
    for (std::int16_t s : clip->Samples()) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 8000) << entry.path() << " is (nearly) silent";
  }
  EXPECT_EQ(count, 12);
}

}  // namespace
