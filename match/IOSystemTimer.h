#pragma once

#include <limits>

#include "engine/core/Clock.h"

namespace IOSystem {

// The match countdown, on frame time. The clock must outlive the timer.
class IOSystemTimer {
 public:
  explicit IOSystemTimer(const engine::Clock& clock) : _clock(clock) {}

  // Starts the countdown now; the start is taken 0.01 s early, so a countdown of d seconds ends in
  // the first frame more than d − 0.01 s after this call.
  void StartTimer(float duration) {
    _duration = duration;
    _startTime = _clock.Time() - 0.01f;
  }
  // Started, and strictly more than the duration has passed. "Started" is any finite start time:
  // a countdown begun in the first hundredth of a second of a run has a start below zero and
  // must still end.
  bool IsStarted() const { return _startTime > -std::numeric_limits<float>::infinity(); }
  bool IsEnded() const { return IsStarted() && _duration < _clock.Time() - _startTime; }
  // Never below 0; 0 before the start.
  float RemainSeconds() const {
    if (!IsStarted()) return 0.0f;
    const float remain = _duration - (_clock.Time() - _startTime);
    return remain > 0.0f ? remain : 0.0f;
  }

 private:
  const engine::Clock& _clock;
  float _startTime = -std::numeric_limits<float>::infinity();
  float _duration = 0.0f;
};

}  // namespace IOSystem
