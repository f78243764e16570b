#include "engine/ui/Tween.h"

#include <algorithm>

namespace engine {

Tween::Tween(float from, float to, float duration, Ease ease)
    : _from(from), _to(to), _duration(duration), _ease(ease) {}

Tween& Tween::SetDelay(float seconds) {
  _delay = std::max(seconds, 0.0f);
  return *this;
}

float Tween::Progress() const {
  if (_elapsed < _delay) return 0.0f;
  if (!(_duration > 0.0f)) return 1.0f;
  return std::min((_elapsed - _delay) / _duration, 1.0f);
}

float Tween::Value() const {
  return _from + (_to - _from) * ApplyEase(_ease, Progress());
}

void Tween::Step(float deltaSeconds) {
  if (IsDone()) return;
  MoveTo(_elapsed + std::max(deltaSeconds, 0.0f));
}

void Tween::Seek(float elapsedSeconds) {
  if (IsDone()) return;
  MoveTo(std::max(elapsedSeconds, 0.0f));
}

void Tween::Kill() {
  _killed = true;
}

void Tween::Complete() {
  if (IsDone()) return;
  MoveTo(_delay + std::max(_duration, 0.0f));
}

void Tween::Restart() {
  _killed = false;
  _complete = false;
  _elapsed = 0.0f;
  OnUpdate.Invoke(Value());
}

void Tween::MoveTo(float elapsedSeconds) {
  _elapsed = elapsedSeconds;
  // Complete before the handlers run, so a handler that looks at the tween sees where it is.
  const bool reachedEnd = Progress() >= 1.0f;
  _complete = reachedEnd;
  OnUpdate.Invoke(Value());
  if (reachedEnd) OnComplete.Invoke();
}

Sequence Tween::Run(const Clock& clock) {
  // Time is read from the clock rather than summed from deltas, so a long tween does not drift.
  const double start = clock.TimeExact() - _elapsed;
  Seek(_elapsed);
  while (!IsDone()) {
    co_await NextFrame{};
    if (IsDone()) break;
    Seek(static_cast<float>(clock.TimeExact() - start));
  }
}

}  // namespace engine
