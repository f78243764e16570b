#pragma once

#include <glm/gtc/quaternion.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/HumanoidMap.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "voxel/ActiveRagdollJointAttributes.h"

namespace engine {
class AnimatorComponent;
class Collider;
class Rigidbody;
class Transform;
}  // namespace engine

namespace Utilities {
class CollisionEventHandlersBroadcast;
}

namespace MeshVoxelization {

class ActiveRagdollJoint;
class DestructibleVoxelRagdoll;

// The joints of one active ragdoll body: finds them below the root bone, gives them their
// settings (one record for the root joint, one for the rest), relays their breaks, keeps the
// lists of hand, foot and lower-body joints, and breaks joints by name or all at once. The root
// joint holds the body to the world with free linear motion and is the one the character turns
// (SetRootRotation).
//
// Joints without an authored target follow the bone of the same name in `_animator`'s rig; a
// joint whose name that rig lacks warns once per template and bone, naming both, and stays
// undriven.
//
// Template fields: "_animator" and "_ragdollAnimator" (references to AnimatorComponents: the
// animated skeleton, and the physical rig's bone names), "_rootBone", "_spineRigidbody",
// "_spineCollider", "_rootActiveRagdollJoint", "_rootActiveRagdollJointAttributes" and
// "_childrenActiveRagdollJointsAttributes" (records; a value out of range is an error naming the
// template, the field and the bones it is for), "_enabledRuntimeSetup", "_jointTagName",
// "_jointLayer". References are observers of the character's own tree.
class ActiveRagdollController : public engine::Component {
 public:
  ActiveRagdollController();
  ~ActiveRagdollController() override;

  engine::AnimatorComponent* Animator() const { return _animator; }
  engine::Rigidbody* SpineRigidbody() const { return _spineRigidbody; }
  engine::Collider* SpineCollider() const { return _spineCollider; }
  const std::vector<ActiveRagdollJoint*>& ActiveRagdollJoints() const { return _activeRagdollJoints; }
  const std::vector<ActiveRagdollJoint*>& HandActiveRagdollJoints() const { return _handActiveRagdollJoints; }
  const std::vector<ActiveRagdollJoint*>& FootActiveRagdollJoints() const { return _footActiveRagdollJoints; }
  const std::vector<Utilities::CollisionEventHandlersBroadcast*>& HandCollisionEventHandlersBroadcast() const {
    return _handCollisionEventHandlersBroadcasts;
  }
  const std::vector<Utilities::CollisionEventHandlersBroadcast*>& FootCollisionEventHandlersBroadcast() const {
    return _footCollisionEventHandlersBroadcasts;
  }
  DestructibleVoxelRagdoll* OwnerDestroyableVoxelRagdoll() const { return _destructibleVoxelRagdoll; }
  // The share of lower-body joints still intact, 0..1.
  float AliveLowerBodyActiveRagdollJointsRate() const;
  ActiveRagdollJoint* RootActiveRagdollJoint() const { return _rootActiveRagdollJoint; }
  engine::Transform* RootBone() const { return _rootBone; }
  const ActiveRagdollJointAttributes& RootActiveRagdollJointAttributes() const {
    return _rootActiveRagdollJointAttributes;
  }
  const ActiveRagdollJointAttributes& ChildrenActiveRagdollJointsAttributes() const {
    return _childrenActiveRagdollJointsAttributes;
  }
  void SetRootActiveRagdollJointAttributes(const ActiveRagdollJointAttributes& attributes) {
    _rootActiveRagdollJointAttributes = attributes;
  }
  void SetChildrenActiveRagdollJointsAttributes(const ActiveRagdollJointAttributes& attributes) {
    _childrenActiveRagdollJointsAttributes = attributes;
  }
  void SetEnabledRuntimeSetup(bool enabled) { _enabledRuntimeSetup = enabled; }

