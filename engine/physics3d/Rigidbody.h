#pragma once

#include <cstddef>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/scene/Component.h"

class btRigidBody;
class btCompoundShape;
class btEmptyShape;

namespace engine {

class Collider;
class Physics3DWorld;

// Values as in Unity, so templates carry the same integers.
enum class ForceMode {
  Force = 0,           // continuous, uses mass: dv = F / m * dt at the next step
  Impulse = 1,         // instant, uses mass: dv = F / m, now
  VelocityChange = 5,  // instant, ignores mass: dv = F, now
  Acceleration = 2,    // continuous, ignores mass: dv = F * dt at the next step
};

// A Bullet rigid body driven by, and driving, its object's transform (world position and
// rotation; scale is read by the colliders when they attach). Colliders on this object and on the
// objects below it, down to the next Rigidbody, become parts of this body.
//
// Units and conventions (Unity's): mass in kg, velocities in m/s and rad/s, torques in N·m.
// Drag: at every step the velocity is multiplied by 1 / (1 + drag * dt) (angular drag likewise for
// the angular velocity), the factor Unity's solver applies; it is applied before that step's forces
// and gravity are added, which is the order Bullet integrates in. Gravity: the world's, on or off
// per body. The centre of mass is the object's origin; the inertia is that of the box bounding the
// colliders (exact for one box centred on the origin), or (1, 1, 1) without colliders.
//
// Lifetime: the Bullet body is made on Awake (which finds or makes the scene's Physics3DWorld) and
// taken out of the world on OnDestroy; colliders left behind move to the next body up or become
// static. Before Awake the setters only store values. A disabled component or an inactive object
// leaves the simulation at the next step and comes back, velocity kept, when enabled again.
// Nothing may be called while the world steps (nothing game-side runs then: contacts are delivered
// after the step).
//
// Transform sync: before each step, a body whose transform was moved by someone else since the
// last step is teleported there with its velocity kept (so shifting the world's origin moves every
// body by the same offset); after the step, dynamic bodies write their pose to the transform.
// Kinematic bodies follow their transform only and are never moved by forces or velocity.
class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  float Mass() const { return _mass; }
  // Clamped to a small positive value; a zero mass body is a kinematic one.
  void SetMass(float mass);
  float Drag() const { return _drag; }
  void SetDrag(float drag);
  float AngularDrag() const { return _angularDrag; }
  void SetAngularDrag(float drag);
  bool UseGravity() const { return _useGravity; }
  void SetUseGravity(bool useGravity);
  bool IsKinematic() const { return _isKinematic; }
  void SetIsKinematic(bool kinematic);

  // The body's world pose (the transform's before Awake).
  glm::vec3 Position() const;
  glm::quat Rotation() const;

  glm::vec3 Velocity() const;
  void SetVelocity(const glm::vec3& velocity);
  // Radians per second, world space.
  glm::vec3 AngularVelocity() const;
  void SetAngularVelocity(const glm::vec3& radiansPerSecond);

  // Ignored by kinematic bodies and by bodies not active and enabled. Continuous modes accumulate
  // until the next step (any number of calls between two steps add up) and are then cleared.
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  // World-space torque; the mass-using modes go through the world-space inertia.
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  // Unity's explosion: a push along the line from the explosion to the centre of mass, of
  // `explosionForce` × (1 − distance / radius) (no falloff when radius is 0, nothing beyond the
  // radius). A non-zero `upwardsModifier` moves the point the push comes from that far down the y
  // axis, tilting the push upwards. Applied at the centre of mass: it gives no torque.
  void AddExplosionForce(float explosionForce, const glm::vec3& explosionPosition, float explosionRadius,
                         float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

  // Diagonal of the inertia tensor in the body's frame.
  glm::vec3 InertiaTensor() const;
  bool IsSleeping() const;
  void WakeUp();

  // The Bullet body, or null before Awake. Observer; owned by this component.
  btRigidBody* Handle() const { return _body.get(); }
  // Whether the body is in the Bullet world now (awake, active and enabled as of the last step).
  bool IsSimulated() const { return _inWorld; }

  void Awake() override;
  void OnDestroy() override;
  // Tells the world to look at whether this takes part again at the next step.
  void OnActiveAndEnabledMayHaveChanged() override;
  void BindFields(FieldReader& fields) override;

 private:
  friend class Physics3DWorld;

  float _mass = 1.0f;
  float _drag = 0.0f;
  float _angularDrag = 0.05f;
  bool _useGravity = true;
  bool _isKinematic = false;
  // Continuous pushes waiting for the next step, as a world-space force and torque.
  glm::vec3 _pendingForce{0.0f};
  glm::vec3 _pendingTorque{0.0f};

  // ---- kept by Physics3DWorld ----
  // Enabled and active in the hierarchy, as of the last look (see Physics3DWorld::TakesPart): a
  // step asks the scene only about what was told of a change.
  bool _activityKnown = false;
  bool _activeAndEnabled = false;
  Physics3DWorld* _world = nullptr;
  std::size_t _worldIndex = 0;
  std::unique_ptr<btCompoundShape> _compound;
  std::unique_ptr<btEmptyShape> _empty;  // stands in for the shape while no solid collider is attached
  std::unique_ptr<btRigidBody> _body;
  std::vector<Collider*> _solids;    // children of _compound, in the compound's order
  std::vector<Collider*> _triggers;  // trigger colliders that ride with this body
  bool _inWorld = false;
  glm::vec3 _syncedPosition{0.0f};  // the transform pose last written or read
  glm::quat _syncedRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 _preStepVelocity{0.0f};  // for the impact velocity of contacts
  glm::vec3 _preStepAngularVelocity{0.0f};
};

}  // namespace engine
