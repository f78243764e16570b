#pragma once

#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace engine {
class Transform;
}

namespace Utilities {

// The joint a limb bends at, numbered as the IK goal of the same limb: the hint of the left foot
// is the left knee, and so on.
enum class AvatarIKHint { LeftKnee = 0, RightKnee = 1, LeftElbow = 2, RightElbow = 3 };

// One limb's IK: where its end (hand or foot) should go and how strongly, and, optionally, the
// point its middle joint (elbow or knee) bends towards. An entry without a goal target is left
// out of the IK pass entirely, its hint included.
struct IKControlInfo {
  engine::AvatarIKGoal AvatorIKGoal = engine::AvatarIKGoal::LeftFoot;
  engine::Transform* IKGoalTarget = nullptr;
  float PositionWeight = 1.0f;
  float RotationWeight = 0.0f;
  AvatarIKHint AvatorIKHint = AvatarIKHint::LeftKnee;
  engine::Transform* IKHintTarget = nullptr;
  float HintPositionWeight = 0.0f;
};

// Bends an animated skeleton so that its hands and feet reach scene transforms: on the animator's
// IK pass (engine::Animator::OnAnimatorIK) every entry with a goal target hands the animator its
// goal's weights and the target's placement, converted into the skeleton's model space; the
// animator's two-bone IK then solves the limbs on top of the animated pose.
//
// Sits on the object of the animated skeleton: that object's transform is the skeleton's model
// space (its bones hang below it). It takes the animator of an AnimatorComponent on the same
// object when it is created (or, when that rig sets up later, when the scene starts); SetAnimator
// binds another. The animator is an observer that must outlive this component,
// or be replaced (SetAnimator) before it goes; the subscription to its IK pass ends with either.
// Goal and hint targets are observers too: clear them (Set...Target with null) before they go.
//
// Template fields: "_ikControlInfos" (a list of {"AvatorIKGoal": 0..3, "IKGoalTarget": ref,
// "PositionWeight", "RotationWeight", "AvatorIKHint": 0..3, "IKHintTarget": ref,
// "HintPositionWeight"}); it starts with IK_CONTROL_INFOS_SIZE entries, one per limb in goal
// order, with no targets, position weight 1, rotation and hint weights 0.
class HumanoidIKController : public engine::Component {
 public:
  static constexpr int IK_CONTROL_INFOS_SIZE = 4;

  HumanoidIKController();
  ~HumanoidIKController() override;

  // The animator whose IK pass drives this controller, and the transform its model space is (null:
  // this object's). Null stops the IK pass.
  void SetAnimator(engine::Animator* animator, engine::Transform* modelSpace = nullptr);
  engine::Animator* Animator() const { return _animator; }
  const std::vector<IKControlInfo>& IKControlInfos() const { return _ikControlInfos; }

  // The goal target of the first entry with that goal; nothing when no entry has it.
  void SetIKTarget(engine::AvatarIKGoal goal, engine::Transform* goalTarget);
  // The hint target of the first entry with that hint; nothing when no entry has it.
  void SetIKHintTarget(AvatarIKHint hint, engine::Transform* hintTarget);
  // The IK pass: sets the animator's goals from the entries. Called by the animator's IK pass;
  // callable by hand before an animator update as well.
  void UpdateIK();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  // Binds the animator of an AnimatorComponent on this object, unless one is bound already.
  void TakeAnimatorOfThisObject();

  std::vector<IKControlInfo> _ikControlInfos;
  engine::Animator* _animator = nullptr;
  engine::Transform* _modelSpace = nullptr;
  engine::EventSubscription _ikPassSubscription;
};

}  // namespace Utilities
