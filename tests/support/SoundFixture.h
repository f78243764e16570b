#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "tests/support/TestWorld.h"

namespace testing_support {

inline constexpr int kTestSampleRate = 48000;

// Where a test tone sits in a stereo file: left only, right only, or both. Tests tell two tracks
// apart in the mix by the side they play on.
enum class Side { Left, Right, Both };

// A 16-bit PCM WAV file of a sine tone, written by hand so the fixture needs no encoder.
inline std::string WavTone(float seconds, float frequency = 440.0f, Side side = Side::Both, float amplitude = 0.5f,
                           int sampleRate = kTestSampleRate) {
  const int frames = static_cast<int>(seconds * sampleRate);
  std::vector<std::int16_t> samples;
  samples.reserve(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const float v = amplitude * std::sin(6.2831853f * frequency * static_cast<float>(i) / sampleRate);
    const auto s = static_cast<std::int16_t>(v * 32767.0f);
    samples.push_back(side == Side::Right ? 0 : s);
    samples.push_back(side == Side::Left ? 0 : s);
  }
  std::string out;
  auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  out += "RIFF";
  u32(36 + dataBytes);
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(2);
  u32(static_cast<std::uint32_t>(sampleRate));
  u32(static_cast<std::uint32_t>(sampleRate) * 4);
  u16(4);
  u16(16);
  out += "data";
  u32(dataBytes);
  out.append(reinterpret_cast<const char*>(samples.data()), dataBytes);
  return out;
}

// A headless scene on the real OpenAL loopback device, over a temporary assets folder. The device
// is opened first and closed last, so every source and buffer of the scene dies before it.
class SoundWorld {
 public:
  SoundWorld() {
    std::string error;
    device = engine::LoopbackAudioDevice::Open(kTestSampleRate, error);
    EXPECT_TRUE(device) << error;
    world = std::make_unique<TestWorld>(dir.Path());
  }
  ~SoundWorld() {
    world.reset();
    device.reset();
  }
  SoundWorld(const SoundWorld&) = delete;
  SoundWorld& operator=(const SoundWorld&) = delete;

  void AddFile(const std::string& relative, const std::string& bytes) const { dir.Write(relative, bytes); }
  engine::Scene& GetScene() { return world->GetScene(); }
  void Frames(int count) { world->Frames(count); }
  // Frames of 1/60 s while the device keeps what it renders.
  std::vector<float> Capture(int frames) {
    device->ClearCaptured();
    device->SetCapturing(true);
    world->Frames(frames);
    device->SetCapturing(false);
    return device->Captured();
  }

  TempDir dir;
  std::unique_ptr<engine::LoopbackAudioDevice> device;
  std::unique_ptr<TestWorld> world;
};

// Root mean square of one side (0 left, 1 right) of interleaved stereo, over frames [from, to).
inline float SideRms(const std::vector<float>& stereo, int side, size_t from, size_t to) {
  to = std::min(to, stereo.size() / 2);
  if (to <= from) return 0.0f;
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(stereo[i * 2 + side]) * stereo[i * 2 + side];
  return static_cast<float>(std::sqrt(sum / static_cast<double>(to - from)));
}

// The last frame index whose sample on `side` is louder than `threshold`, or -1.
inline long LastAudible(const std::vector<float>& stereo, int side, float threshold = 1e-3f) {
  for (long i = static_cast<long>(stereo.size() / 2) - 1; i >= 0; --i) {
    if (std::fabs(stereo[static_cast<size_t>(i) * 2 + side]) > threshold) return i;
  }
  return -1;
}
inline long FirstAudible(const std::vector<float>& stereo, int side, float threshold = 1e-3f) {
  for (size_t i = 0; i < stereo.size() / 2; ++i) {
    if (std::fabs(stereo[i * 2 + side]) > threshold) return static_cast<long>(i);
  }
  return -1;
}

}  // namespace testing_support
