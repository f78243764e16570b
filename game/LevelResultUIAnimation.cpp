/*
 * Pops one image by computing its scale each frame from the time since startTime, which is the
 * only progress it stores. Init hides the image and sets startTime to infinity, which holds the
 * scale at baseScale. BeginAnimation shows the image and stamps the current time, and calling it
 * again restarts the pop.
 */
#include "game/LevelResultUIAnimation.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIImage.h"

namespace Game {

void LevelResultUIAnimation::BindFields(engine::FieldReader& fields) {
  fields.Ref("levelCompleteImg", levelCompleteImg);
  fields.Field("baseScale", baseScale);
  fields.Field("targetScale", targetScale);
  fields.Field("scaleInEdgeIn", scaleInEdgeIn);
  fields.Field("scaleInEdgeOut", scaleInEdgeOut);
  fields.Field("scaleOutEdgeIn", scaleOutEdgeIn);
  fields.Field("scaleOutEdgeOut", scaleOutEdgeOut);
  if (!levelCompleteImg) fields.Fail("levelCompleteImg", "the result picture is required");
  // ScaleAt divides by both differences, so equal edges would divide by zero. The negated
  // comparison also catches NaN.
  if (!(scaleInEdgeOut > scaleInEdgeIn) || !(scaleOutEdgeOut > scaleOutEdgeIn)) {
    fields.Fail("scaleInEdgeOut", "each edge of the pop must end after it starts");
  }
}

void LevelResultUIAnimation::Init() {
  levelCompleteImg->SetEnabled(false);
  startTime = std::numeric_limits<float>::infinity();
}

void LevelResultUIAnimation::BeginAnimation() {
  levelCompleteImg->SetEnabled(true);
  startTime = GetRuntime().Time.Time();
}

bool LevelResultUIAnimation::IsPlayingAnim() const { return GetRuntime().Time.Time() - startTime > 0.0f; }

float LevelResultUIAnimation::ScaleAt(float t) const {
  // A trapezoid: up between the in-edges, down between the out-edges. Before the start t is −∞,
  // which clamps to the rest scale.
  const float rise = (std::clamp(t, scaleInEdgeIn, scaleInEdgeOut) - scaleInEdgeIn) / (scaleInEdgeOut - scaleInEdgeIn);
  const float fall =
      (std::clamp(t, scaleOutEdgeIn, scaleOutEdgeOut) - scaleOutEdgeIn) / (scaleOutEdgeOut - scaleOutEdgeIn);
  // Multiplying lets the fall pull down whatever the rise has reached, even if the two windows
  // overlap. With the default fields, t = 0.1 gives rise 0.5, fall 0, eased 0.75 and scale 1.75; t
  // = 0.4 gives rise 1, fall 0.5 and again 1.75.
  const float x = std::clamp(rise * (1.0f - fall), 0.0f, 1.0f);
  const float eased = x * (2.0f - x);  // ease-out quadratic
  return baseScale + (targetScale - baseScale) * std::clamp(eased, 0.0f, 1.0f);
}

void LevelResultUIAnimation::Update() {
  // Written every frame, even at rest, so a scale set elsewhere on this transform is overwritten.
  const float s = ScaleAt(GetRuntime().Time.Time() - startTime);
  levelCompleteImg->GetTransform().SetLocalScale({s, s, 1.0f});
}

}  // namespace Game
