/*
 * Turns game-side calls into changes on a Bullet body that exists only between waking and
 * destruction. Settings are stored first and passed on through the physics world once there is a
 * body. Instant pushes change the body's velocity on the spot, while continuous ones add up in
 * pending totals until the next step. A non-null body is taken to imply a non-null world, which is
 * why several methods test one and use the other.
 */
#include "engine/physics3d/Rigidbody.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/physics3d/BulletMath.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Physics3DWorld.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"

namespace engine {

using bullet::ToBt;
using bullet::ToGlm;

namespace {
// Below this a body's mass would make its inverse overflow the solver.
constexpr float kMinMass = 1e-7f;

// The inverse inertia in world space applied to `v`: R * diag(invI) * R^T * v.
btVector3 InverseInertiaWorld(const btRigidBody& body, const btVector3& v) {
  // The basis is a pure rotation, so its transpose is its inverse: `v` goes into the body's frame,
  // is scaled there per axis, and comes back.
  const btMatrix3x3& r = body.getWorldTransform().getBasis();
  return r * (body.getInvInertiaDiagLocal() * (r.transpose() * v));
}
btVector3 InertiaWorld(const btRigidBody& body, const btVector3& v) {
  const btMatrix3x3& r = body.getWorldTransform().getBasis();
  return r * (body.getLocalInertia() * (r.transpose() * v));
}
}  // namespace

// Defined here, where the Bullet types are complete, because the header only forward-declares what
// the unique_ptr members own.
Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
  // A body that woke always gets OnDestroy first; this covers one destroyed some other way.
  if (_world) _world->RemoveBody(*this);
}

void Rigidbody::Awake() {
  Physics3DWorld::Of(GetScene()).AddBody(*this);
}

void Rigidbody::OnActiveAndEnabledMayHaveChanged() {
  // Cleared even before there is a world, so the first look cannot rely on a stale answer.
  _activityKnown = false;
  if (_world) _world->_partsMayHaveChanged = true;
}

void Rigidbody::OnDestroy() {
  if (_world) _world->RemoveBody(*this);
}

void Rigidbody::BindFields(FieldReader& fields) {
  fields.Field("_mass", _mass);
  fields.Field("_drag", _drag);
  fields.Field("_angularDrag", _angularDrag);
  fields.Field("_useGravity", _useGravity);
  fields.Field("_isKinematic", _isKinematic);
  // Loaded values bypass the setters, so they get the same limits here: a mass of 0 becomes 1e-7.
  _mass = std::max(_mass, kMinMass);
  _drag = std::max(_drag, 0.0f);
  _angularDrag = std::max(_angularDrag, 0.0f);
}

void Rigidbody::SetMass(float mass) {
  _mass = std::max(mass, kMinMass);
  if (_body) _world->ApplyMass(*this);
}

void Rigidbody::SetDrag(float drag) {
  _drag = std::max(drag, 0.0f);
}
void Rigidbody::SetAngularDrag(float drag) {
  _angularDrag = std::max(drag, 0.0f);
}

void Rigidbody::SetUseGravity(bool useGravity) {
  _useGravity = useGravity;
  if (_body) _world->ApplyGravity(*this);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (_isKinematic == kinematic) return;
  _isKinematic = kinematic;
  if (!_body) return;
  // Bullet keeps kinematic and dynamic bodies in different broadphase groups: re-enter.
  const bool was = _inWorld;
  // `was` is read before leaving, so a body that was out of the world gets its new mass but is not
  // entered.
  if (was) _world->LeaveWorld(*this);
  _world->ApplyMass(*this);
  if (was) _world->EnterWorld(*this);
}

glm::vec3 Rigidbody::Position() const {
  // A transform moved since the last step does not show here until the world has synced it.
  if (_body) return ToGlm(_body->getWorldTransform().getOrigin());
  return GetTransform().Position();
}

glm::quat Rigidbody::Rotation() const {
  if (_body) return ToGlm(_body->getWorldTransform().getRotation());
  return GetTransform().Rotation();
}

