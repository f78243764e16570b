#pragma once

#include <vector>

#include "voxel/DestructibleVoxelMesh.h"

namespace engine {
class Transform;
}

namespace MeshVoxelization {

class DestructibleVoxelProxyBlockHead;

// A voxel character: a destructible mesh whose parts hang under a tree of bones that follows the
// character's skeleton. A bone that has lost its share of parts, or whose cut line is severed,
// breaks off with its child bones; the character dies when its critical bones are gone, when no
// bone has a part left, or when too few voxels remain. Character components initialise it; the
// engine calls its fixed step (the head turn and the cut-line test, a few parts per step).
//
// Template fields: those of DestructibleVoxelMesh, and "_rootBone", "_headProxyBlock",
// "_weaponAnchorInfos" ([{"WeaponAnchorType": n, "TargetTransform": ref}], index = type),
// "_destructibleVoxelSkinnedMeshAttributes" (plain values, plus "CriticalBones" as references),
// "_destructibleVoxelBoneAttributes".
class DestructibleVoxelSkinnedMesh : public DestructibleVoxelMesh {
 public:
  // Stores each record given (null keeps the present one) and initialises bones and parts.
  void Initialize(const DestructibleVoxelSkinnedMeshAttributes* destructibleVoxelSkinnedMeshAttributes,
                  const DestructibleVoxelBoneAttributes* destructibleVoxelBoneAttributes,
                  const DestructibleVoxelPartsAttributes* destructibleVoxelPartsAttributes);

  // With null, keeps the present root or takes the first direct child bone.
  void SetRootBone(DestructibleVoxelBone* rootBone);
  void SetVoxelProxyBlockHead(DestructibleVoxelProxyBlockHead* headProxyBlock) {
    _headProxyBlock = headProxyBlock;
  }
  void PrepareSplitter(const std::vector<DestructibleVoxelBoneTransformSplitterList>& lists);

  // The anchor of that type (index = its number), or null when the list has no such entry.
  const WeaponAnchorInfo* GetWeaponAnchorInfo(WeaponAnchorTypes weaponAnchorType) const;
  std::vector<DestructibleVoxelBone*> GetAliveBones() const;
  DestructibleVoxelBone* PickAliveBone() const;
  bool EnabledDestructAllParts(const DestructibleVoxelParts& parts, const DamageData* damageData) const;

  void Dead() override;
  void EmitDeadParticle() override;
  void TryDestructAllParts(DestructibleVoxelParts& parts, const DamageData* damageData) override;

  void OnDestructedVoxelBoneHandler(DestructibleVoxelBone& bone);

  DestructibleVoxelBone* RootBone() const { return _rootBone; }
  const std::vector<DestructibleVoxelBone*>& VoxelBones() const { return _voxelBones; }
  const std::vector<DestructibleVoxelBoneSplitterList>& SplitterLists() const {
    return _destructibleVoxelBoneSplitterLists;
  }
  int CurrentCheckSameLinePartsIndex() const { return _currentCheckSameLinePartsIndex; }
  const DestructibleVoxelSkinnedMeshAttributes& SkinnedMeshAttributes() const {
    return _destructibleVoxelSkinnedMeshAttributes;
  }

  // A bone has lost its last part.
  engine::Event<DestructibleVoxelBone&> OnDestructedBone;

  void FixedUpdate() override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  void IgnoreProxyBlockContacts();

  DestructibleVoxelBone* _rootBone = nullptr;
  DestructibleVoxelProxyBlockHead* _headProxyBlock = nullptr;
  std::vector<WeaponAnchorInfo> _weaponAnchorInfos;
  DestructibleVoxelSkinnedMeshAttributes _destructibleVoxelSkinnedMeshAttributes;
  DestructibleVoxelBoneAttributes _destructibleVoxelBoneAttributes;
  std::vector<DestructibleVoxelBone*> _voxelBones;
  std::vector<engine::EventSubscription> _boneSubscriptions;
};

}  // namespace MeshVoxelization