  // Collects and configures the joints (once; the body's Initialize calls it).
  void Initialize();
  // Gives every joint its settings.
  void Setup();
  void SetOwnerDestructibleVoxelRagdoll(DestructibleVoxelRagdoll* destructibleVoxelRagdoll) {
    _destructibleVoxelRagdoll = destructibleVoxelRagdoll;
  }
  // One intact joint drawn at random, or null when all are broken.
  ActiveRagdollJoint* PickAliveJoint() const;
  // Breaks the first joint of that object name with the joints below it; nothing when none has it.
  void BreakJoint(std::string_view name);
  void BreakAllJoint();
  // The physical rig's object for a humanoid bone, or null.
  engine::Transform* FindBoneTransform(engine::HumanBodyBones humanBodyBone) const;
  // The root joint stops following its target and turns the body to `rot` instead.
  void SetRootRotation(const glm::quat& rot);
  bool TryGetJointByHumanBodyBone(engine::HumanBodyBones humanBodyBone, ActiveRagdollJoint*& activeRagdollJoint) const;

  // The physics engine broke a joint with that force.
  engine::Event<ActiveRagdollJoint&, float> OnBreakJointForced;
  // A joint was broken.
  engine::Event<ActiveRagdollJoint&> OnBrokenJoint;
  // Something entered the spine's trigger: (other collider, spine collider).
  engine::Event<engine::Collider&, engine::Collider*> OnSpineTriggerEnter;

  void FixedUpdate() override;
  void OnDestroy() override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  void MatchTargetsByName();
  void OnBrokenJointHandler(ActiveRagdollJoint& joint);

  engine::AnimatorComponent* _animator = nullptr;
  engine::AnimatorComponent* _ragdollAnimator = nullptr;
  engine::Transform* _rootBone = nullptr;
  engine::Rigidbody* _spineRigidbody = nullptr;
  engine::Collider* _spineCollider = nullptr;
  ActiveRagdollJoint* _rootActiveRagdollJoint = nullptr;
  ActiveRagdollJointAttributes _rootActiveRagdollJointAttributes;
  ActiveRagdollJointAttributes _childrenActiveRagdollJointsAttributes;
  bool _enabledRuntimeSetup = false;
  std::string _jointTagName = "Untagged";
  int _jointLayer = 0;
  std::vector<ActiveRagdollJoint*> _handActiveRagdollJoints;
  std::vector<ActiveRagdollJoint*> _footActiveRagdollJoints;
  std::vector<ActiveRagdollJoint*> _activeRagdollJoints;
  std::vector<ActiveRagdollJoint*> _lowerBodyActiveRagdollJoints;
  int _initialLowerBodyActiveRagdollJointsNum = 1;
  DestructibleVoxelRagdoll* _destructibleVoxelRagdoll = nullptr;
  std::vector<engine::HumanBodyBones> _lowerBodyHumanBodyBones = {
      engine::HumanBodyBones::Chest,        engine::HumanBodyBones::LeftFoot,
      engine::HumanBodyBones::RightFoot,    engine::HumanBodyBones::Spine,
      engine::HumanBodyBones::LeftLowerLeg, engine::HumanBodyBones::RightLowerLeg,
      engine::HumanBodyBones::LeftUpperLeg, engine::HumanBodyBones::RightUpperLeg};
  Utilities::CollisionEventHandlersBroadcast* _spineCollisionEventHandlersBroadcast = nullptr;
  std::vector<Utilities::CollisionEventHandlersBroadcast*> _handCollisionEventHandlersBroadcasts;
  std::vector<Utilities::CollisionEventHandlersBroadcast*> _footCollisionEventHandlersBroadcasts;

  bool _isInitialized = false;
  // "<template>, object '…'": names the template in messages about what it set.
  std::string _templateContext;
  std::vector<engine::EventSubscription> _jointSubscriptions;
  engine::EventSubscription _spineSubscription;
};

}  // namespace MeshVoxelization
