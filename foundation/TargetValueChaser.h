#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace Utilities {

// Follows a target exponentially: every Update closes the fraction deltaMultiplier of the remaining
// gap, per component. 0.5 halves the gap on each call, 1 jumps to the target; a multiplier in 0..1
// never overshoots. Time-step independence is the caller's business: the owner calls Update once
// per frame or per fixed step and tunes the multiplier for that rate.
template <class T>
class TargetValueChaserBase {
 public:
  TargetValueChaserBase(T targetValue, float deltaMultiplier, T initialValue)
      : _targetValue(targetValue), _currentValue(initialValue), _deltaMultiplier(deltaMultiplier) {}
  virtual ~TargetValueChaserBase() = default;

  T GetTargetValue() const { return _targetValue; }
  T GetCurrentValue() const { return _currentValue; }
  float GetDeltaMultiplier() const { return _deltaMultiplier; }

  // Jumps to value without smoothing.
  void Sync(T value) {
    _targetValue = value;
    _currentValue = value;
  }
  void SetTargetValue(T value) { _targetValue = value; }
  void SetCurrentValue(T value) { _currentValue = value; }
  void SetDeltaMultiplier(float deltaMultiplier) { _deltaMultiplier = deltaMultiplier; }

  // One smoothing step.
  virtual void Update() = 0;

 protected:
  // The step every value type shares; glm's operators work per component.
  void CloseGap() { _currentValue = _currentValue + (_targetValue - _currentValue) * _deltaMultiplier; }

 private:
  T _targetValue;
  T _currentValue;
  float _deltaMultiplier;
};

extern template class TargetValueChaserBase<float>;
extern template class TargetValueChaserBase<glm::vec2>;
extern template class TargetValueChaserBase<glm::vec3>;

class TargetValueChaserV1 final : public TargetValueChaserBase<float> {
 public:
  using TargetValueChaserBase<float>::TargetValueChaserBase;
  void Update() override;
};

class TargetValueChaserV2 final : public TargetValueChaserBase<glm::vec2> {
 public:
  using TargetValueChaserBase<glm::vec2>::TargetValueChaserBase;
  void Update() override;
};

class TargetValueChaserV3 final : public TargetValueChaserBase<glm::vec3> {
 public:
  using TargetValueChaserBase<glm::vec3>::TargetValueChaserBase;
  void Update() override;
};

}  // namespace Utilities
