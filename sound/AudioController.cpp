/*
 * Drives one audio source, with a fade held as an optional routine that exists only while fading;
 * without a source, Replay and FadeOut do nothing.
 */
#include "sound/AudioController.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"

namespace Sound {

void AudioController::BindFields(engine::FieldReader& fields) {
  fields.Ref("_audioSource", _audioSource);
  fields.Field("_fadeOutDuration", _fadeOutDuration);
}

void AudioController::Awake() {
  if (_audioSource) _defaultVolume = _audioSource->Volume();
}

void AudioController::Update() {
  // Step returns false after silencing and pausing the source; dropping the routine then makes
  // IsFading false.
  if (_audioCoroutine && !_audioCoroutine->Step(GetRuntime().Time.DeltaTime())) _audioCoroutine.reset();
}

void AudioController::Replay() {
  if (!_audioSource) return;
  if (_audioCoroutine) {
    _audioCoroutine.reset();
    _audioSource->Pause();
  }
  _audioSource->SetTime(0.0f);
  // A fade leaves the volume lowered, so the level captured in Awake is restored.
  _audioSource->SetVolume(_defaultVolume);
  _audioSource->Play();
}

void AudioController::FadeOut() {
  if (!_audioSource) return;
  // Replaces any running fade; the new one starts from the volume at its first step.
  _audioCoroutine.emplace(*_audioSource, _fadeOutDuration, &AudioUtilities::SmoothStep);
}

}  // namespace Sound
