#include "foundation/BubbleTooltip.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Clock.h"
#include "engine/render/Camera.h"
#include "engine/render/WorldTextLabel.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"

namespace Utilities {

void BubbleTooltip::Initialize() {
  Object().SetActive(false);
}

// The curve is read at each timer update, so a change to it shows while the pop-up runs; the
// duration is taken only when a start makes the timer.
void BubbleTooltip::SetFadeAnimation(engine::AnimationCurve curve, float duration) {
  _fadeAnimationCurve = std::move(curve);
  _fadeAnimationDuration = duration;
}

void BubbleTooltip::SetMoveAnimation(engine::AnimationCurve curve, float duration, const glm::vec3& from,
                                     const glm::vec3& to) {
  _moveAnimationCurve = std::move(curve);
  _moveAnimationDuration = duration;
  _moveFromPosition = from;
  _moveToPosition = to;
}

void BubbleTooltip::StopTimers() {
  if (_fadeAnimationTimer) _fadeAnimationTimer->Stop();
  if (_moveAnimationTimer) _moveAnimationTimer->Stop();
  _isAnimating = false;
  _fadeEnded = false;
}

void BubbleTooltip::RestartTimers() {
  StopTimers();
  if (!_fadeAnimationTimer) {
    const engine::Clock& clock = GetRuntime().Time;
    _fadeAnimationTimer = std::make_unique<Timer>(clock, _fadeAnimationDuration);
    _moveAnimationTimer = std::make_unique<Timer>(clock, _moveAnimationDuration);
    // The timers are owned here and die before this component, so the handlers' `this` is safe.
    // Their progress is taken in FixedUpdate, which steps them.
    _fadeAnimationTimer->OnStarted.Add([this] { SetOpacity(0.0f); });
    _fadeAnimationTimer->OnCompleted.Add([this] { _fadeEnded = true; });
    _moveAnimationTimer->OnStarted.Add([this] { Place(0.0f); });
  }
  _fadeAnimationTimer->SetDuration(_fadeAnimationDuration);
  _moveAnimationTimer->SetDuration(_moveAnimationDuration);
  _isAnimating = true;
  _fadeAnimationTimer->Start();
  _moveAnimationTimer->Start();
}

void BubbleTooltip::StartAnimation(const std::string& str, const glm::vec3& position) {
  // Starting the timers runs Place(0) on the previous run's anchor and target, so the new position
  // must be set after this call.
  RestartTimers();
  Object().SetActive(true);
  engine::Transform& t = GetTransform();
  if (_isWorldSpace) {
    t.SetPosition(position);
  } else {
    t.SetLocalPosition(position);
  }
  if (_textMeshPro) _textMeshPro->SetText(str);
  _initialWorldPosition = position;
  _initialLocalPosition = t.LocalPosition();
  // A reused pop-up may have followed a target last time; dropping it makes Place use the anchors
  // stored above.
  _targetTransform = nullptr;
  _targetId = 0;
  _following = false;
  _offsetPosition = glm::vec3(0.0f);
}

void BubbleTooltip::StartAnimation(const std::string& str, engine::Transform& targetTransform,
                                   float offsetToCameraRate) {
  RestartTimers();
  Object().SetActive(true);
  const glm::vec3 targetPosition = targetTransform.Position();
  GetTransform().SetPosition(targetPosition);
  _initialWorldPosition = targetPosition;
  if (_textMeshPro) _textMeshPro->SetText(str);
  _targetTransform = &targetTransform;
  _targetId = targetTransform.Object().Id();
  _following = true;
  _offsetToCameraRate = offsetToCameraRate;
  // Each start clears the offset, so SetOffsetPosition takes effect only when called after
  // StartAnimation.
  _offsetPosition = glm::vec3(0.0f);
}

void BubbleTooltip::FixedUpdate() {
  if (!_isAnimating) return;
  _fadeAnimationTimer->ManualFixedUpdateWith([this](float rate) { SetOpacity(rate); });
  if (_fadeEnded) {
    // The end of the fade ends the drift too, in the same step.
    StopTimers();
    Object().SetActive(false);
    return;
  }
  _moveAnimationTimer->ManualFixedUpdateWith([this](float rate) { Place(rate); });
}

void BubbleTooltip::SetOpacity(float rate) {
  if (_textMeshPro) _textMeshPro->SetAlpha(_fadeAnimationCurve.Evaluate(rate));
}

engine::Transform* BubbleTooltip::LiveTarget() {
  // The lookup goes by id because the pointer itself must not be followed once its object is gone.
  if (_targetTransform && !GetScene().Find(_targetId)) {
    // Carry on drifting from where the target was last followed, rather than jump back to where
    // it stood when the pop-up started.
    _targetTransform = nullptr;
    _targetId = 0;
    // Taking off the last drift leaves the anchor, with any camera pull and offset still in it. A
    // pop-up at height 6 with a drift of 1 gets anchor 5, so a next drift of 1.2 places it at 6.2.
    _initialWorldPosition = GetTransform().Position() - _lastDrift;
  }
  return _targetTransform;
}

void BubbleTooltip::Place(float rate) {
  const float c = std::clamp(_moveAnimationCurve.Evaluate(rate), 0.0f, 1.0f);
  const glm::vec3 drift = _moveFromPosition + (_moveToPosition - _moveFromPosition) * c;
  engine::Transform& t = GetTransform();
  engine::Transform* target = LiveTarget();
  _lastDrift = drift;
  // Only a pop-up that follows a target or faces the camera asks where the camera is: finding it
  // is a search of the scene's cameras, every step of every pop-up.
  const engine::Camera* camera = target || _useLookAtCamera ? engine::Camera::Main(GetScene()) : nullptr;
  if (target) {
    const glm::vec3 targetPosition = target->Position();
    const glm::vec3 cameraPosition = camera ? camera->GetTransform().Position() : targetPosition;
    const float pull = std::clamp(_offsetToCameraRate, 0.0f, 1.0f);
    t.SetPosition(drift + (targetPosition + (cameraPosition - targetPosition) * pull) + _offsetPosition);
  } else if (_isWorldSpace || _following) {
    t.SetPosition(_initialWorldPosition + drift);
  } else {
    t.SetLocalPosition(_initialLocalPosition + drift);
  }

  if (_useLookAtCamera && camera) {
    const glm::vec3 toCamera = camera->GetTransform().Position() - t.Position();
    const float length = glm::length(toCamera);
    // Standing on the camera there is no direction to face; keep the last turn.
    if (length > 1e-6f) {
      const glm::vec3 forward = toCamera / length;
      // Up is the world's Y unless the camera is straight above or below.
      const glm::vec3 up = std::abs(forward.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
      t.SetRotation(glm::quatLookAtLH(forward, up));
    }
  }
}

void BubbleTooltip::BindFields(engine::FieldReader& fields) {
  fields.Ref("_textMeshPro", _textMeshPro);
  fields.Field("_isWorldSpace", _isWorldSpace);
  fields.Field("_useLookAtCamera", _useLookAtCamera);
  fields.Field("_fadeAnimationCurve", _fadeAnimationCurve);
  fields.Field("_fadeAnimationDuration", _fadeAnimationDuration);
  fields.Field("_moveAnimationCurve", _moveAnimationCurve);
  fields.Field("_moveAnimationDuration", _moveAnimationDuration);
  fields.Field("_moveFromPosition", _moveFromPosition);
  fields.Field("_moveToPosition", _moveToPosition);
}

}  // namespace Utilities
