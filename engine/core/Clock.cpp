#include "engine/core/Clock.h"

namespace engine {

void Clock::BeginFrame(double unscaledDelta) {
  if (unscaledDelta < 0.0) unscaledDelta = 0.0;
  if (_started) {
    ++_frameCount;
    _unscaledDeltaTime = unscaledDelta;
    _deltaTime = unscaledDelta * _timeScale;
    _unscaledTime += _unscaledDeltaTime;
    _time += _deltaTime;
  } else {
    // The first frame happens at time 0 with a zero delta, so the first fixed step is at 0 too.
    _started = true;
  }
}

int Clock::FixedStepsDue(int maxSteps) {
  // A tiny tolerance keeps multiples of the step from missing one to rounding.
  constexpr double kEpsilon = 1e-9;
  if (_nextFixedTime > _time + kEpsilon) return 0;
  const auto owed = static_cast<std::int64_t>((_time + kEpsilon - _nextFixedTime) / _fixedDeltaTime) + 1;
  if (owed > maxSteps) {
    // Too far behind: skip the oldest owed steps so the fixed clock catches up instead of spiralling.
    _nextFixedTime += static_cast<double>(owed - maxSteps) * _fixedDeltaTime;
    return maxSteps;
  }
  return static_cast<int>(owed);
}

void Clock::BeginFixedStep() {
  _inFixedStep = true;
  _fixedTime = _nextFixedTime;
}

void Clock::EndFixedStep() {
  _inFixedStep = false;
  ++_fixedStepCount;
  _nextFixedTime = _fixedTime + _fixedDeltaTime;
}

void Clock::SetFixedTime(double seconds) {
  _fixedTime = seconds;
  _nextFixedTime = seconds;
}

}  // namespace engine
