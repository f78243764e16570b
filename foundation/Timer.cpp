/*
 * Keeps a run as a start time and a last measured rate; both manual updates pass through Step to
 * StepWith, which ignores a timer not started.
 */
#include "foundation/Timer.h"

#include <algorithm>

namespace Utilities {

Timer::Timer(const engine::Clock& clock, float duration) : _clock(&clock), _duration(duration) {}

void Timer::Start(float t) {
  // Written as !(t > 0) so that NaN also means "now".
  if (!(t > 0.0f)) t = _clock->FixedTime();
  _startTime = t;
  // Re-arms a completed timer, which StepWith would otherwise skip.
  _rate = -1.0f;
  OnStarted.Invoke();
}

void Timer::Stop() {
  _startTime = kNow;
  _rate = -1.0f;
}

void Timer::SetDuration(float duration) {
  _duration = duration;
}

void Timer::EnabledLoop(bool enabledLoop) {
  _enabledLoop = enabledLoop;
}

void Timer::OffsetTime(float t) {
  // An earlier start means more elapsed time: start 10, duration 4, clock 11 gives 0.25, then 0.5
  // after an offset of 1.
  _startTime -= t;
}

void Timer::ManualFixedUpdate(const std::function<void(float)>& onUpdate,
                              const std::function<void()>& onCompleted) {
  Step(onUpdate, onCompleted);
}

void Timer::ManualUpdate(const std::function<void(float)>& onUpdate,
                         const std::function<void()>& onCompleted) {
  Step(onUpdate, onCompleted);
}

float Timer::Rate() const {
  // Hides the -1 marker and overshoot: a stored 1.25 reads as 1.
  return std::clamp(_rate, 0.0f, 1.0f);
}

void Timer::Step(const std::function<void(float)>& onUpdate, const std::function<void()>& onCompleted) {
  auto update = [&onUpdate](float rate) {
    // Calling an empty std::function would throw.
    if (onUpdate) onUpdate(rate);
  };
  auto completed = [&onCompleted] {
    if (onCompleted) onCompleted();
  };
  StepWith(update, completed);
}

}  // namespace Utilities
