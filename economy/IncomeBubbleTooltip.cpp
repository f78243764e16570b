/*
 * Plays a floating money label driven by two timers that start together. StartAnimation builds the
 * timers and their handlers, and FixedUpdate then advances them, one feeding the label's alpha and
 * the other its position, before turning the label to the camera. The fade alone decides when the
 * bubble ends, so a longer move is cut short and a shorter one leaves the label where it stopped
 * while it fades out.
 */
#include "economy/IncomeBubbleTooltip.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/core/Clock.h"
#include "engine/render/Camera.h"
#include "engine/render/WorldTextLabel.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"

namespace ViderezeVaziziziv {

void IncomeBubbleTooltip::Initialize() { Object().SetActive(true); }

// Dropping the fade timer is what makes IsAnimating false. The flag is cleared with it so that an
// earlier run's ending cannot stop the next one.
void IncomeBubbleTooltip::StopTimers() {
  _fadeAnimationTimer.reset();
  _moveAnimationTimer.reset();
  _fadeEnded = false;
}

void IncomeBubbleTooltip::StartAnimation(std::int32_t priceValue, const glm::vec3& position) {
  StopTimers();
  const engine::Clock& clock = GetRuntime().Time;
  _fadeAnimationTimer = std::make_unique<Utilities::Timer>(clock, _fadeAnimationDuration);
  _moveAnimationTimer = std::make_unique<Utilities::Timer>(clock, _moveAnimationDuration);
  // The timers are owned here and die before this component, so the handlers' `this` is safe.
  auto fade = [this](float rate) {
    if (_textMeshPro) _textMeshPro->SetAlpha(_fadeAnimationCurve.Evaluate(rate));
  };
  // Applying rate 0 on start keeps a reused label from showing the alpha its last run ended with.
  _fadeAnimationTimer->OnStarted.Add([fade] { fade(0.0f); });
  _fadeAnimationTimer->OnUpdate.Add(fade);
  _fadeAnimationTimer->OnCompleted.Add([this] { _fadeEnded = true; });
  _moveAnimationTimer->OnStarted.Add([this] { Place(0.0f); });
  _moveAnimationTimer->OnUpdate.Add([this](float rate) { Place(rate); });

  Object().SetActive(true);
  GetTransform().SetPosition(position);
  // Must be set before the move timer starts, because the started handler calls Place, which adds
  // this position to the offset.
  _initialWorldPosition = position;
  if (_textMeshPro) _textMeshPro->SetText("$" + std::to_string(priceValue));
  _fadeAnimationTimer->Start();
  _moveAnimationTimer->Start();
}

void IncomeBubbleTooltip::FixedUpdate() {
  if (_fadeAnimationTimer) {
    _fadeAnimationTimer->ManualFixedUpdate();
    // Leaving here skips the move and the camera turn for a bubble that has just been hidden.
    if (_fadeEnded) {
      StopTimers();
      Object().SetActive(false);
      return;
    }
  }
  if (_moveAnimationTimer) _moveAnimationTimer->ManualFixedUpdate();
  FaceCamera();
}

void IncomeBubbleTooltip::Place(float rate) {
  // The clamp keeps a curve that overshoots from carrying the label past either end. With offsets
  // from (0, 0, 0) to (0, 2, 0), a curve value of 0.25 and a start at (1, 0, 3), the label sits at
  // (1, 0.5, 3).
  const float c = std::clamp(_moveAnimationCurve.Evaluate(rate), 0.0f, 1.0f);
  GetTransform().SetPosition(_moveFromPosition + (_moveToPosition - _moveFromPosition) * c + _initialWorldPosition);
}

void IncomeBubbleTooltip::FaceCamera() {
  const engine::Camera* camera = engine::Camera::Main(GetScene());
  if (!camera) return;
  engine::Transform& t = GetTransform();
  // A world label reads from behind its forward axis (its +X is the reader's right), so facing
  // the camera means pointing forward away from it.
  const glm::vec3 fromCamera = t.Position() - camera->GetTransform().Position();
  const float length = glm::length(fromCamera);
  // Standing on the camera there is no direction to face; keep the last turn.
  if (length <= 1e-6f) return;
  const glm::vec3 forward = fromCamera / length;
  // Looking almost straight up or down, within about 2.6 degrees, the Y axis is nearly parallel to
  // forward and cannot define a turn, so Z serves as up.
  const glm::vec3 up = std::abs(forward.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  t.SetRotation(glm::quatLookAtLH(forward, up));
}

void IncomeBubbleTooltip::BindFields(engine::FieldReader& fields) {
  fields.Ref("_textMeshPro", _textMeshPro);
  fields.Field("_fadeAnimationCurve", _fadeAnimationCurve);
  fields.Field("_fadeAnimationDuration", _fadeAnimationDuration);
  fields.Field("_moveAnimationCurve", _moveAnimationCurve);
  fields.Field("_moveAnimationDuration", _moveAnimationDuration);
  fields.Field("_moveFromPosition", _moveFromPosition);
  fields.Field("_moveToPosition", _moveToPosition);
  // Written as a negated comparison so that NaN is refused along with zero and negative durations.
  if (!(_fadeAnimationDuration > 0.0f)) fields.Fail("_fadeAnimationDuration", "must be greater than 0");
  if (!(_moveAnimationDuration > 0.0f)) fields.Fail("_moveAnimationDuration", "must be greater than 0");
}

}  // namespace ViderezeVaziziziv
