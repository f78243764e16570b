/*
 * Keeps count of the parts on one limb and carries damage and destruction down the bone tree.
 * Initialize must come first: it sets the counts, finds the ragdoll joint and stores the
 * attributes that later calls read. Damage goes from a bone to its parts through RecursiveExec,
 * and each broken part is reported back through OnDestructedParts, which lowers the count.
 * CanDestructBone turns that count into a yes or no for breaking the limb off, and the last loss
 * raises OnDestructed.
 */
#include "voxel/DestructibleVoxelBone.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "voxel/ActiveRagdollJoint.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/DestructibleVoxelProxyBlock.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"

namespace MeshVoxelization {

void DestructibleVoxelBone::Initialize(
    DestructibleVoxelSkinnedMesh* destructibleVoxelSkinnedMesh,
    const DestructibleVoxelSkinnedMeshAttributes& destructibleVoxelSkinnedMeshAttributes,
    const DestructibleVoxelBoneAttributes& destructibleVoxelBoneAttributes) {
  _ownerDestructibleVoxelSkinnedMesh = destructibleVoxelSkinnedMesh;
  // Both counts start equal, so the surviving share that CanDestructBone works out starts at 1.
  _defaultPartsNum = _currentPartsNum = static_cast<int>(VoxelParts.size());
  _activeRagdollJoint = Object().GetComponent<MeshVoxelization::ActiveRagdollJoint>();
  if (!_activeRagdollJoint) _activeRagdollJoint = GetActiveRagdollJointInParents();
  _destructibleVoxelSkinnedMeshAttributes = destructibleVoxelSkinnedMeshAttributes;
  _destructibleVoxelBoneAttributes = destructibleVoxelBoneAttributes;
  _partsInitialLocalPositions.clear();
  for (DestructibleVoxelParts* parts : VoxelParts) {
    // Null entries are skipped, so an index into this list need not match one into VoxelParts.
    // PickPartsInitialPosition only needs a random entry.
    if (parts) _partsInitialLocalPositions.push_back(parts->GetTransform().LocalPosition());
  }
  if (_destructibleVoxelProxyBlock) InitProxyBlock();
}

ActiveRagdollJoint* DestructibleVoxelBone::GetActiveRagdollJointInParents() const {
  // Starts at the parent, so a joint on this very object is not found here; Initialize looks there
  // first.
  for (const engine::Transform* t = GetTransform().Parent(); t; t = t->Parent()) {
    if (auto* joint = t->Object().GetComponent<MeshVoxelization::ActiveRagdollJoint>()) return joint;
  }
  return nullptr;
}

void DestructibleVoxelBone::SetProxyBlock(DestructibleVoxelProxyBlock* proxyBlock) {
  _destructibleVoxelProxyBlock = proxyBlock;
  InitProxyBlock();
}

void DestructibleVoxelBone::InitProxyBlock() {
  if (_destructibleVoxelProxyBlock) _destructibleVoxelProxyBlock->SetPhysics(false);
}

DestructibleVoxelParts* DestructibleVoxelBone::PickAliveParts() const {
  if (_currentPartsNum <= 0) return nullptr;
  // Returns the first living part in list order, not a random one.
  for (DestructibleVoxelParts* parts : VoxelParts) {
    if (parts && !parts->IsDestructed()) return parts;
  }
  return nullptr;
}

glm::vec3 DestructibleVoxelBone::PickPartsInitialPosition() const {
  if (_partsInitialLocalPositions.empty()) return glm::vec3(0.0f);
  // Relies on Range leaving out its upper bound: three positions give index 0, 1 or 2.
  const int index = GetRuntime().Rng.Range(0, static_cast<int>(_partsInitialLocalPositions.size()));
  return _partsInitialLocalPositions[static_cast<size_t>(index)];
}

void DestructibleVoxelBone::OnDestructedParts(DestructibleVoxelParts& /*parts*/) {
  // Once the count is 0 further reports are ignored, so OnDestructed fires once per Initialize.
  // The flag is set before the event, so handlers already see the bone as destructed.
  if (_currentPartsNum <= 0) return;
  --_currentPartsNum;
  if (_currentPartsNum == 0) {
    _isDestructed = true;
    OnDestructed.Invoke(*this);
  }
}

void DestructibleVoxelBone::JoinParts(DestructibleVoxelParts& parts) {
  parts.ProxyMeshObj().GetTransform().SetParent(&GetTransform(), true);
  parts.SetVoxelBone(this);
}

void DestructibleVoxelBone::ApplyDamage(const DamageData& damageData) {
  RecursiveExec([&damageData](DestructibleVoxelBone& bone) {
    // Copied: a part that breaks may change a bone's list while we walk it (a joining part).
    const std::vector<DestructibleVoxelParts*> parts = bone.VoxelParts;
    for (DestructibleVoxelParts* p : parts) {
      if (p) p->ApplyDamage(damageData);
    }
  });
}

void DestructibleVoxelBone::ApplyDamage(float damage) {
  RecursiveExec([damage](DestructibleVoxelBone& bone) {
    // Walks a copy for the same reason as the overload above.
    const std::vector<DestructibleVoxelParts*> parts = bone.VoxelParts;
    for (DestructibleVoxelParts* p : parts) {
      if (p) p->ApplyDamage(damage);
    }
  });
}

void DestructibleVoxelBone::DestructAllParts(const DamageData* damageData) {
  RecursiveExec([damageData](DestructibleVoxelBone& bone) {
    const std::vector<DestructibleVoxelParts*> parts = bone.VoxelParts;
    for (DestructibleVoxelParts* p : parts) {
      if (p) p->Destruct(damageData);
    }
  });
  // Runs after the parts of the whole subtree, and breaks this bone's own block only. The parent
  // it is given comes from Initialize.
  if (_destructibleVoxelProxyBlock) {
    _destructibleVoxelProxyBlock->Break(_destructibleVoxelSkinnedMeshAttributes.PhysicsParent);
  }
}

std::vector<DestructibleVoxelBone*> DestructibleVoxelBone::GetAllBones() {
  std::vector<DestructibleVoxelBone*> bones;
  // Lists this bone first, then each child followed by its own descendants.
  RecursiveExec([&bones](DestructibleVoxelBone& bone) { bones.push_back(&bone); });
  return bones;
}

void DestructibleVoxelBone::RecursiveExec(const std::function<void(DestructibleVoxelBone&)>& func) {
  RecursiveExec(this, func);
}

// Visits a bone before its children. Children must form a tree, since a loop in it would never end
// the recursion. The list is read after func returns, so func must not change the Children of a
// bone being walked.
void DestructibleVoxelBone::RecursiveExec(DestructibleVoxelBone* targetBone,
                                          const std::function<void(DestructibleVoxelBone&)>& func) {
  if (!targetBone) return;
  func(*targetBone);
  for (DestructibleVoxelBone* child : targetBone->Children) {
    if (child) RecursiveExec(child, func);
  }
}

DestructibleVoxelBone& DestructibleVoxelBone::BuildBone(engine::Transform& rootTransform) {
  engine::SceneObject& root = rootTransform.Object();
  // Reuses a bone already on the object, but AddChildBone does not look for duplicates, so
  // building the same tree twice would list each child twice.
  auto* bone = root.GetComponent<DestructibleVoxelBone>();
  if (!bone) bone = &root.AddComponent<DestructibleVoxelBone>();
  for (engine::Transform* child : rootTransform.Children()) {
    DestructibleVoxelBone& childBone = BuildBone(*child);
    bone->AddChildBone(&childBone);
  }
  return *bone;
}

void DestructibleVoxelBone::AddChildBone(DestructibleVoxelBone* bone) {
  Children.push_back(bone);
  if (bone) bone->Parent = this;
}

bool DestructibleVoxelBone::CanDestructBone() const {
  // A bone without parts can always go. This also covers a bone that began with none, so the
  // division below has a positive count.
  if (_currentPartsNum <= 0) return true;
  const float rate =
      _defaultPartsNum > 0
          ? std::clamp(static_cast<float>(_currentPartsNum) / static_cast<float>(_defaultPartsNum), 0.0f,
                       1.0f)
          : 0.0f;
  // With the single-part option one loss is enough: 9 of 10 parts gives 0.9, below 1. Otherwise
  // the share must fall under the set rate: at a rate of 0.5, 5 of 10 holds and 4 of 10 breaks.
  if (_destructibleVoxelBoneAttributes.EnabledDestructBoneWithSingleParts) return rate < 1.0f;
  return rate < _destructibleVoxelBoneAttributes.AutoBreakRateByExistsPartsRate;
}

void DestructibleVoxelBone::BindFields(engine::FieldReader& fields) {
  fields.RefList("Children", Children);
  fields.Ref("Parent", Parent);
  fields.RefList("VoxelParts", VoxelParts);
  fields.Field("_enabledChainDestructibleChildren", _enabledChainDestructibleChildren);
  fields.Ref("_destructibleVoxelProxyBlock", _destructibleVoxelProxyBlock);
  fields.Field("_initialPartsHitPoint", _initialPartsHitPoint);
  fields.Field("_vertexCount", _vertexCount);
  fields.Field("_partsCount", _partsCount);
}

}  // namespace MeshVoxelization
