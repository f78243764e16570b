#include "engine/physics3d/BoxCollider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/physics3d/BulletMath.h"
#include "engine/scene/FieldReader.h"

namespace engine {

BoxCollider::BoxCollider() = default;
BoxCollider::~BoxCollider() = default;

void BoxCollider::SetSize(const glm::vec3& size) {
  _size = size;
  ShapeChanged();
}

void BoxCollider::BindFields(FieldReader& fields) {
  BindColliderFields(fields);
  fields.Field("_size", _size);
}

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(const glm::vec3& scale) const {
  // Bullet needs some volume; a flat box becomes a thin slab. btBoxShape shrinks its margin to fit
  // small boxes, so the half extents given are the box's outer ones.
  constexpr float kMinHalf = 0.0005f;
  const glm::vec3 half = glm::vec3(std::max(std::abs(_size.x * scale.x) * 0.5f, kMinHalf),
                                   std::max(std::abs(_size.y * scale.y) * 0.5f, kMinHalf),
                                   std::max(std::abs(_size.z * scale.z) * 0.5f, kMinHalf));
  return std::make_unique<btBoxShape>(bullet::ToBt(half));
}

}  // namespace engine
