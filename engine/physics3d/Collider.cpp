#include "engine/physics3d/Collider.h"

#include <btBulletDynamicsCommon.h>

#include "engine/physics3d/Physics3DWorld.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"

namespace engine {

Collider::Collider() = default;

Collider::~Collider() {
  // A collider that woke always gets OnDestroy first; this covers one destroyed some other way.
  if (_world) _world->RemoveCollider(*this);
}

void Collider::Awake() {
  Physics3DWorld::Of(GetScene()).AddCollider(*this);
}

void Collider::OnActiveAndEnabledMayHaveChanged() {
  _activityKnown = false;
  if (_world) _world->_partsMayHaveChanged = true;
}

void Collider::OnDestroy() {
  if (_world) _world->RemoveCollider(*this);
}

bool Collider::IsSimulated() const {
  // A solid part of a body is simulated with its body; the others have a Bullet object of their own.
  if (_object) return _inWorld;
  return _attached && _body && _body->IsSimulated();
}

void Collider::SetIsTrigger(bool trigger) {
  if (_isTrigger == trigger) return;
  _isTrigger = trigger;
  ShapeChanged();
}

void Collider::SetCenter(const glm::vec3& center) {
  _center = center;
  ShapeChanged();
}

void Collider::ShapeChanged() {
  if (_world) _world->Reattach(*this);
}

void Collider::BindColliderFields(FieldReader& fields) {
  fields.Field("_isTrigger", _isTrigger);
  fields.Field("_center", _center);
}

}  // namespace engine
