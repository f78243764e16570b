#pragma once

#include <glm/vec3.hpp>
#include <memory>

#include "engine/animation/Animator.h"
#include "engine/scene/Component.h"
#include "foundation/TargetValueChaser.h"

namespace engine {
class Transform;
}

namespace MeshVoxelization {

struct IKTargetControllerMoveBehaviourScriptableObject;

// The aim of one hand or foot: places a point (the chase source) on an arc of radius `_armRange`
// around this object, from an input axis (Move(axis)) or by swinging it with time (Move()), and
// moves the limb's IK target (the chase target) after it every fixed step. A HumanoidIKController
// then bends the animated skeleton so that the limb reaches the chase target.
//
// The chase source and the chase target are expected to be children of this object: the arc is
// in this object's space, and the target follows the source's local position. With an origin
// anchor the controller moves itself onto the anchor every fixed step (a shoulder or a hip of the
// body), so the arc travels with the body. Nothing moves until a swing asset is set (Initialize or
// the template).
//
// Template fields: "_avatarIKGoal" (0 left foot, 1 right foot, 2 left hand, 3 right hand),
// "_originAnchor", "_chaseSource", "_chaseTarget" (references), "_armRange",
// "_ikTargetControllerMoveBehaviourScriptableObject" ({"asset": path}, a shared asset record).
// The swing asset is an observer: the asset store (or the caller of Initialize) keeps it alive.
class IKTargetController : public engine::Component {
 public:
  IKTargetController();
  ~IKTargetController() override;

  engine::AvatarIKGoal AvatarIKGoal() const { return _avatarIKGoal; }
  engine::Transform* ChaseTarget() const { return _chaseTarget; }
  engine::Transform* ChaseSource() const { return _chaseSource; }
  const IKTargetControllerMoveBehaviourScriptableObject* MoveBehaviour() const {
    return _ikTargetControllerMoveBehaviourScriptableObject;
  }
  const Utilities::TargetValueChaserV3& PositionChaser() const { return *_positionChaser; }

  void Initialize(const IKTargetControllerMoveBehaviourScriptableObject* asset);
  // Places the chase source on the arc from axis.x (about the vertical) and axis.y (about the side
  // axis), each clamped to -1..1; z is not used. Nothing without a swing asset.
  void Move(const glm::vec3& axis);
  // The timed swing: Move((sin(T x pitch speed), sin(T x yaw speed), 0)), T the fixed-step time.
  void Move();

  void Awake() override;
  void FixedUpdate() override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  engine::AvatarIKGoal _avatarIKGoal = engine::AvatarIKGoal::LeftHand;
  engine::Transform* _originAnchor = nullptr;
  engine::Transform* _chaseSource = nullptr;
  engine::Transform* _chaseTarget = nullptr;
  float _armRange = 5.0f;
  const IKTargetControllerMoveBehaviourScriptableObject* _ikTargetControllerMoveBehaviourScriptableObject =
      nullptr;
  std::unique_ptr<Utilities::TargetValueChaserV3> _positionChaser;
};

}  // namespace MeshVoxelization
