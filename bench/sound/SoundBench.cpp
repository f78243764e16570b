// The sound manager's per-frame cost with busy channels, and what the loopback device costs to mix
// one second of a match's sound, on the real OpenAL loopback device.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/FrameLoop.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "sound/ClipManager.h"
#include "sound/SoundChannel.h"
#include "engine/audio/AudioSource.h"
#include "sound/SoundManager.h"

namespace {

// A scene on the loopback device over the game's own assets.
struct SoundScene {
  explicit SoundScene(int seChannels) {
    std::string error;
    device = engine::LoopbackAudioDevice::Open(48000, error);
    if (!device) throw std::runtime_error(error);
    scene = std::make_unique<engine::Scene>(runtime);
    loop = std::make_unique<engine::FrameLoop>(*scene, clock, input);
    auto& object = scene->CreateObject("Sound");
    manager = &object.AddComponent<Sound::SoundManager>(
        Sound::SoundManagerSettings{.seChannelCount = seChannels, .assetRootPath = "Sounds", .clipCacheSize = 32, .autoUpdate = false});
  }
  ~SoundScene() {
    scene.reset();
    device.reset();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) loop->RunFrame(frames++ == 0 ? 0.0 : 1.0 / 60.0);
  }

  std::unique_ptr<engine::LoopbackAudioDevice> device;
  engine::Clock clock;
  engine::Random random{1};
  engine::Input input{540, 1170};
  engine::AssetStore assets{engine::DefaultAssetRoot()};
  std::unique_ptr<engine::KeyValueStore> store = engine::KeyValueStore::OpenInMemory();
  engine::ComponentRegistry registry;
  engine::Runtime runtime{clock, random, input, assets, *store, registry};
  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::FrameLoop> loop;
  Sound::SoundManager* manager = nullptr;
  int frames = 0;
};

const std::vector<std::string>& EffectNames() {
  static const std::vector<std::string> names = {"Se/Crunch0", "Se/Crunch1", "Se/Crunch2", "Se/Hit",   "Se/Shatter",
                                                 "Se/LevelUp", "Se/ScorePop", "Se/Tick",   "Se/Clear", "Se/Fail"};
  return names;
}

// SoundManager.ManualUpdate with every effect channel busy (looping, so none ends) and a full
// cache of 32 clips (the ten effects, both music loops and twenty more names that fail to load
// and stay cached).
void BM_SoundManagerUpdate(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  SoundScene sound(channels);
  Sound::SoundManager& manager = *sound.manager;
  std::vector<std::string> names = EffectNames();
  names.push_back("Bgm/Match");
  names.push_back("Bgm/Result");
  for (int i = 0; names.size() < 32; ++i) names.push_back("Missing/Clip" + std::to_string(i));
  manager.Preload(names);
  sound.Frames(1);
  manager.ManualUpdate(0.0f);
  for (int i = 0; i < channels; ++i) manager.PlaySe(EffectNames()[static_cast<size_t>(i) % 10], -6.0f, true, false);
  manager.PlayBgm("Bgm/Match");
  manager.ManualUpdate(0.0f);
  sound.Frames(2);
  int busy = 0;
  for (const auto& channel : manager.SeChannels()) busy += channel->Busy() ? 1 : 0;
  if (busy != channels) state.SkipWithError("not every channel is busy");
  for (auto _ : state) {
    manager.ManualUpdate(1.0f / 60.0f);
  }
  state.counters["clips"] = manager.Clips()->Count();
}
BENCHMARK(BM_SoundManagerUpdate)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

// One second of a busy match mixed on the loopback device: the match loop and eight effect
// channels all sounding (crunches, a hit, level-up), rendered as the headless game renders it,
// one frame of 1/60 s at a time. real_time_ratio is mixing time over the second it mixes.
void BM_LoopbackMixMatchSecond(benchmark::State& state) {
  SoundScene sound(8);
  Sound::SoundManager& manager = *sound.manager;
  manager.PlayBgm("Bgm/Match");
  for (int i = 0; i < 8; ++i) manager.PlaySe(EffectNames()[static_cast<size_t>(i) % 6], -6.0f, true, false);
  sound.Frames(3);
  manager.ManualUpdate(0.0f);
  int voices = 0;
  for (const auto* channels : {&manager.SeChannels(), &manager.BgmChannels()}) {
    for (const auto& channel : *channels) voices += channel->Source()->IsPlaying() ? 1 : 0;
  }
  if (voices != 9) state.SkipWithError("not every voice is sounding");
  state.counters["voices"] = voices;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 60; ++frame) sound.device->Advance(1.0 / 60.0);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["real_time_ratio"] = seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoopbackMixMatchSecond)->Unit(benchmark::kMillisecond);

}  // namespace