glm::vec3 Rigidbody::Velocity() const {
  return _body ? ToGlm(_body->getLinearVelocity()) : glm::vec3(0.0f);
}

void Rigidbody::SetVelocity(const glm::vec3& velocity) {
  if (!_body || _isKinematic) return;
  _body->setLinearVelocity(ToBt(velocity));
  // Bullet does not integrate a sleeping body, so the new velocity would otherwise have no effect.
  _body->activate(true);
}

glm::vec3 Rigidbody::AngularVelocity() const {
  return _body ? ToGlm(_body->getAngularVelocity()) : glm::vec3(0.0f);
}

void Rigidbody::SetAngularVelocity(const glm::vec3& radiansPerSecond) {
  if (!_body || _isKinematic) return;
  _body->setAngularVelocity(ToBt(radiansPerSecond));
  _body->activate(true);
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  // Asks for the current activity rather than `_inWorld`, which changes only at a step.
  if (!_body || _isKinematic || !IsActiveAndEnabled()) return;
  switch (mode) {
    case ForceMode::Force:
      _pendingForce += force;
      break;
    case ForceMode::Acceleration:
      // Multiplied by mass because the step divides by it again. With mass 2, an input of 10 is
      // stored as 20 here, while as an Impulse it adds 5 m/s at once.
      _pendingForce += force * _mass;
      break;
    case ForceMode::Impulse:
      _body->setLinearVelocity(_body->getLinearVelocity() + ToBt(force / _mass));
      break;
    case ForceMode::VelocityChange:
      _body->setLinearVelocity(_body->getLinearVelocity() + ToBt(force));
      break;
  }
  _body->activate(true);
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  if (!_body || _isKinematic || !IsActiveAndEnabled()) return;
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force:
      _pendingTorque += torque;
      break;
    // Bullet integrates torques through the world inertia; an angular acceleration that ignores
    // the inertia is handed over as the torque that produces it at the current orientation.
    case ForceMode::Acceleration:
      _pendingTorque += ToGlm(InertiaWorld(*_body, t));
      break;
    case ForceMode::Impulse:
      // Unrotated with inertia (1, 2, 4), an impulse of (0, 6, 0) adds 3 rad/s about y.
      _body->setAngularVelocity(_body->getAngularVelocity() + InverseInertiaWorld(*_body, t));
      break;
    case ForceMode::VelocityChange:
      _body->setAngularVelocity(_body->getAngularVelocity() + t);
      break;
  }
  _body->activate(true);
}

void Rigidbody::AddExplosionForce(float explosionForce, const glm::vec3& explosionPosition,
                                  float explosionRadius, float upwardsModifier, ForceMode mode) {
  const glm::vec3 center = Position();
  const float distance = glm::length(center - explosionPosition);
  if (explosionRadius > 0.0f && distance > explosionRadius) return;
  const float falloff = explosionRadius > 0.0f ? 1.0f - distance / explosionRadius : 1.0f;
  // Only the direction uses the lowered point; falloff keeps the true distance. With force 100,
  // radius 10, the explosion at the origin, the body at (4, 0, 0) and a modifier of 3, the falloff
  // is 0.6, the direction (0.8, 0.6, 0) and the push (48, 36, 0).
  const glm::vec3 from = explosionPosition - glm::vec3(0.0f, upwardsModifier, 0.0f);
  const glm::vec3 line = center - from;
  const float length = glm::length(line);
  // A body sitting on the explosion has no direction to be pushed in.
  if (length <= 1e-5f) return;
  AddForce(line / length * (explosionForce * falloff), mode);
}

glm::vec3 Rigidbody::InertiaTensor() const {
  return _body ? ToGlm(_body->getLocalInertia()) : glm::vec3(0.0f);
}

bool Rigidbody::IsSleeping() const {
  // A body that merely wants to deactivate still counts as awake.
  return _body && _body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
  if (_body) _body->activate(true);
}

}  // namespace engine
