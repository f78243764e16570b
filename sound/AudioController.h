#pragma once

#include <optional>

#include "engine/scene/Component.h"
#include "sound/AudioUtilities.h"

namespace engine {
class AudioSource;
}

namespace Sound {

// Restarts one audio source, or fades it out over `_fadeOutDuration` with a smooth step. The
// fade runs one step per frame in Update.
class AudioController final : public engine::Component {
 public:
  AudioController() = default;
  // For code that builds the component itself; `source` is observed.
  AudioController(engine::AudioSource* source, float fadeOutDuration)
      : _audioSource(source), _fadeOutDuration(fadeOutDuration) {}

  // Template fields: "_audioSource" (a reference to an AudioSource), "_fadeOutDuration".
  void BindFields(engine::FieldReader& fields) override;
  void Awake() override;
  void Update() override;

  // Stops a running fade (pausing the source), then plays from the start at the default volume.
  void Replay();
  void FadeOut();
  bool IsFading() const { return _audioCoroutine.has_value(); }
  float DefaultVolume() const { return _defaultVolume; }

 private:
  engine::AudioSource* _audioSource = nullptr;
  float _fadeOutDuration = 0.3f;
  std::optional<AudioUtilities::FadeOutRoutine> _audioCoroutine;
  float _defaultVolume = 1.0f;
};

}  // namespace Sound
