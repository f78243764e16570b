#pragma once

#include "engine/audio/AssetLoader.h"
#include "engine/scene/Scene.h"

namespace engine {

class AudioDevice;
class Clock;

// A scene's sound machinery besides its sources: the asynchronous asset loader, and the step that
// moves the audio device on with the game's clock. Made on first use and destroyed with the
// scene's systems, after every object (so every source and clip is gone before the loader).
//
// At the end of every frame it publishes finished loads and advances the device by the frame's
// unscaled time. On the loopback device that renders the frame's samples, and loads are
// published only once all of them are read, so a headless run hears, and decides, the same
// thing every time. On a hardware device loads are published as they finish.
class AudioSystem final : public SceneSystem {
 public:
  AudioSystem(const AssetStore& assets, const Clock& clock);

  // The scene's audio system; added to the scene if absent.
  static AudioSystem& Of(Scene& scene);

  AssetLoader& Loader() { return _loader; }
  // The device current when the system was made, or null (the scene runs silent).
  AudioDevice* Device() const { return _device; }
  bool PublishesDeterministically() const;

  void EndFrame() override;

 private:
  const Clock& _clock;
  AudioDevice* _device;
  AssetLoader _loader;
};

}  // namespace engine
