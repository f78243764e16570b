#pragma once

#include <memory>

#include "engine/scene/Component.h"
#include "foundation/TargetValueChaser.h"
#include "foundation/Timer.h"

namespace ViderezeVaziziziv {

// Holds a rate up while it is renewed and lets it fall back otherwise: each BeginGain sets the
// target to 1 for `_keepDuration` seconds, after which the target drops to 0; every fixed step
// the rate closes `_chaserDeltaMultiplier` of the gap to its target. Taps less than the keep
// duration apart therefore keep the rate rising towards 1.
//
// A self-contained component: it takes the fixed-step callback itself. The keep timer runs on
// the scene's fixed-step clock and is made when the component wakes.
class GainKeeper : public engine::Component {
 public:
  void BeginGain();
  // Target and rate back to 0 at once.
  void Reset();

  float CurrentRate() const { return _valueChaser.GetCurrentValue(); }
  // _minValue + (_maxValue - _minValue) * the rate clamped to 0..1.
  float CurrentValue() const;
  bool IsGaining() const { return CurrentRate() > 0.5f; }

  void SetChaserDeltaMultiplier(float multiplier) { _chaserDeltaMultiplier = multiplier; }
  void SetKeepDuration(float seconds);

  void Awake() override;
  void FixedUpdate() override;
  // Template fields: _chaserDeltaMultiplier, _keepDuration (> 0), _minValue, _maxValue.
  void BindFields(engine::FieldReader& fields) override;

 private:
  float _chaserDeltaMultiplier = 0.005f;
  float _keepDuration = 0.5f;
  float _minValue = 0.0f;
  float _maxValue = 1.0f;
  Utilities::TargetValueChaserV1 _valueChaser{0.0f, 0.005f, 0.0f};
  std::unique_ptr<Utilities::Timer> _keepTimer;
};

}  // namespace ViderezeVaziziziv
