#include "voxel/IKTargetController.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Clock.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Transform.h"
#include "voxel/IKTargetControllerMoveBehaviourScriptableObject.h"

namespace MeshVoxelization {

namespace {

// Where an input in -1..1 (clamped) falls between the angles at -1 and +1, as a rotation about
// `axis`.
glm::quat ArcRotation(float input, float fromAngle, float toAngle, const glm::vec3& axis) {
  const float t = (std::clamp(input, -1.0f, 1.0f) + 1.0f) / 2.0f;
  return glm::angleAxis(glm::radians(fromAngle + t * (toAngle - fromAngle)), axis);
}

}  // namespace

IKTargetController::IKTargetController()
    : _positionChaser(
          std::make_unique<Utilities::TargetValueChaserV3>(glm::vec3(0.0f), 0.005f, glm::vec3(0.0f))) {}

IKTargetController::~IKTargetController() = default;

void IKTargetController::Initialize(const IKTargetControllerMoveBehaviourScriptableObject* asset) {
  _ikTargetControllerMoveBehaviourScriptableObject = asset;
}

void IKTargetController::Move(const glm::vec3& axis) {
  const IKTargetControllerMoveBehaviourScriptableObject* swing =
      _ikTargetControllerMoveBehaviourScriptableObject;
  if (!swing || !_chaseSource) return;
  glm::quat pitch(1.0f, 0.0f, 0.0f, 0.0f);
  if (swing->UsePitchRotation) {
    pitch = ArcRotation(axis.x, swing->FromPitchAngle, swing->ToPitchAngle, glm::vec3(0.0f, 1.0f, 0.0f));
  }
  glm::quat yaw(1.0f, 0.0f, 0.0f, 0.0f);
  if (swing->UseYawRotation) {
    yaw = ArcRotation(axis.y, swing->FromYawAngle, swing->ToYawAngle, glm::vec3(1.0f, 0.0f, 0.0f));
  }
  _chaseSource->SetLocalPosition((pitch * yaw) * glm::vec3(0.0f, 0.0f, _armRange));
}

void IKTargetController::Move() {
  const IKTargetControllerMoveBehaviourScriptableObject* swing =
      _ikTargetControllerMoveBehaviourScriptableObject;
  if (!swing) return;
  const float t = GetRuntime().Time.FixedTime();
  Move(glm::vec3(std::sin(t * swing->PitchRotationSpeed), std::sin(t * swing->YawRotationSpeed), 0.0f));
}

void IKTargetController::Awake() {
  _positionChaser =
      std::make_unique<Utilities::TargetValueChaserV3>(glm::vec3(0.0f), 0.005f, glm::vec3(0.0f));
  // The chaser works in this object's space (its target is the source's local position and its
  // value becomes the chase target's local position), so it starts from the source's local
  // position: starting from the world position would send the IK target off by the controller's
  // own offset and ease it back over the first steps.
  if (_chaseSource) _positionChaser->Sync(_chaseSource->LocalPosition());
}

void IKTargetController::FixedUpdate() {
  const IKTargetControllerMoveBehaviourScriptableObject* swing =
      _ikTargetControllerMoveBehaviourScriptableObject;
  if (!swing) return;
  if (_originAnchor) GetTransform().SetPosition(_originAnchor->Position());
  if (!_chaseSource || !_chaseTarget) return;
  _positionChaser->SetTargetValue(_chaseSource->LocalPosition());
  _positionChaser->SetDeltaMultiplier(swing->ChaseMultiplier);
  _positionChaser->Update();
  _chaseTarget->SetLocalPosition(_positionChaser->GetCurrentValue());
}

void IKTargetController::BindFields(engine::FieldReader& fields) {
  int goal = static_cast<int>(_avatarIKGoal);
  fields.Field("_avatarIKGoal", goal, 0, 3);
  _avatarIKGoal = static_cast<engine::AvatarIKGoal>(goal);
  fields.Ref("_originAnchor", _originAnchor);
  fields.Ref("_chaseSource", _chaseSource);
  fields.Ref("_chaseTarget", _chaseTarget);
  fields.Field("_armRange", _armRange, 0.0f, 1000.0f);
  IKTargetControllerMoveBehaviourScriptableObject* swing = nullptr;
  fields.SharedAsset("_ikTargetControllerMoveBehaviourScriptableObject", swing);
  if (swing) _ikTargetControllerMoveBehaviourScriptableObject = swing;
}

}  // namespace MeshVoxelization
