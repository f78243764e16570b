/*
 * Feeds an animator's IK pass with goal and hint placements taken from scene transforms. A list of
 * entries, defaulted by the constructor and replaceable from the template, holds the targets and
 * weights. SetAnimator subscribes UpdateIK to the animator's event, and UpdateIK reads the list
 * afresh, so a changed target shows on the next pass. Awake and Start both try to bind the rig's
 * animator, and OnDestroy undoes the binding.
 */
#include "voxel/HumanoidIKController.h"

#include "engine/animation/AnimatorComponent.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Transform.h"

namespace Utilities {

HumanoidIKController::HumanoidIKController() {
  _ikControlInfos.resize(IK_CONTROL_INFOS_SIZE);
  for (int i = 0; i < IK_CONTROL_INFOS_SIZE; ++i) {
    // Goal and hint share the index, so entry 2 starts as the left hand with the left elbow.
    _ikControlInfos[static_cast<size_t>(i)].AvatorIKGoal = static_cast<engine::AvatarIKGoal>(i);
    _ikControlInfos[static_cast<size_t>(i)].AvatorIKHint = static_cast<AvatarIKHint>(i);
  }
}

HumanoidIKController::~HumanoidIKController() = default;

void HumanoidIKController::SetAnimator(engine::Animator* animator, engine::Transform* modelSpace) {
  // The old subscription goes first, so a replaced animator no longer calls UpdateIK and a null
  // one leaves nothing subscribed. Leaving out modelSpace clears any earlier one.
  _ikPassSubscription.Reset();
  _animator = animator;
  _modelSpace = modelSpace;
  if (_animator)
    _ikPassSubscription = _animator->OnAnimatorIK.Subscribe([this](engine::Animator&) { UpdateIK(); });
}

void HumanoidIKController::SetIKTarget(engine::AvatarIKGoal goal, engine::Transform* goalTarget) {
  for (IKControlInfo& info : _ikControlInfos) {
    if (info.AvatorIKGoal != goal) continue;
    info.IKGoalTarget = goalTarget;
    return;
  }
}

void HumanoidIKController::SetIKHintTarget(AvatarIKHint hint, engine::Transform* hintTarget) {
  for (IKControlInfo& info : _ikControlInfos) {
    if (info.AvatorIKHint != hint) continue;
    info.IKHintTarget = hintTarget;
    return;
  }
}

void HumanoidIKController::UpdateIK() {
  if (!_animator) return;
  // The animator's goals are in the skeleton's model space, the targets are scene objects.
  const engine::Transform& space = _modelSpace ? *_modelSpace : GetTransform();
  // Multiplying by the inverse on the left takes the model's own turn out of a world rotation:
  // with the model at 90 degrees about Y and the target at 130, the animator receives 40.
  const glm::quat toModel = glm::inverse(space.Rotation());
  for (const IKControlInfo& info : _ikControlInfos) {
    if (!info.IKGoalTarget) continue;
    const engine::AvatarIKGoal goal = info.AvatorIKGoal;
    _animator->SetIKPositionWeight(goal, info.PositionWeight);
    _animator->SetIKRotationWeight(goal, info.RotationWeight);
    _animator->SetIKPosition(goal, space.InverseTransformPoint(info.IKGoalTarget->Position()));
    _animator->SetIKRotation(goal, toModel * info.IKGoalTarget->Rotation());
    if (!info.IKHintTarget) continue;
    // The animator keys a hint by the limb it bends, numbered as the goals are.
    const auto hintLimb = static_cast<engine::AvatarIKGoal>(info.AvatorIKHint);
    _animator->SetIKHintPositionWeight(hintLimb, info.HintPositionWeight);
    _animator->SetIKHintPosition(hintLimb, space.InverseTransformPoint(info.IKHintTarget->Position()));
  }
}

void HumanoidIKController::TakeAnimatorOfThisObject() {
  // An animator bound earlier wins, so Start can repeat the attempt without dropping a model space
  // given to SetAnimator.
  if (_animator) return;
  const auto* rig = Object().GetComponent<engine::AnimatorComponent>();
  if (rig && rig->GetAnimator()) SetAnimator(rig->GetAnimator());
}

// The animator of this object's rig, when it has one; a rig whose own set-up comes after this one's
// has its animator by the time the scene starts.
void HumanoidIKController::Awake() {
  TakeAnimatorOfThisObject();
}

void HumanoidIKController::Start() {
  TakeAnimatorOfThisObject();
}

void HumanoidIKController::OnDestroy() {
  // The callback captures this, so it must be gone before the component is.
  _ikPassSubscription.Reset();
  _animator = nullptr;
}

void HumanoidIKController::BindFields(engine::FieldReader& fields) {
  fields.ObjectList("_ikControlInfos", [this, first = true](engine::FieldReader& item, size_t) mutable {
    // The default entries are dropped only when a first item arrives, so a template without items
    // keeps all four. A list of two leaves just those two, and SetIKTarget then ignores a goal
    // neither has.
    if (first) {
      _ikControlInfos.clear();
      first = false;
    }
    IKControlInfo info;
    int goal = static_cast<int>(info.AvatorIKGoal);
    item.Field("AvatorIKGoal", goal, 0, 3);
    info.AvatorIKGoal = static_cast<engine::AvatarIKGoal>(goal);
    item.Ref("IKGoalTarget", info.IKGoalTarget);
    item.Field("PositionWeight", info.PositionWeight, 0.0f, 1.0f);
    item.Field("RotationWeight", info.RotationWeight, 0.0f, 1.0f);
    int hint = static_cast<int>(info.AvatorIKHint);
    item.Field("AvatorIKHint", hint, 0, 3);
    info.AvatorIKHint = static_cast<AvatarIKHint>(hint);
    item.Ref("IKHintTarget", info.IKHintTarget);
    item.Field("HintPositionWeight", info.HintPositionWeight, 0.0f, 1.0f);
    _ikControlInfos.push_back(info);
  });
}

}  // namespace Utilities
