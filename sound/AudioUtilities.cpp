#include "sound/AudioUtilities.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"

namespace Sound::AudioUtilities {

float SmoothStep(float from, float to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return from + (to - from) * (3.0f * t * t - 2.0f * t * t * t);
}

bool FadeOutRoutine::Step(float frameTime) {
  if (_done) return false;
  if (!_started) {
    _started = true;
    _startVolume = _source.Volume();
    _steps = std::floor(_duration / frameTime);
    _elapsed = 0.0f;
  }
  if (_elapsed <= _steps) {
    _elapsed += 1.0f;
    // With no whole frame in the duration the step count is 0 and t is infinite, which the
    // interpolation clamps to the end.
    _source.SetVolume(_interpolate(_startVolume, 0.0f, _elapsed / _steps));
    return true;
  }
  _source.SetVolume(0.0f);
  _source.Pause();
  _done = true;
  return false;
}

FadeOutRoutine FadeOut(engine::AudioSource& audioSource, float duration, Interpolation interpolate) {
  return FadeOutRoutine(audioSource, duration, std::move(interpolate));
}

}  // namespace Sound::AudioUtilities
