/*
 * Works out how a canvas maps its units to screen pixels and whether a camera or an overlay draws
 * it. ScaleFactorFor is the base: SizeFor divides the screen by it, and RootSpaceFor pairs that
 * size with the same factor, so the two multiply back to the full screen. Awake registers the
 * canvas with the scene's event system, and the destructor takes it out again.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/PointerEventSystem.h"
#include "engine/ui/UIFieldBinding.h"

namespace engine {

// The pointer is still null if Awake never ran, and then there is nothing to leave.
Canvas::~Canvas() {
  if (_eventSystem) _eventSystem->RemoveCanvas(*this);
}

void Canvas::Awake() {
  _eventSystem = &PointerEventSystem::Of(GetScene());
  _eventSystem->AddCanvas(*this);
}

CanvasRenderMode Canvas::EffectiveRenderMode() const {
  if (_renderMode == CanvasRenderMode::ScreenSpaceCamera && WorldCamera())
    return CanvasRenderMode::ScreenSpaceCamera;
  return CanvasRenderMode::ScreenSpaceOverlay;
}

SceneObject* Canvas::WorldCamera() const {
  // Id 0 stands for no camera, so no lookup is made.
  if (_worldCameraId == 0) return nullptr;
  return GetScene().Find(_worldCameraId);
}

void Canvas::SetWorldCamera(const SceneObject* cameraObject) {
  _worldCameraId = cameraObject ? cameraObject->Id() : 0;
}

float Canvas::ScaleFactorFor(glm::vec2 screenPixels) const {
  // The negated comparisons also catch NaN, which a plain <= 0 test would let through.
  if (!(screenPixels.x > 0.0f) || !(screenPixels.y > 0.0f)) return 1.0f;
  if (_scaleMode == CanvasScaleMode::ConstantPixelSize) return _scaleFactor > 0.0f ? _scaleFactor : 1.0f;
  if (!(_referenceResolution.x > 0.0f) || !(_referenceResolution.y > 0.0f)) return 1.0f;
  // Blending the two fits on a log scale treats a screen twice as wide and one half as wide alike;
  // a linear blend would favour the larger of the two.
  const float match = std::clamp(_matchWidthOrHeight, 0.0f, 1.0f);
  // With a 1080x1920 reference, a 2160x960 screen gives logs of 1 and -1; match 0.5 lands on 0, so
  // the factor is 1.
  const float logWidth = std::log2(screenPixels.x / _referenceResolution.x);
  const float logHeight = std::log2(screenPixels.y / _referenceResolution.y);
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

glm::vec2 Canvas::SizeFor(glm::vec2 screenPixels) const {
  return glm::max(screenPixels, glm::vec2(0.0f)) / ScaleFactorFor(screenPixels);
}

LayoutSpace Canvas::RootSpaceFor(glm::vec2 screenPixels) const {
  const float scale = ScaleFactorFor(screenPixels);
  return LayoutSpace{ScreenRect{glm::vec2(0.0f), SizeFor(screenPixels)},
                     UIAffine{glm::vec2(0.0f), glm::vec2(scale)}};
}

glm::vec2 Canvas::ScreenSize() const {
  const Input& input = GetRuntime().Input;
  return glm::vec2(static_cast<float>(input.ScreenWidth()), static_cast<float>(input.ScreenHeight()));
}

void Canvas::BindFields(FieldReader& fields) {
  ui_fields::BindEnabled(fields, *this);
  ui_fields::BindEnum(fields, "_renderMode", _renderMode, 2);
  SceneObject* camera = nullptr;
  fields.Ref("_worldCamera", camera);
  // When no object comes back, a camera set earlier stays; passing null on to SetWorldCamera would
  // clear it.
  if (camera) SetWorldCamera(camera);
  ui_fields::BindFinite(fields, "_planeDistance", _planeDistance);
  fields.Field("_sortingOrder", _sortingOrder);
  ui_fields::BindEnum(fields, "_uiScaleMode", _scaleMode, 2);
  ui_fields::BindPositive(fields, "_scaleFactor", _scaleFactor);
  fields.Field("_referenceResolution", _referenceResolution);
  // This tests the member's current value, bound or default. The setter makes no such check, so
  // ScaleFactorFor keeps its own fallback.
  if (!(_referenceResolution.x > 0.0f) || !(_referenceResolution.y > 0.0f)) {
    fields.Fail("_referenceResolution", "both sides must be greater than 0");
  }
  fields.Field("_matchWidthOrHeight", _matchWidthOrHeight);
  if (!(_matchWidthOrHeight >= 0.0f && _matchWidthOrHeight <= 1.0f)) {
    fields.Fail("_matchWidthOrHeight", "expected a number in 0..1");
  }
}

}  // namespace engine
