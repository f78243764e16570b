#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>

#include "engine/core/AnimationCurve.h"
#include "engine/scene/Component.h"
#include "foundation/Timer.h"

namespace engine {
class WorldTextLabel;
}

namespace ViderezeVaziziziv {

// The "$120" that floats up in the world where money was earned. It fades over
// _fadeAnimationDuration and drifts from _moveFromPosition to _moveToPosition (offsets from where
// it started) over _moveAnimationDuration, facing the main camera; the end of the fade ends the
// bubble and deactivates its object. A new StartAnimation restarts it.
//
// Self-contained: it advances its timers in its own fixed-step callback (an inactive bubble gets
// none). The text label is an observer, normally a child set by the template.
class IncomeBubbleTooltip : public engine::Component {
 public:
  // Activates the object.
  void Initialize();
  // Starts the bubble at `position` with "$" and the amount in plain digits (no unit letter).
  void StartAnimation(std::int32_t priceValue, const glm::vec3& position);

  bool IsAnimating() const { return _fadeAnimationTimer != nullptr; }
  engine::WorldTextLabel* TextLabel() const { return _textMeshPro; }

  void FixedUpdate() override;
  // Template fields: _textMeshPro (ref to a WorldTextLabel), _fadeAnimationCurve,
  // _fadeAnimationDuration (> 0), _moveAnimationCurve, _moveAnimationDuration (> 0),
  // _moveFromPosition, _moveToPosition.
  void BindFields(engine::FieldReader& fields) override;

 private:
  void StopTimers();
  void Place(float rate);
  void FaceCamera();

  engine::WorldTextLabel* _textMeshPro = nullptr;
  engine::AnimationCurve _fadeAnimationCurve;
  float _fadeAnimationDuration = 1.0f;
  engine::AnimationCurve _moveAnimationCurve;
  float _moveAnimationDuration = 1.0f;
  glm::vec3 _moveFromPosition{0.0f};
  glm::vec3 _moveToPosition{0.0f};
  std::unique_ptr<Utilities::Timer> _fadeAnimationTimer;
  std::unique_ptr<Utilities::Timer> _moveAnimationTimer;
  glm::vec3 _initialWorldPosition{0.0f};
  // Set by the fade timer's completion and acted on once its step has returned: a timer cannot
  // be destroyed from inside its own event.
  bool _fadeEnded = false;
};

}  // namespace ViderezeVaziziziv
