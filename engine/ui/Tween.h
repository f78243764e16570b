#pragma once

#include "engine/core/Clock.h"
#include "engine/core/Event.h"
#include "engine/core/Sequence.h"
#include "engine/ui/Easing.h"

namespace engine {

// One float moving from `from` to `to` over `duration` seconds after an optional delay, along an
// easing curve: a scale pop, a fade. A tween does nothing by itself; it moves when
//   - stepped by hand (Step with a frame's delta time, or Seek to a time since its start), or
//   - run by a sequence: `co_await tween.Run(clock)` moves it on the clock's frame time, one step per
//     frame, and returns once it is complete or killed.
// OnUpdate carries the value after every move, so a caller applies it there (a scale, an alpha).
//
// Not copyable or movable (its events are subscribed to). A sequence running it refers to it: the
// tween must outlive that sequence (an owner stops its sequences before it goes, see
// SequenceRunner::StopAll). Handlers must not destroy the tween.
class Tween {
 public:
  Tween(float from, float to, float duration, Ease ease = Ease::Linear);
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  // Seconds before the value starts moving; the value stays at `from` until then. Negative is 0.
  Tween& SetDelay(float seconds);

  float From() const { return _from; }
  float To() const { return _to; }
  float Duration() const { return _duration; }
  float Delay() const { return _delay; }
  Ease GetEase() const { return _ease; }
  // Seconds since the start, delay included.
  float Elapsed() const { return _elapsed; }

  // 0 until the delay is over, then the share of the duration that has passed, up to 1. A duration
  // of 0 or less jumps straight to 1 when the delay is over.
  float Progress() const;
  // From + (To - From) * eased progress.
  float Value() const;

  bool IsComplete() const { return _complete; }
  bool IsKilled() const { return _killed; }
  // Complete or killed: nothing moves it any more until Restart.
  bool IsDone() const { return _complete || _killed; }

  // Advances by `deltaSeconds` (negative is 0). Does nothing once done.
  void Step(float deltaSeconds);
  // Places the tween at `elapsedSeconds` since its start (negative is 0). Does nothing once done.
  void Seek(float elapsedSeconds);
  // Stops where it stands: the value keeps its last position and OnComplete is not raised.
  void Kill();
  // Jumps to the end at once, raising OnUpdate and OnComplete (unless already done).
  void Complete();
  // Back to the start, neither complete nor killed; raises OnUpdate with the start value.
  void Restart();

  // Moves the tween on `clock`'s frame time, from where it stands, until it is done. The first move
  // happens at once (the start value is applied in the frame the sequence starts), then one per
  // frame. Killing the tween ends the sequence at its next frame.
  Sequence Run(const Clock& clock);

  Event<float> OnUpdate;
  // Raised once, when the end is reached.
  Event<> OnComplete;

 private:
  void MoveTo(float elapsedSeconds);

  float _from;
  float _to;
  float _duration;
  Ease _ease;
  float _delay = 0.0f;
  float _elapsed = 0.0f;
  bool _complete = false;
  bool _killed = false;
};

}  // namespace engine
