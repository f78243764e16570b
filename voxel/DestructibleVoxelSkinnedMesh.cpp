/*
 * Runs a voxel character's bones: it collects them, listens for their loss, decides when the
 * character dies and tests its parts for severed cut lines. Initialize has to come first, because
 * it stores the attribute records and fills _voxelBones and _boneSubscriptions, which share one
 * index per bone. A lost bone then reaches OnDestructedVoxelBoneHandler, which tells outside
 * listeners and may call Dead. FixedUpdate is the second path to destruction: it walks _voxelParts
 * a few at a time and can bring down a whole bone, provided PrepareSplitter has supplied bones to
 * consider.
 */
#include "voxel/DestructibleVoxelSkinnedMesh.h"

#include <algorithm>
#include <functional>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Physics3DWorld.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "voxel/DestructibleVoxelParticle.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/DestructibleVoxelProxyBlockHead.h"
#include "voxel/VoxelFieldBinding.h"

namespace MeshVoxelization {

void DestructibleVoxelSkinnedMesh::Initialize(
    const DestructibleVoxelSkinnedMeshAttributes* destructibleVoxelSkinnedMeshAttributes,
    const DestructibleVoxelBoneAttributes* destructibleVoxelBoneAttributes,
    const DestructibleVoxelPartsAttributes* destructibleVoxelPartsAttributes) {
  SetRootBone(nullptr);
  // The records are copied before anything else is set up, since the base class and every bone
  // below are given these stored copies, not the caller's pointers. A null argument therefore
  // falls back to what BindFields or an earlier call left here.
  if (destructibleVoxelSkinnedMeshAttributes)
    _destructibleVoxelSkinnedMeshAttributes = *destructibleVoxelSkinnedMeshAttributes;
  if (destructibleVoxelBoneAttributes) _destructibleVoxelBoneAttributes = *destructibleVoxelBoneAttributes;
  DestructibleVoxelMesh::Initialize(&_destructibleVoxelSkinnedMeshAttributes,
                                    destructibleVoxelPartsAttributes);

  // The list is rebuilt depth first, parents before children. An inactive object ends the walk
  // there, so bones below it are left out even if they are active themselves.
  _voxelBones.clear();
  std::function<void(engine::SceneObject&)> walk = [&](engine::SceneObject& object) {
    if (!object.IsActiveSelf()) return;
    for (const auto& c : object.Components()) {
      if (auto* bone = dynamic_cast<DestructibleVoxelBone*>(c.get()); bone && !c->IsDestroying())
        _voxelBones.push_back(bone);
    }
    for (engine::Transform* child : object.GetTransform().Children()) walk(child->Object());
  };
  walk(Object());

  // Filled in the same order as _voxelBones: entry i belongs to bone i.
  // OnDestructedVoxelBoneHandler relies on this to find the subscription to release, so neither
  // list may be reordered or filtered alone.
  _boneSubscriptions.clear();
  for (DestructibleVoxelBone* bone : _voxelBones) {
    bone->Initialize(this, _destructibleVoxelSkinnedMeshAttributes, _destructibleVoxelBoneAttributes);
    _boneSubscriptions.push_back(bone->OnDestructed.Subscribe(
        [this](DestructibleVoxelBone& lost) { OnDestructedVoxelBoneHandler(lost); }));
  }
  InitializeParts();
  // Comes last because it pairs the proxy blocks of the collected bones with the colliders of
  // _voxelParts.
  IgnoreProxyBlockContacts();
}

void DestructibleVoxelSkinnedMesh::IgnoreProxyBlockContacts() {
  // A proxy block sits inside its limb, overlapping the parts around it: as two triggers (one on a
  // kinematic body) they would report touching every step for nothing. Loose blocks and parts
  // then pass through each other, which nobody sees among the debris.
  engine::Physics3DWorld& world = engine::Physics3DWorld::Of(GetScene());
  for (DestructibleVoxelBone* bone : _voxelBones) {
    const DestructibleVoxelProxyBlock* block = bone->ProxyBlock();
    engine::Collider* blockCollider = block ? block->Collider() : nullptr;
    // Only pairs in which both colliders are triggers are ignored; a solid block or part keeps its
    // contacts. The cost is blocks times parts: 10 blocks and 200 parts make up to 2000 calls,
    // spent once at setup.
    if (!blockCollider || !blockCollider->IsTrigger()) continue;
    for (DestructibleVoxelParts* parts : _voxelParts) {
      if (parts->Collider() && parts->Collider()->IsTrigger())
        world.IgnoreCollision(*blockCollider, *parts->Collider());
    }
  }
}

void DestructibleVoxelSkinnedMesh::SetRootBone(DestructibleVoxelBone* rootBone) {
  if (rootBone) {
    _rootBone = rootBone;
    return;
  }
  if (_rootBone) return;
  for (engine::Transform* child : GetTransform().Children()) {
    if (auto* bone = child->Object().GetComponent<DestructibleVoxelBone>()) {
      _rootBone = bone;
      return;
    }
  }
  // The root stays null here, which is allowed: GetAliveBones then falls back to the collected
  // bones.
  engine::Log::Warning("invalid root voxel bone");
}

// Turns transforms into bones, adding to the lists already held. A missing transform or one
// without a bone stays as a null entry, which FixedUpdate skips.
void DestructibleVoxelSkinnedMesh::PrepareSplitter(
    const std::vector<DestructibleVoxelBoneTransformSplitterList>& lists) {
  for (const DestructibleVoxelBoneTransformSplitterList& list : lists) {
    DestructibleVoxelBoneSplitterList bones;
    for (engine::Transform* t : list.ConsiderBones) {
      bones.ConsiderBones.push_back(t ? t->Object().GetComponent<DestructibleVoxelBone>() : nullptr);
    }
    _destructibleVoxelBoneSplitterLists.push_back(std::move(bones));
  }
}

const WeaponAnchorInfo* DestructibleVoxelSkinnedMesh::GetWeaponAnchorInfo(
    WeaponAnchorTypes weaponAnchorType) const {
  const auto index = static_cast<size_t>(weaponAnchorType);
  // The cast to an unsigned index lets one comparison reject negative values too. The pointer
  // leads into the vector, so it must not be kept across a new BindFields.
  return index < _weaponAnchorInfos.size() ? &_weaponAnchorInfos[index] : nullptr;
}

std::vector<DestructibleVoxelBone*> DestructibleVoxelSkinnedMesh::GetAliveBones() const {
  std::vector<DestructibleVoxelBone*> alive;
  if (_rootBone) {
    DestructibleVoxelBone::RecursiveExec(_rootBone, [&alive](DestructibleVoxelBone& bone) {
      if (bone.CurrentPartsNum() >= 1) alive.push_back(&bone);
    });
  } else {
    // Without a root the bones found at initialisation stand for the tree, so a model authored
    // without one still dies only when its bones are really gone.
    for (DestructibleVoxelBone* bone : _voxelBones) {
      if (bone->CurrentPartsNum() >= 1) alive.push_back(bone);
    }
  }
  return alive;
}

DestructibleVoxelBone* DestructibleVoxelSkinnedMesh::PickAliveBone() const {
  const std::vector<DestructibleVoxelBone*> alive = GetAliveBones();
  if (alive.empty()) return nullptr;
  // Relies on Range leaving out its upper bound: with 3 bones alive the index is 0, 1 or 2. The
  // empty case has to return earlier, as it has no valid index.
  return alive[static_cast<size_t>(GetRuntime().Rng.Range(0, static_cast<int>(alive.size())))];
}

// True only when the part has a parent bone, which lets TryDestructAllParts use that bone without
// a null check of its own.
bool DestructibleVoxelSkinnedMesh::EnabledDestructAllParts(const DestructibleVoxelParts& parts,
                                                           const DamageData* /*damageData*/) const {
  const DestructibleVoxelBone* bone = parts.ParentVoxelBone();
  return bone && bone->CanDestructBone() && bone->EnabledChainDestructibleChildren();
}

void DestructibleVoxelSkinnedMesh::TryDestructAllParts(DestructibleVoxelParts& parts,
                                                       const DamageData* damageData) {
  if (!_destructibleVoxelSkinnedMeshAttributes.EnabledChainDestructibleChildBones) return;
  if (!EnabledDestructAllParts(parts, damageData)) return;
  parts.ParentVoxelBone()->DestructAllParts(damageData);
}

void DestructibleVoxelSkinnedMesh::OnDestructedVoxelBoneHandler(DestructibleVoxelBone& bone) {
  const auto at = std::find(_voxelBones.begin(), _voxelBones.end(), &bone);
  // Released before listeners run, so a further event from this bone no longer arrives here.
  if (at != _voxelBones.end()) _boneSubscriptions[static_cast<size_t>(at - _voxelBones.begin())].Reset();
  OnDestructedBone.Invoke(bone);
  if (_destructibleVoxelSkinnedMeshAttributes.EnabledCricicalBones) {
    const auto& critical = _destructibleVoxelSkinnedMeshAttributes.CriticalBones;
    // Null entries count as lost: with a list of one head bone and one null, losing the head is
    // enough. An empty list also passes, so the first bone lost is then fatal.
    const bool allLost = std::all_of(critical.begin(), critical.end(),
                                     [](const DestructibleVoxelBone* b) { return !b || b->IsDestructed(); });
    if (allLost) {
      Dead();
      return;
    }
  }
  if (GetAliveBones().empty()) Dead();
}

// Several paths can lead here, and the _isDead test keeps the particles from being emitted again
// after death. They are emitted before the base class handles the death.
void DestructibleVoxelSkinnedMesh::Dead() {
  if (_isDead) return;
  EmitDeadParticle();
  DestructibleVoxelMesh::Dead();
}

void DestructibleVoxelSkinnedMesh::EmitDeadParticle() {
  std::vector<DestructibleVoxelBone*> alive = GetAliveBones();
  engine::Random& rng = GetRuntime().Rng;
  // A Fisher-Yates shuffle from the back: with 4 bones, slot 3 swaps with one of 0 to 3, slot 2
  // with one of 0 to 2, slot 1 with 0 or 1. It draws from the runtime's shared generator even when
  // there is no pool, so moving it below the check would change later random results.
  for (size_t i = alive.size(); i > 1; --i) {
    const auto j = static_cast<size_t>(rng.Range(0, static_cast<int>(i)));
    std::swap(alive[i - 1], alive[j]);
  }
  if (!_particlesPool) return;
  // One burst per bone, at most as many as the pool has objects. With 5 objects and 12 bones the
  // first 5 shuffled bones are used; with no bone alive nothing is emitted.
  const size_t n = std::min(_particlesPool->PoolObjects().size(), alive.size());
  for (size_t i = 0; i < n; ++i) {
    if (DestructibleVoxelParts* parts = alive[i]->PickAliveParts()) {
      EmitParticle(DestructibleVoxelParticleParams(parts->WorldCenterPosition()),
                   _destructibleVoxelSkinnedMeshAttributes.DeadParticleShapeRadius);
    }
  }
}

void DestructibleVoxelSkinnedMesh::FixedUpdate() {
  // Placed before the _isDead test, so the head keeps turning after death.
  if (_headProxyBlock) _headProxyBlock->LookAtCamera();
  if (_isDead || _destructibleVoxelBoneSplitterLists.empty() || _voxelParts.empty()) return;
  const int limit = _destructibleVoxelSkinnedMeshAttributes.CheckSameLineNumLimit;
  for (int i = 0; i < limit; ++i) {
    // The index carries over between steps, so the parts take turns. With 10 parts and a limit of
    // 4, a step that ends at index 7 is followed by 8, 9, 0 and 1, and each part is tested within
    // 3 steps. The empty test above also prevents a modulo by zero.
    _currentCheckSameLinePartsIndex =
        (_currentCheckSameLinePartsIndex + 1) % static_cast<int>(_voxelParts.size());
    DestructibleVoxelParts* parts = _voxelParts[static_cast<size_t>(_currentCheckSameLinePartsIndex)];
    if (!parts->IsSameLineDestructed()) continue;
    for (const DestructibleVoxelBoneSplitterList& list : _destructibleVoxelBoneSplitterLists) {
      for (DestructibleVoxelBone* bone : list.ConsiderBones) {
        if (!bone || bone != parts->ParentVoxelBone()) continue;
        if (_destructibleVoxelSkinnedMeshAttributes.EnabledChainDestructibleChildBones &&
            bone->EnabledChainDestructibleChildren()) {
          // No hit lies behind this, hence the null damage data. Unlike TryDestructAllParts, this
          // path does not ask CanDestructBone.
          bone->DestructAllParts(nullptr);
        }
      }
    }
    // Losing a bone can end in Dead through the handler above, and the remaining tests are then
    // pointless.
    if (_isDead) return;
  }
}

void DestructibleVoxelSkinnedMesh::BindFields(engine::FieldReader& fields) {
  DestructibleVoxelMesh::BindFields(fields);
  fields.Ref("_rootBone", _rootBone);
  fields.Ref("_headProxyBlock", _headProxyBlock);
  fields.ObjectList("_weaponAnchorInfos", [this](engine::FieldReader& item, size_t index) {
    // Clearing at the first entry makes a newly read list replace the old one.
    if (index == 0) _weaponAnchorInfos.clear();
    WeaponAnchorInfo info;
    item.Field("WeaponAnchorType", info.WeaponAnchorType);
    item.Ref("TargetTransform", info.TargetTransform);
    // GetWeaponAnchorInfo looks anchors up by position, so type and index must agree: type 1 at
    // index 2 is reported as a failure.
    if (static_cast<size_t>(info.WeaponAnchorType) != index) {
      item.Fail("WeaponAnchorType", "the entry at index " + std::to_string(index) +
                                        " must have anchor type " + std::to_string(index));
    }
    _weaponAnchorInfos.push_back(info);
  });
  fields.Object("_destructibleVoxelSkinnedMeshAttributes", [this](engine::FieldReader& record) {
    BindSkinnedMeshAttributes(record, _destructibleVoxelSkinnedMeshAttributes);
  });
  fields.Field("_destructibleVoxelBoneAttributes", _destructibleVoxelBoneAttributes);
}

void BindSkinnedMeshAttributes(engine::FieldReader& fields, DestructibleVoxelSkinnedMeshAttributes& record) {
  BindMeshAttributes(fields, record);
  fields.Field("EnabledChainDestructibleChildBones", record.EnabledChainDestructibleChildBones);
  // The key is spelled as templates must write it; changing it here alone would leave their value
  // unread.
  fields.Field("EnabledCricicalBones", record.EnabledCricicalBones);
  fields.RefList("CriticalBones", record.CriticalBones);
}

}  // namespace MeshVoxelization
