/*
 * Poses a visible skeleton between a physics ragdoll and an animated rig. Init prepares the three
 * ragdoll controllers and builds a table that matches bones by name; FixedUpdate then walks that
 * table, mixing world positions and rotations by _blendRate. The table is filled once, so the bone
 * roots must be bound before Init, and bones added later are not followed.
 */
#include "voxel/RagdollAnimationBlender.h"

#include <algorithm>
#include <functional>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/AnimatorComponent.h"
#include "engine/core/Log.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "voxel/RagdollController.h"

namespace Utilities {

namespace {

// Searches depth first, the root itself included, so among duplicate names the first one met wins.
// A null root gives null, so an unbound rig simply has no namesakes.
engine::Transform* FindByName(engine::Transform* root, const std::string& name) {
  if (!root) return nullptr;
  if (root->Object().Name() == name) return root;
  for (engine::Transform* child : root->Children()) {
    if (engine::Transform* found = FindByName(child, name)) return found;
  }
  return nullptr;
}

void CollectBelow(engine::Transform& root, std::vector<engine::Transform*>& out) {
  // A parent goes in before its children, and FixedUpdate keeps that order: it writes world poses,
  // and moving a parent after its child would carry the child off its pose.
  out.push_back(&root);
  for (engine::Transform* child : root.Children()) CollectBelow(*child, out);
}

}  // namespace

void RagdollAnimationBlender::Init() {
  if (_isInitialized) return;
  _isInitialized = true;
  for (RagdollController* controller :
       {_visibleMeshRagdollController, _targetRagdollController, _targetAnimatorRagdollController}) {
    if (controller) controller->Initialize();
  }
  if (_visibleMeshRagdollController) _visibleMeshRagdollController->EnabledRagdoll(true);
  if (_targetRagdollController) _targetRagdollController->EnabledRagdoll(true);
  if (_targetAnimatorRagdollController) _targetAnimatorRagdollController->EnabledRagdoll(false);

  _transformSyncTargets.clear();
  // The roots are paired by reference and so blend even when their names differ. The walk below
  // adds the visible root again by name; FixedUpdate skips that entry if neither rig has the name,
  // and otherwise writes it after this one.
  _transformSyncTargets.push_back({_visibleMeshBoneRoot, _targetRagdollBoneRoot, _targetAnimationBoneRoot});
  if (_visibleMeshBoneRoot) {
    std::vector<engine::Transform*> visible;
    CollectBelow(*_visibleMeshBoneRoot, visible);
    for (engine::Transform* t : visible) {
      const std::string& name = t->Object().Name();
      TransformSyncTargets target{t, FindByName(_targetRagdollBoneRoot, name), FindByName(_targetAnimationBoneRoot, name)};
      // A bone with no namesake follows the rig that has one; say so once, as a rig that does not
      // match is usually a mistake in the model.
      if (!target.RagdollTransform)
        engine::Log::Warning("[RagdollAnimationBlender.Init] '" + Object().Name() + "': bone '" + name +
                             "' has no namesake in the ragdoll rig");
      if (!target.AnimationTransform)
        engine::Log::Warning("[RagdollAnimationBlender.Init] '" + Object().Name() + "': bone '" + name +
                             "' has no namesake in the animated rig");
      _transformSyncTargets.push_back(target);
    }
  }

  // The visible rig and the animated one are driven, never pushed by physics.
  for (RagdollController* controller : {_visibleMeshRagdollController, _targetAnimatorRagdollController}) {
    if (!controller) continue;
    controller->EachExec([](engine::Rigidbody& body, engine::Collider* collider) {
      body.SetIsKinematic(true);
      if (collider) collider->SetIsTrigger(true);
    });
  }
  engine::Log::Info("[RagdollAnimationBlender.Init] sync targets: " + std::to_string(_transformSyncTargets.size()));
}

void RagdollAnimationBlender::FixedUpdate() {
  if (!_isInitialized) return;
  // 0 shows the ragdoll and 1 the animation. At 0.25, a bone at x = 0 in the ragdoll and x = 4 in
  // the animation lands at x = 1.
  const float t = std::clamp(_blendRate, 0.0f, 1.0f);
  for (const TransformSyncTargets& target : _transformSyncTargets) {
    if (!target.TargetTransform) continue;
    engine::Transform* ragdoll = target.RagdollTransform;
    engine::Transform* animation = target.AnimationTransform;
    if (!ragdoll && !animation) continue;
    // At least one side is set here, so the missing one copies it and the blend rate has no effect
    // on this bone.
    if (!ragdoll) ragdoll = animation;
    if (!animation) animation = ragdoll;
    target.TargetTransform->SetPosition(glm::mix(ragdoll->Position(), animation->Position(), t));
    target.TargetTransform->SetRotation(glm::slerp(ragdoll->Rotation(), animation->Rotation(), t));
  }
}

void RagdollAnimationBlender::BindFields(engine::FieldReader& fields) {
  fields.Ref("_visibleMeshRagdollController", _visibleMeshRagdollController);
  fields.Ref("_visibleMeshBoneRoot", _visibleMeshBoneRoot);
  fields.Ref("_targetRagdollController", _targetRagdollController);
  fields.Ref("_targetRagdollBoneRoot", _targetRagdollBoneRoot);
  fields.Ref("_targetAnimator", _targetAnimator);
  fields.Ref("_targetAnimatorRagdollController", _targetAnimatorRagdollController);
  fields.Ref("_targetAnimationBoneRoot", _targetAnimationBoneRoot);
  // Read without a range; FixedUpdate clamps it, so 1.5 acts as 1.
  fields.Field("_blendRate", _blendRate);
}

}  // namespace Utilities
