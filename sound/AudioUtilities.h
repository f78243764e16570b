#pragma once

#include <functional>

namespace engine {
class AudioSource;
}

namespace Sound {

// Frame-by-frame fades of one audio source, in the source's linear volume.
namespace AudioUtilities {

using Interpolation = std::function<float(float from, float to, float t)>;

// Clamps t to 0..1 and eases: from + (to - from) * (3t² - 2t³).
float SmoothStep(float from, float to, float t);

// A fade to silence that the caller steps once per rendered frame. The first step reads the
// source's volume and works out the number of steps from the frame time it is given; the volume
// then falls over that many frames plus one, and the step after those sets it to 0 and pauses the
// source. The source is observed and must outlive the routine.
class FadeOutRoutine {
 public:
  FadeOutRoutine(engine::AudioSource& source, float duration, Interpolation interpolate)
      : _source(source), _duration(duration), _interpolate(std::move(interpolate)) {}

  // One frame; false once the fade has ended (the source paused at volume 0).
  bool Step(float frameTime);
  bool Done() const { return _done; }

 private:
  engine::AudioSource& _source;
  float _duration;
  Interpolation _interpolate;
  bool _started = false;
  bool _done = false;
  float _startVolume = 0.0f;
  float _steps = 0.0f;
  float _elapsed = 0.0f;
};

FadeOutRoutine FadeOut(engine::AudioSource& audioSource, float duration, Interpolation interpolate);

}  // namespace AudioUtilities

}  // namespace Sound
