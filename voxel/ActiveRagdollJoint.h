#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/Component.h"
#include "voxel/ActiveRagdollJointAttributes.h"
#include "voxel/DamageData.h"

namespace engine {
class Collider;
class ConfigurableJoint;
class SceneObject;
class Transform;
}  // namespace engine

namespace MeshVoxelization {

class ActiveRagdollController;
class DestructibleVoxelBone;

// A limb of an active ragdoll: its rigid body and collider, the configurable joint that holds it
// to the parent limb, and the voxel bone on the same object. Each fixed step the joint is driven
// towards the local rotation of `_targetTransform`, the bone of the animated skeleton this limb
// follows, so the body plays the skeleton's animation physically. Breaking it (for good) lets the
// limb fall away; a joint the physics engine tears apart breaks the same way.
//
// When created it remembers its local rotation and the joint's two anchors and switches the
// joint's automatic connected anchor off; every frame the anchors are put back (a joint whose
// bodies were pushed far apart would otherwise re-seat them).
//
// Template fields: "_configurableJoint", "_rigidbody", "_collider" (components of this object;
// taken from it when left out), "_targetTransform" (a bone of the animated skeleton; the ragdoll
// controller matches one by name when left out), "_enabledUpdate". Observers of components on the
// same object and of the target, which the character's tree owns.
class ActiveRagdollJoint : public engine::Component {
 public:
  ActiveRagdollController* OwnerActiveRagdollController() const { return _ownerActiveRagdollController; }
  MeshVoxelization::DestructibleVoxelBone* DestructibleVoxelBone() const { return _destructibleVoxelBone; }
  engine::Rigidbody* Rigidbody() const { return _rigidbody; }
  // The body's position, or the object's without one.
  glm::vec3 WorldPosition() const;
  float JointWeight() const { return _jointWeight; }
  bool IsBroken() const { return _isBroken; }
  engine::Collider* Collider() const { return _collider; }
  bool IsRootJoint() const { return _isRootJoint; }
  // The joint, or null once broken.
  engine::ConfigurableJoint* ConfigurableJoint() const { return _configurableJoint; }
  engine::Transform* TargetTransform() const { return _targetTransform; }
  bool EnabledUpdate() const { return _enabledUpdate; }
  const glm::quat& InitialLocalRotation() const { return _initialLocalRotation; }

  // Takes the rigid body, joint, collider and voxel bone of its own object where they are not set
  // and, when given, the target.
  void Setup(engine::Transform* targetTransform = nullptr);
  // Applies the settings: linear motion free for the root joint and locked for the others, angular
  // motion free, the drive springs, the body's mass and drag, the break forces and the linear
  // limit. A record with a problem (see ActiveRagdollJointAttributes::Problem) is logged as an
  // error naming the limb and not applied.
  void AssignAttributes(const ActiveRagdollJointAttributes& activeRagdollJointAttributes, bool isRoot);
  // Drives `joint` so that its body's local rotation becomes `targetLocalRotation`, for a body whose
  // local rotation was `initialRotation` when the joint was made. A joint configured in world
  // space is not driven: it logs the error "needs joint local space".
  static void SetTargetRotationLocal(engine::ConfigurableJoint& joint, const glm::quat& targetLocalRotation,
                                     const glm::quat& initialRotation);
  // Breaks the joint for good (the limb falls away); with `withChildren` every joint on this object
  // and below it too. OnBroken is raised once per joint.
  virtual void Break(bool withChildren);
  void AddForce(const glm::vec3& force, engine::ForceMode mode = engine::ForceMode::Force);
  void AddExplosionForce(float explosionForce, const glm::vec3& explosionPosition, float explosionRadius,
                         float upwardsModifier = 0.0f, engine::ForceMode mode = engine::ForceMode::Force);
  // Passed to the voxel bone (which damages its sub-tree); nothing without one.
  void ApplyDamage(const DamageData& damageData);
  void ApplyDamage(float damage);
  void SetEnabledUpdate(bool flag) { _enabledUpdate = flag; }
  // Sets the joint's target rotation directly (while the joint exists).
  void SetTargetRotation(const glm::quat& rot);
  void SetIsRootJoint(bool flag) { _isRootJoint = flag; }
  void SetOwnerController(ActiveRagdollController* activeRagdollController) {
    _ownerActiveRagdollController = activeRagdollController;
  }
  // The point of the collider's bounds nearest to the limb's position plus a random unit vector
  // times 5: a point on the limb's surface on a random side. The limb's position without a collider.
  glm::vec3 PickColliderPointOnBounds() const;
  // True when the object's tag is `tagName` and it has a joint, which goes to `joint`.
  static bool TryGetComponentWithTag(const engine::SceneObject& obj, std::string_view tagName,
                                     ActiveRagdollJoint*& joint);

  // The joint was broken (by Break or by the physics engine).
  engine::Event<ActiveRagdollJoint&> OnBroken;
  // The physics engine broke the joint with that force.
  engine::Event<ActiveRagdollJoint&, float> OnBreakJointForced;

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void OnJointBreak(float breakForce) override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  engine::ConfigurableJoint* _configurableJoint = nullptr;
  engine::Transform* _targetTransform = nullptr;
  bool _enabledUpdate = true;
  engine::Rigidbody* _rigidbody = nullptr;
  engine::Collider* _collider = nullptr;
  glm::quat _initialLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool _isBroken = false;
  float _jointWeight = 1.0f;
  MeshVoxelization::DestructibleVoxelBone* _destructibleVoxelBone = nullptr;
  ActiveRagdollController* _ownerActiveRagdollController = nullptr;
  glm::vec3 _initialConnectedAnchor{0.0f};
  glm::vec3 _initialAnchor{0.0f};
  bool _isRootJoint = false;
};

}  // namespace MeshVoxelization
