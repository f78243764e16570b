#pragma once

#include <functional>
#include <limits>

#include "engine/core/Clock.h"
#include "engine/core/Event.h"

namespace Utilities {

// A countdown over the fixed-step clock that reports its progress as a rate from 0 to 1.
//
// The timer has no clock callback of its own: the owner calls ManualFixedUpdate (or ManualUpdate)
// from its own work, and each call reads the clock's current fixed-step time. OnUpdate is raised
// only while the rate is below 1; the step that reaches 1 raises OnCompleted alone, and a looped
// timer then restarts from the same step's time (raising OnStarted again).
//
// The clock is an observer: it must outlive the timer. A duration of 0 is not supported (the rate
// becomes a division by zero). Not copyable or movable: handlers may hold on to the timer.
class Timer {
 public:
  static constexpr float kNow = -std::numeric_limits<float>::infinity();

  explicit Timer(const engine::Clock& clock, float duration = 1.0f);
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Starts (or restarts) a run at fixed time t; any t not greater than 0 means "now", so both
  // Start() and Start(0) start at the current fixed-step time.
  void Start(float t = kNow);
  // Back to not started, without an event.
  void Stop();
  // A running timer uses the new length from its next update.
  void SetDuration(float duration);
  void EnabledLoop(bool enabledLoop);
  // Moves the current run forward by t seconds.
  void OffsetTime(float t);

  // One step. The extra callbacks are for this call only, run after the events, and may be empty.
  void ManualFixedUpdate(const std::function<void(float)>& onUpdate = {},
                         const std::function<void()>& onCompleted = {});
  // Same as ManualFixedUpdate: it reads the fixed-step clock too, so calling it every frame only
  // repeats the progress of the last fixed step.
  void ManualUpdate(const std::function<void(float)>& onUpdate = {},
                    const std::function<void()>& onCompleted = {});
  // One step as ManualFixedUpdate, with `onUpdate(rate)` called where its extra update callback
  // would be. For an owner that steps its timers every fixed step (a pop-up on screen): no handler
  // of an event or a std::function is copied or called through on the way.
  template <class UpdateFn>
  void ManualFixedUpdateWith(UpdateFn&& onUpdate) {
    StepWith(onUpdate, [] {});
  }

  // 0 before any progress, 1 once completed.
  float Rate() const;
  float Duration() const { return _duration; }
  // Negative infinity while not started.
  float StartTime() const { return _startTime; }
  bool IsStarted() const { return _startTime >= 0.0f; }
  // Stays true until the timer is started again or stopped.
  bool IsCompleted() const { return _rate >= 1.0f; }

  engine::Event<> OnStarted;
  engine::Event<float> OnUpdate;
  engine::Event<> OnCompleted;

 private:
  void Step(const std::function<void(float)>& onUpdate, const std::function<void()>& onCompleted);
  template <class UpdateFn, class CompletedFn>
  void StepWith(UpdateFn&& onUpdate, CompletedFn&& onCompleted) {
    if (!IsStarted() || IsCompleted()) return;
    _rate = (_clock->FixedTime() - _startTime) / _duration;
    if (_rate < 1.0f) {
      OnUpdate.Invoke(_rate);
      onUpdate(_rate);
      return;
    }
    // A zero duration can give NaN, which is neither progress nor completion.
    if (!(_rate >= 1.0f)) return;
    OnCompleted.Invoke();
    onCompleted();
    if (_enabledLoop) Start(kNow);
  }

  const engine::Clock* _clock;
  float _startTime = kNow;
  float _duration;
  bool _enabledLoop = false;
  // -1 until a step has measured progress.
  float _rate = -1.0f;
};

}  // namespace Utilities
