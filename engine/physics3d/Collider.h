#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>

#include "engine/scene/Component.h"

class btCollisionShape;
class btCollisionObject;

namespace engine {

class Physics3DWorld;
class Rigidbody;

// Base of the 3D colliders. A solid collider becomes a part of the body of the nearest Rigidbody
// in its parent chain (the attached rigidbody) or, without one, a static Bullet object at its
// object's pose (moved along when the transform moves). A trigger collider is always a Bullet
// object of its own that detects overlaps without pushing anything: on a body it rides with the
// body (placed at the body's pose before and after each step), else it stands at its object's pose.
//
// Shape and placement are taken when the collider attaches: the object's world scale sizes the
// shape, and a collider below its body keeps the offset it had from the body then. Changing the
// trigger flag, the centre or the size re-attaches it; moving its object relative to the body does
// not.
//
// Contacts are reported, after the step, per pair of colliders: OnCollisionEnter / Exit for two
// solid colliders, OnTriggerEnter / Exit when either is a trigger, to every component of the
// collider's object and, if it differs, of the attached rigidbody's object. As in Unity nothing is
// reported between two colliders that have no dynamic or kinematic body between them, nor between
// the parts of one body, nor between two kinematic bodies.
//
// Lifetime: the Bullet objects are made on Awake (which finds or makes the scene's Physics3DWorld)
// and destroyed on OnDestroy. Removing a touching collider reports the exits at once, during its
// OnDestroy, to the other sides that are not being destroyed themselves. A disabled collider, or
// one on an inactive object, leaves the simulation at the next step, and its exits come after that
// step. Not to be changed while the world steps.
class Collider : public Component {
 public:
  // Out of line: the Bullet members are incomplete here.
  Collider();
  ~Collider() override;

  bool IsTrigger() const { return _isTrigger; }
  void SetIsTrigger(bool trigger);
  // Centre of the shape in the object's local space (scaled with it).
  const glm::vec3& Center() const { return _center; }
  void SetCenter(const glm::vec3& center);

  // The body this collider is a part of (or rides with, for a trigger); null for a static one.
  Rigidbody* AttachedRigidbody() const { return _body; }
  // Whether it takes part in the simulation now (as of the last step or change).
  bool IsSimulated() const;

  void Awake() override;
  void OnDestroy() override;
  // Tells the world to look at whether this takes part again at the next step.
  void OnActiveAndEnabledMayHaveChanged() override;

 protected:
  // The shape, centred on the origin, for an object of world scale `scale`.
  virtual std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const = 0;
  // The shape's parameters changed.
  void ShapeChanged();
  void BindColliderFields(FieldReader& fields);

  glm::vec3 _center{0.0f};
  bool _isTrigger = false;

 private:
  friend class Physics3DWorld;

  // ---- kept by Physics3DWorld ----
  // Enabled and active in the hierarchy, as of the last look (see Physics3DWorld::TakesPart): a
  // step asks the scene only about what was told of a change.
  bool _activityKnown = false;
  bool _activeAndEnabled = false;
  Physics3DWorld* _world = nullptr;
  std::uint32_t _slot = 0;
  Rigidbody* _body = nullptr;
  std::size_t _hostIndex = 0;  // in the body's _solids or _triggers
  std::unique_ptr<btCollisionShape> _shape;
  std::unique_ptr<btCollisionObject> _object;  // own Bullet object: static or trigger colliders
  bool _attached = false;                      // shape made and placed (in the body, or own object made)
  bool _inWorld = false;
  // Placement of the shape's centre relative to the body (attached) or the object (static).
  glm::vec3 _localPosition{0.0f};
  glm::quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 _syncedPosition{0.0f};  // the object pose the static object was last placed at
  glm::quat _syncedRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace engine
