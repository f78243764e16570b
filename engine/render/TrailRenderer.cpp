/*
 * Ages a list of world positions each frame, drops the expired ones and appends the current
 * position once it is far enough from the last. Appending at the back and erasing from the front
 * keeps the list in age order, which the expiry search relies on. Width and colour are computed
 * from a point's age on request, so changing a setting also restyles points already laid down.
 */
#include "engine/render/TrailRenderer.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/core/Clock.h"
#include "engine/render/RenderRegistry.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

float AgeFraction(float age, float time) {
  // A lifetime of zero or less counts as fully aged, which avoids dividing by zero.
  return time > 0.0f ? std::clamp(age / time, 0.0f, 1.0f) : 1.0f;
}

}  // namespace

float TrailRenderer::WidthAt(float age) const {
  const float t = AgeFraction(age, _time);
  return _startWidth + (_endWidth - _startWidth) * t;
}

Color TrailRenderer::ColorAt(float age) const {
  const float t = AgeFraction(age, _time);
  return _startColor + (_endColor - _startColor) * t;
}

void TrailRenderer::Advance(float seconds) {
  seconds = std::max(seconds, 0.0f);
  for (TrailPoint& p : _points) p.Age += seconds;
  // Points are kept oldest first, so the expired ones are a prefix.
  const auto alive =
      std::find_if(_points.begin(), _points.end(), [&](const TrailPoint& p) { return p.Age < _time; });
  // A point whose age equals the lifetime goes too; when none is alive, the whole list is erased.
  _points.erase(_points.begin(), alive);
  if (!_emitting || _time <= 0.0f) return;
  const glm::vec3 here = GetTransform().Position();
  if (_points.empty() || glm::distance(here, _points.back().Position) >= _minVertexDistance) {
    _points.push_back(TrailPoint{here, 0.0f});
  }
}

void TrailRenderer::LateUpdate() {
  Advance(GetRuntime().Time.DeltaTime());
}

void TrailRenderer::OnActiveAndEnabledMayHaveChanged() {
  if (!IsActiveAndEnabled()) Clear();
}

void TrailRenderer::Awake() {
  RenderRegistry::Of(GetScene()).Join(*this);
}

void TrailRenderer::OnDestroy() {
  RenderRegistry::Of(GetScene()).Leave(*this);
}

void TrailRenderer::BindFields(FieldReader& fields) {
  fields.Field("time", _time, 0.0f, 1e6f);
  fields.Field("startWidth", _startWidth, 0.0f, 1e6f);
  fields.Field("endWidth", _endWidth, 0.0f, 1e6f);
  fields.Field("minVertexDistance", _minVertexDistance, 0.0f, 1e6f);
  fields.Field("startColor", _startColor);
  fields.Field("endColor", _endColor);
  fields.Field("emitting", _emitting);
  fields.Field("sortingOrder", _sortingOrder);
}

}  // namespace engine
