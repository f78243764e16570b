// The shortcuts: thinned named sounds, the frame-by-frame fade and the restartable source.
#include <gtest/gtest.h>

#include "engine/audio/AssetLoader.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "sound/AudioController.h"
#include "sound/AudioUtilities.h"
#include "sound/SoundChannel.h"
#include "sound/SoundManager.h"
#include "sound/SoundWrapper.h"
#include "tests/support/SoundFixture.h"

namespace {

using Sound::SoundWrapper;
using Sound::AudioUtilities::FadeOutRoutine;

// At 60 frames a second a 0.3 s fade spans 18 frames, plus one gives 19 steps; 0.01 s is 0.6 of a
// frame, which truncates to 0, plus one gives 1. Step returns true for each of these and false for
// the one that ends the fade.
TEST(AudioUtilitiesTest, FadeOutStepsThroughDurationOverFrameTimePlusOneFrames) {
  struct Case {
    float duration;
    int rampSteps;  // steps that set a volume before the pausing step
  };
  for (const Case c : {Case{0.3f, 19}, Case{0.01f, 1}}) {
    testing_support::TestWorld world;
    auto& source = world.GetScene().CreateObject("Speaker").AddComponent<engine::AudioSource>();
    source.SetVolume(0.8f);
    FadeOutRoutine fade(source, c.duration, &Sound::AudioUtilities::SmoothStep);
    // Holds the volume after each step that returned true, so the ending step adds no entry.
    std::vector<float> volumes;
    while (fade.Step(1.0f / 60.0f)) volumes.push_back(source.Volume());
    ASSERT_EQ(static_cast<int>(volumes.size()), c.rampSteps) << c.duration;
    EXPECT_EQ(volumes.back(), 0.0f);
    EXPECT_EQ(source.Volume(), 0.0f);
    // The loop already consumed one false; stepping a finished fade again must stay false.
    EXPECT_FALSE(fade.Step(1.0f / 60.0f));
    // The single step of the short case lands straight on 0, so only the long case has a curve to
    // check. Its first step is already 1/18 of the way, not at the starting volume.
    if (c.rampSteps > 1) {
      EXPECT_NEAR(volumes.front(), Sound::AudioUtilities::SmoothStep(0.8f, 0.0f, 1.0f / 18.0f), 1e-6f);
      for (size_t i = 1; i < volumes.size(); ++i) EXPECT_LE(volumes[i], volumes[i - 1]);
    }
  }
}

TEST(AudioUtilitiesTest, SmoothStepClampsAndEases) {
  EXPECT_FLOAT_EQ(Sound::AudioUtilities::SmoothStep(1.0f, 0.0f, 0.5f), 0.5f);
  // The easing is t * t * (3 - 2t): for t = 0.25 that is 0.0625 * 2.5 = 0.15625 of the way from 1
  // to 0.
  EXPECT_FLOAT_EQ(Sound::AudioUtilities::SmoothStep(1.0f, 0.0f, 0.25f), 1.0f - 0.15625f);
  // Outside 0 to 1 the position is clamped, so the result never overshoots either end.
  EXPECT_FLOAT_EQ(Sound::AudioUtilities::SmoothStep(1.0f, 0.0f, 2.0f), 0.0f);
  EXPECT_FLOAT_EQ(Sound::AudioUtilities::SmoothStep(1.0f, 0.0f, -1.0f), 1.0f);
}

// The tone lasts 1 s, longer than any stretch played here, so a stop can only come from the fade.
TEST(AudioControllerTest, ReplayDuringAFadeRestoresTheVolumeFromTheStart) {
  testing_support::SoundWorld sound;
  sound.AddFile("Sounds/Tone.wav", testing_support::WavTone(1.0f));
  auto request = engine::AudioSystem::Of(sound.GetScene()).Loader().Load("Sounds/Tone");
  sound.Frames(1);
  auto& object = sound.GetScene().CreateObject("Music");
  auto& source = object.AddComponent<engine::AudioSource>();
  source.SetClip(dynamic_cast<engine::AudioClip*>(request->Asset()));
  source.SetVolume(0.6f);
  // Added after SetVolume, since the controller is expected to report that 0.6 as its default.
  auto& controller = object.AddComponent<Sound::AudioController>(&source, 0.3f);
  EXPECT_FLOAT_EQ(controller.DefaultVolume(), 0.6f);
  source.Play();
  sound.Frames(10);

  controller.FadeOut();
  // Five frames are well inside the 18 frames of a 0.3 s fade, so the replay interrupts it halfway
  // down.
  sound.Frames(5);
  EXPECT_TRUE(controller.IsFading());
  EXPECT_LT(source.Volume(), 0.6f);
  const float before = source.Time();
  // Ten frames plus five make 0.25 s of playback, so the position near 0 after Replay proves a
  // real restart.
  EXPECT_GT(before, 0.2f);

  controller.Replay();
  EXPECT_FALSE(controller.IsFading());
  EXPECT_FLOAT_EQ(source.Volume(), 0.6f);
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_LT(source.Time(), 0.01f);
  // Further frames show that the cancelled fade no longer writes to the volume.
  sound.Frames(3);
  EXPECT_FLOAT_EQ(source.Volume(), 0.6f);

  controller.FadeOut();
  // 25 frames outlast the fade; the source is then paused and its volume stays at 0.
  sound.Frames(25);
  EXPECT_FALSE(controller.IsFading());
  EXPECT_EQ(source.Volume(), 0.0f);
  EXPECT_TRUE(source.IsPaused());
}

class SoundWrapperTest : public ::testing::Test {
 protected:
  SoundWrapper& MakeWrapper(std::vector<SoundWrapper::SoundData> entries) {
    return world.GetScene().CreateObject("Sounds").AddComponent<SoundWrapper>(std::move(entries));
  }
  // Takes a plain int key and casts it to SoundNames, matching the int that the tests pass to
  // PlaySound.
  static SoundWrapper::SoundData Entry(int key, float minInterval, float maxInterval, std::string clip = "") {
    SoundWrapper::SoundData data;
    data.SoundNameKey = static_cast<SoundWrapper::SoundNames>(key);
    data.RandomMinInterval = minInterval;
    data.RandomMaxInterval = maxInterval;
    data.AudioClip = std::move(clip);
    return data;
  }
  testing_support::TestWorld world;
  engine::LogCapture log;
};

TEST_F(SoundWrapperTest, RequestsPassOnlyAfterTheDrawnGap) {
  SoundWrapper& wrapper = MakeWrapper({Entry(1, 0.5f, 1.0f), Entry(2, 0.0f, 0.0f)});
  world.Frames(1);
  EXPECT_TRUE(wrapper.PlaySound(1));  // the first request always passes
  // Read before the loop, because this is the gap the next passing request has to wait out.
  const float gap = wrapper.Entries()[0].CurrentInterval();
  EXPECT_GE(gap, 0.5f);
  EXPECT_LE(gap, 1.0f);
  int passed = 0;
  int frames = 0;
  // Asks on every frame, so a refused request must not restart the wait. The gap is at most 1 s,
  // or 60 frames; the limit of 120 ends the loop if nothing passes.
  while (passed == 0 && frames < 120) {
    world.Frames(1);
    ++frames;
    passed += wrapper.PlaySound(1) ? 1 : 0;
  }
  // Requests come only once a frame, so the pass can be up to one frame late: a gap of 0.71 s is
  // 42.6 frames and passes on frame 43.
  EXPECT_NEAR(frames / 60.0f, gap, 1.0f / 60.0f + 1e-4f);
  // With both ends 0 every request passes, several in one frame.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(wrapper.PlaySound(2));
}

TEST_F(SoundWrapperTest, UnknownKeyWarnsOncePerRequest) {
  SoundWrapper& wrapper = MakeWrapper({Entry(1, 0.0f, 0.0f)});
  EXPECT_FALSE(wrapper.PlaySound(7));
  EXPECT_FALSE(wrapper.PlaySound(7));
  // Two requests, two warnings: a repeated unknown key is not silenced.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[SoundWrapper.PlaySound] unknown sound name 7"));
}

TEST(SoundWrapperPlaybackTest, PassingRequestsPlayThroughTheSoundManagerUnlessMuted) {
  testing_support::SoundWorld sound;
  sound.AddFile("Sounds/Crunch.wav", testing_support::WavTone(0.1f));
  auto& object = sound.GetScene().CreateObject("Sound");
  // With this root, the clip name "Crunch" stands for the file Sounds/Crunch.wav added above.
  auto& manager = object.AddComponent<Sound::SoundManager>(Sound::SoundManagerSettings{.assetRootPath = "Sounds"});
  SoundWrapper::SoundData crunch;
  crunch.SoundNameKey = static_cast<SoundWrapper::SoundNames>(3);
  crunch.AudioClip = "Crunch";
  // A zero gap lets both requests below pass within the same frame.
  crunch.RandomMinInterval = crunch.RandomMaxInterval = 0.0f;
  auto& wrapper = object.AddComponent<SoundWrapper>(std::vector<SoundWrapper::SoundData>{crunch});
  sound.Frames(1);
  wrapper.SetMuted(true);
  // Muting does not change the result: the request still counts as passed, but no channel becomes
  // busy.
  EXPECT_TRUE(wrapper.PlaySound(3));
  EXPECT_FALSE(manager.SeChannels()[0]->Busy());
  wrapper.SetMuted(false);
  EXPECT_TRUE(wrapper.PlaySound(3));
  // No frame runs after the request, so the channel must carry the clip's name as soon as
  // PlaySound returns.
  EXPECT_EQ(manager.SeChannels()[0]->ClipName(), "Crunch");
}

}  // namespace
