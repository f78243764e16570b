/*
 * Creates a scene's audio system on demand and, at each frame's end, publishes loads before
 * advancing the device.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioDevice.h"
#include "engine/core/Clock.h"

namespace engine {

AudioSystem::AudioSystem(const AssetStore& assets, const Clock& clock)
    : _clock(clock), _device(AudioDevice::Current()), _loader(assets) {}

AudioSystem& AudioSystem::Of(Scene& scene) {
  if (auto* system = scene.GetSystem<AudioSystem>()) return *system;
  return scene.AddSystem<AudioSystem>(scene.GetRuntime().Assets, scene.GetRuntime().Time);
}

bool AudioSystem::PublishesDeterministically() const { return !_device || _device->IsLoopback(); }

void AudioSystem::EndFrame() {
  _loader.Publish(PublishesDeterministically());
  // The pointer was taken at construction, so it is used only while that device is still the
  // current one.
  if (_device && _device == AudioDevice::Current()) _device->Advance(_clock.UnscaledDeltaTime());
}

}  // namespace engine
