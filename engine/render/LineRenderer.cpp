/*
 * Holds a line's points and style, resolves points to world space, and keeps the line in the
 * scene's registry from Awake to OnDestroy.
 */
#include "engine/render/LineRenderer.h"

#include <algorithm>

#include "engine/render/RenderRegistry.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Scene.h"

namespace engine {

void LineRenderer::SetPosition(int index, const glm::vec3& position) {
  // Never grows the line; the number of points changes through SetPositions or the bound field.
  if (index < 0 || index >= PositionCount()) return;
  _positions[static_cast<size_t>(index)] = position;
}

glm::vec3 LineRenderer::WorldPosition(int index) const {
  // Must come before the clamp, whose upper bound would be -1 for an empty line. With three
  // points, index 9 gives point 2.
  if (_positions.empty()) return GetTransform().Position();
  const glm::vec3& p = _positions[static_cast<size_t>(std::clamp(index, 0, PositionCount() - 1))];
  return _useWorldSpace ? p : GetTransform().TransformPoint(p);
}

void LineRenderer::Awake() {
  RenderRegistry::Of(GetScene()).Join(*this);
}

void LineRenderer::OnDestroy() {
  RenderRegistry::Of(GetScene()).Leave(*this);
}

void LineRenderer::BindFields(FieldReader& fields) {
  fields.Field("positions", _positions);
  fields.Field("useWorldSpace", _useWorldSpace);
  fields.Field("startWidth", _startWidth, 0.0f, 1e6f);
  fields.Field("endWidth", _endWidth, 0.0f, 1e6f);
  fields.Field("startColor", _startColor);
  fields.Field("endColor", _endColor);
  fields.Field("sortingOrder", _sortingOrder);
}

}  // namespace engine
