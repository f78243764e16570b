/*
 * Turns repeated BeginGain calls into a smoothly rising and falling rate. A call aims the chaser
 * at 1 and starts the keep timer, whose completion aims it back at 0; FixedUpdate moves both
 * along, and CurrentValue maps the rate onto the configured range.
 */
#include "economy/GainKeeper.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"

namespace ViderezeVaziziziv {

void GainKeeper::Awake() {
  _valueChaser.Sync(0.0f);
  _keepTimer = std::make_unique<Utilities::Timer>(GetRuntime().Time, _keepDuration);
  // The timer is owned here and dies before this component, so `this` is safe in the handler.
  _keepTimer->OnCompleted.Add([this] { _valueChaser.SetTargetValue(0.0f); });
}

void GainKeeper::FixedUpdate() {
  _valueChaser.SetDeltaMultiplier(_chaserDeltaMultiplier);
  // The chaser moves before the timer, so a target dropped by the timer's completion first shows
  // in the next step.
  _valueChaser.Update();
  if (_keepTimer) _keepTimer->ManualFixedUpdate();
}

void GainKeeper::BeginGain() {
  _valueChaser.SetTargetValue(1.0f);
  if (_keepTimer) _keepTimer->Start();
}

void GainKeeper::Reset() { _valueChaser.Sync(0.0f); }

float GainKeeper::CurrentValue() const {
  // With a range of 1 to 3, a rate of 0.5 gives 2.
  return _minValue + (_maxValue - _minValue) * std::clamp(CurrentRate(), 0.0f, 1.0f);
}

void GainKeeper::SetKeepDuration(float seconds) {
  _keepDuration = seconds;
  if (_keepTimer) _keepTimer->SetDuration(seconds);
}

void GainKeeper::BindFields(engine::FieldReader& fields) {
  fields.Field("_chaserDeltaMultiplier", _chaserDeltaMultiplier);
  fields.Field("_keepDuration", _keepDuration);
  fields.Field("_minValue", _minValue);
  fields.Field("_maxValue", _maxValue);
  // The timer divides by its duration.
  if (!(_keepDuration > 0.0f)) fields.Fail("_keepDuration", "must be greater than 0");
}

}  // namespace ViderezeVaziziziv
