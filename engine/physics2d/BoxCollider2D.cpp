/*
 * Turns size and offset into a Box2D polygon in the host body's frame; a changed size reaches a
 * live fixture through ShapeChanged, which makes the world call BuildShape again.
 */
#include "engine/physics2d/BoxCollider2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/physics2d/Affine2D.h"
#include "engine/scene/FieldReader.h"

namespace engine {

void BoxCollider2D::SetSize(glm::vec2 size) {
  if (size == _size) return;
  _size = size;
  ShapeChanged();
}

void BoxCollider2D::BindFields(FieldReader& fields) {
  BindColliderFields(fields);
  fields.Field("_size", _size);
}

void BoxCollider2D::BuildShape(const Affine2D& toBody, b2PolygonShape& shape) const {
  const glm::vec2 center = toBody.Apply(_offset);
  // Mapped as vectors, the half extents carry scale in their length and rotation in their
  // direction: size (2, 1) scaled by 3 gives hx 3, hy 1.5.
  const glm::vec2 axisX = toBody.ApplyLinear({_size.x * 0.5f, 0.0f});
  const glm::vec2 axisY = toBody.ApplyLinear({0.0f, _size.y * 0.5f});
  // Box2D needs some area; a degenerate box becomes a sliver of the minimum size.
  constexpr float minHalf = 0.5f * b2_linearSlop;
  const float hx = std::max(std::sqrt(axisX.x * axisX.x + axisX.y * axisX.y), minHalf);
  const float hy = std::max(std::sqrt(axisY.x * axisY.x + axisY.y * axisY.y), minHalf);
  const float angle = (axisX.x == 0.0f && axisX.y == 0.0f) ? 0.0f : std::atan2(axisX.y, axisX.x);
  shape.SetAsBox(hx, hy, {center.x, center.y}, angle);
}

}  // namespace engine
