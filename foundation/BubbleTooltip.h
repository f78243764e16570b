#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <string>

#include "engine/core/AnimationCurve.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "foundation/Timer.h"

namespace engine {
class WorldTextLabel;
}

namespace Utilities {

// A text pop-up (a score bubble, a level-up note) shown at a point or over a moving target. Its
// opacity follows the fade curve and its drift the move curve, each over normalised time on a
// fixed-step Timer; it turns toward the main camera at each placement and hides itself when the
// fade ends.
//
// It takes the fixed-step callback itself to advance its timers: a self-contained piece, pooled by
// the dozen, that no owner steps. Hidden (inactive) it gets no steps. The timers are made at the
// first start and run only while it animates; a start while animating stops them and begins again.
//
// The text label (_textMeshPro) is an observer, normally a child of the pop-up set by the
// template. A followed target is an observer too; a target destroyed while followed is dropped at
// the next placement, and the pop-up drifts on from the last point it followed.
class BubbleTooltip : public engine::Component {
 public:
  // Hides the pop-up. Pool owners call it for every new clone.
  void Initialize();
  // Starts the pop-up at `position` (world, or its parent's space when not world space).
  void StartAnimation(const std::string& str, const glm::vec3& position);
  // Starts a pop-up that follows `targetTransform`, pulled toward the main camera by
  // `offsetToCameraRate` (0..1) of the distance.
  void StartAnimation(const std::string& str, engine::Transform& targetTransform, float offsetToCameraRate);
  // Extra world offset of a following pop-up (the mine's origin shift); no effect otherwise.
  void SetOffsetPosition(const glm::vec3& offset) { _offsetPosition = offset; }

  bool IsAnimating() const { return _isAnimating; }
  engine::WorldTextLabel* TextLabel() const { return _textMeshPro; }

  // Template fields: "_textMeshPro" (ref to a WorldTextLabel), "_isWorldSpace",
  // "_useLookAtCamera", "_fadeAnimationCurve", "_fadeAnimationDuration", "_moveAnimationCurve",
  // "_moveAnimationDuration", "_moveFromPosition", "_moveToPosition". Curves are arrays of keys.
  void BindFields(engine::FieldReader& fields) override;
  void FixedUpdate() override;

  // For code that builds a pop-up without a template (and for tests).
  void SetTextLabel(engine::WorldTextLabel* label) { _textMeshPro = label; }
  void SetWorldSpace(bool isWorldSpace) { _isWorldSpace = isWorldSpace; }
  void SetUseLookAtCamera(bool use) { _useLookAtCamera = use; }
  void SetFadeAnimation(engine::AnimationCurve curve, float duration);
  void SetMoveAnimation(engine::AnimationCurve curve, float duration, const glm::vec3& from,
                        const glm::vec3& to);

 private:
  // Stops running timers, then starts them afresh with the current durations (their start actions
  // run at once). A pop-up starts every time its digger scores: the timers and their handlers are
  // made once, at the first start.
  void RestartTimers();
  void StopTimers();
  void SetOpacity(float rate);
  void Place(float rate);
  engine::Transform* LiveTarget();

  engine::WorldTextLabel* _textMeshPro = nullptr;
  bool _isWorldSpace = true;
  bool _useLookAtCamera = true;
  engine::AnimationCurve _fadeAnimationCurve;
  float _fadeAnimationDuration = 1.0f;
  engine::AnimationCurve _moveAnimationCurve;
  float _moveAnimationDuration = 1.0f;
  glm::vec3 _moveFromPosition{0.0f};
  glm::vec3 _moveToPosition{0.0f};
  std::unique_ptr<Timer> _fadeAnimationTimer;
  std::unique_ptr<Timer> _moveAnimationTimer;
  bool _isAnimating = false;
  glm::vec3 _initialWorldPosition{0.0f};
  glm::vec3 _initialLocalPosition{0.0f};
  engine::Transform* _targetTransform = nullptr;
  // The target's id, to tell whether the observed transform still lives.
  engine::ObjectId _targetId = 0;
  // Started on a target (whether or not it still lives): placement is in world space then.
  bool _following = false;
  glm::vec3 _lastDrift{0.0f};
  float _offsetToCameraRate = 0.0f;
  glm::vec3 _offsetPosition{0.0f};
  // Set by the fade timer's completion, acted on once its step has returned: the timer cannot be
  // destroyed from inside its own event.
  bool _fadeEnded = false;
};

}  // namespace Utilities
