/*
 * Keeps a 2D body's settings in the component and passes them to its Box2D body while there is
 * one. Awake registers with the scene's Physics2DWorld, which makes the body; until then a setter
 * only stores, and velocity and pose are read from stored values and the transform. Angles are
 * degrees on the outside and radians in Box2D. Teleports write the transform first and then the
 * body, and record the pose as synced so that the world does not take it for a move by hand.
 */
#include "engine/physics2d/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/physics2d/Physics2DWorld.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"

namespace engine {

namespace {
// An integer outside 0 to 2 cast to the enum matches no case and gives a dynamic body.
b2BodyType ToB2(RigidbodyType2D type) {
  switch (type) {
    case RigidbodyType2D::Dynamic: return b2_dynamicBody;
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
  }
  return b2_dynamicBody;
}
}  // namespace

Rigidbody2D::~Rigidbody2D() {
  // A body that woke always gets OnDestroy first; this covers one destroyed some other way.
  if (_world) _world->RemoveBody(*this);
}

void Rigidbody2D::Awake() { Physics2DWorld::Of(GetScene()).AddBody(*this); }

void Rigidbody2D::OnDestroy() {
  if (_world) _world->RemoveBody(*this);
}

// Fills the members directly, without the setters, so a body that already exists is told nothing.
void Rigidbody2D::BindFields(FieldReader& fields) {
  fields.Field("_bodyType", _bodyType);
  fields.Field("_mass", _mass);
  fields.Field("_linearDrag", _linearDrag);
  fields.Field("_angularDrag", _angularDrag);
  fields.Field("_gravityScale", _gravityScale);
  fields.Field("_freezeRotation", _freezeRotation);
  fields.Field("_isBullet", _isBullet);
  fields.Field("_collisionDetectionMode", _collisionDetection);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  _bodyType = type;
  if (_body) {
    _body->SetType(ToB2(type));
    // Box2D recomputes the mass from the fixtures when the type changes, so the mass set here has
    // to be applied again afterwards.
    _world->ApplyMass(*this);
  }
}

glm::vec2 Rigidbody2D::Position() const {
  if (_body) return {_body->GetPosition().x, _body->GetPosition().y};
  const glm::vec3 p = GetTransform().Position();
  return {p.x, p.y};
}

float Rigidbody2D::Rotation() const {
  if (_body) return glm::degrees(_body->GetAngle());
  // The angle is where the turned x axis points in the xy plane: a quarter turn about z gives (0,
  // 1, 0), and atan2(1, 0) is 90 degrees. This stays within ±180, while a body's own angle keeps
  // counting past full turns.
  const glm::vec3 x = GetTransform().Rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
  return glm::degrees(std::atan2(x.y, x.x));
}

void Rigidbody2D::SetPosition(glm::vec2 position) {
  Transform& t = GetTransform();
  t.SetPosition({position.x, position.y, t.Position().z});
  if (_body) {
    // Read back rather than taken from the argument, so the synced pose is what the transform
    // really reports, rounding through a parent included.
    const glm::vec3 now = t.Position();
    _body->SetTransform({now.x, now.y}, _body->GetAngle());
    _syncedPosition = {now.x, now.y};
  }
}

void Rigidbody2D::SetRotation(float degrees) {
  Transform& t = GetTransform();
  t.SetRotation(glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f)));
  if (_body) {
    // The angle comes back wrapped: 270 degrees turns the x axis to (0, -1, 0), so body and synced
    // angle get -90.
    const glm::vec3 x = t.Rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
    const float angle = std::atan2(x.y, x.x);
    _body->SetTransform(_body->GetPosition(), angle);
    _syncedAngle = angle;
  }
}

// Only notes the target; a second call before the step replaces the first.
void Rigidbody2D::MovePosition(glm::vec2 position) {
  _hasMoveTarget = true;
  _moveTarget = position;
}

glm::vec2 Rigidbody2D::Velocity() const {
  if (!_body) return _initialVelocity;
  return {_body->GetLinearVelocity().x, _body->GetLinearVelocity().y};
}

void Rigidbody2D::SetVelocity(glm::vec2 velocity) {
  if (_body) {
    _body->SetLinearVelocity({velocity.x, velocity.y});
  } else {
    _initialVelocity = velocity;
  }
}

float Rigidbody2D::AngularVelocity() const {
  return _body ? glm::degrees(_body->GetAngularVelocity()) : _initialAngularVelocity;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  if (_body) {
    _body->SetAngularVelocity(glm::radians(degreesPerSecond));
  } else {
    _initialAngularVelocity = degreesPerSecond;
  }
}

void Rigidbody2D::AddForce(glm::vec2 force, ForceMode2D mode) {
  // Without a body the push is lost, not stored as a velocity would be.
  if (!_body) return;
  if (mode == ForceMode2D::Impulse) {
    // An impulse changes the velocity at once: 10 on a mass of 2 adds 5 m/s. A force of 10 acts
    // over the step instead, adding 0.1 m/s in 0.02 s. Both wake the body.
    _body->ApplyLinearImpulseToCenter({force.x, force.y}, true);
  } else {
    _body->ApplyForceToCenter({force.x, force.y}, true);
  }
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
  if (!_body) return;
  if (mode == ForceMode2D::Impulse) {
    _body->ApplyAngularImpulse(torque, true);
  } else {
    _body->ApplyTorque(torque, true);
  }
}

void Rigidbody2D::SetMass(float mass) {
  _mass = mass;
  if (_world) _world->ApplyMass(*this);
}

void Rigidbody2D::SetGravityScale(float scale) {
  _gravityScale = scale;
  if (_body) _body->SetGravityScale(scale);
}

void Rigidbody2D::SetLinearDrag(float drag) {
  _linearDrag = drag;
  if (_body) _body->SetLinearDamping(drag);
}

void Rigidbody2D::SetAngularDrag(float drag) {
  _angularDrag = drag;
  if (_body) _body->SetAngularDamping(drag);
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
  _freezeRotation = freeze;
  // Box2D also zeroes the angular velocity when this flag changes, in either direction.
  if (_body) _body->SetFixedRotation(freeze);
}

// Nothing goes to the body, since sweeping is switched for the Box2D world as a whole.
void Rigidbody2D::SetCollisionDetection(CollisionDetectionMode2D mode) { _collisionDetection = mode; }

void Rigidbody2D::SetBullet(bool bullet) {
  _isBullet = bullet;
  if (_body) _body->SetBullet(bullet);
}

bool Rigidbody2D::IsAwake() const { return _body && _body->IsAwake(); }
void Rigidbody2D::WakeUp() {
  if (_body) _body->SetAwake(true);
}

}  // namespace engine
