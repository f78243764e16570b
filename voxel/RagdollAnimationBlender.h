#pragma once

#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class AnimatorComponent;
class Transform;
}  // namespace engine

namespace Utilities {

class RagdollController;

// One bone of the visible rig with its namesakes in the physical and the animated rigs.
struct TransformSyncTargets {
  engine::Transform* TargetTransform = nullptr;
  engine::Transform* RagdollTransform = nullptr;     // null: no namesake in the ragdoll rig
  engine::Transform* AnimationTransform = nullptr;   // null: no namesake in the animated rig
};

// Blends three copies of one rig: a visible one (driven, never simulated), a physical ragdoll and
// an animated one. Every fixed step each visible bone is placed between its ragdoll and animated
// namesakes at `_blendRate` (0 = the ragdoll, 1 = the animation). Bones are matched by object name;
// a visible bone without a namesake in one of the other rigs follows the one it has, and one
// with neither stays where it is. Each such bone is warned about once, naming the bone and the rig.
//
// Template fields: "_visibleMeshRagdollController", "_visibleMeshBoneRoot", "_targetRagdollController",
// "_targetRagdollBoneRoot", "_targetAnimator", "_targetAnimatorRagdollController",
// "_targetAnimationBoneRoot" (references), "_blendRate".
class RagdollAnimationBlender : public engine::Component {
 public:
  void Init();
  float BlendRate() const { return _blendRate; }
  void SetBlendRate(float rate) { _blendRate = rate; }
  const std::vector<TransformSyncTargets>& SyncTargets() const { return _transformSyncTargets; }

  void FixedUpdate() override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  RagdollController* _visibleMeshRagdollController = nullptr;
  engine::Transform* _visibleMeshBoneRoot = nullptr;
  RagdollController* _targetRagdollController = nullptr;
  engine::Transform* _targetRagdollBoneRoot = nullptr;
  engine::AnimatorComponent* _targetAnimator = nullptr;
  RagdollController* _targetAnimatorRagdollController = nullptr;
  engine::Transform* _targetAnimationBoneRoot = nullptr;
  float _blendRate = 0.0f;
  std::vector<TransformSyncTargets> _transformSyncTargets;
  bool _isInitialized = false;
};

}  // namespace Utilities
