#pragma once

#include <functional>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "voxel/DamageData.h"
#include "voxel/VoxelAttributes.h"

namespace engine {
class Transform;
}

namespace MeshVoxelization {

class ActiveRagdollJoint;
class DestructibleVoxelParts;
class DestructibleVoxelProxyBlock;
class DestructibleVoxelSkinnedMesh;

// A cut line: the bones whose parts, once all gone from a ring, sever the limb.
struct DestructibleVoxelBoneSplitterList {
  std::vector<DestructibleVoxelBone*> ConsiderBones;
};
// The authoring form of the same list, by transform.
struct DestructibleVoxelBoneTransformSplitterList {
  std::vector<engine::Transform*> ConsiderBones;
};

// One bone of a voxel character: the parts that sit on that limb and the bones below it. A bone
// that has lost too many parts (or whose cut line is severed, see DestructibleVoxelSkinnedMesh)
// breaks off with all its child bones; it is lost for good once its last part is gone.
//
// Template fields (authored): "Children", "Parent", "VoxelParts" (references to bones and parts of
// the same model), "_enabledChainDestructibleChildren", "_destructibleVoxelProxyBlock",
// "_initialPartsHitPoint", "_vertexCount", "_partsCount". All references are observers of
// components the model's tree owns.
class DestructibleVoxelBone : public engine::Component {
 public:
  std::vector<DestructibleVoxelBone*> Children;
  DestructibleVoxelBone* Parent = nullptr;
  std::vector<DestructibleVoxelParts*> VoxelParts;

  void Initialize(DestructibleVoxelSkinnedMesh* destructibleVoxelSkinnedMesh,
                  const DestructibleVoxelSkinnedMeshAttributes& destructibleVoxelSkinnedMeshAttributes,
                  const DestructibleVoxelBoneAttributes& destructibleVoxelBoneAttributes);

  // The ragdoll joint of the nearest ancestor object (transform parents, not bones) that has one.
  MeshVoxelization::ActiveRagdollJoint* GetActiveRagdollJointInParents() const;
  void SetProxyBlock(DestructibleVoxelProxyBlock* proxyBlock);
  void InitProxyBlock();
  DestructibleVoxelParts* PickAliveParts() const;
  glm::vec3 PickPartsInitialPosition() const;
  // One of this bone's parts broke (told by the owning mesh).
  void OnDestructedParts(DestructibleVoxelParts& parts);
  // A flying part joins this bone: it hangs under the bone's object from now on.
  void JoinParts(DestructibleVoxelParts& parts);
  // Every part of this bone and of its descendants takes the full damage.
  void ApplyDamage(const DamageData& damageData);
  void ApplyDamage(float damage);
  // Breaks this bone off with all its descendants.
  void DestructAllParts(const DamageData* damageData);
  std::vector<DestructibleVoxelBone*> GetAllBones();
  void RecursiveExec(const std::function<void(DestructibleVoxelBone&)>& func);
  static void RecursiveExec(DestructibleVoxelBone* targetBone,
                            const std::function<void(DestructibleVoxelBone&)>& func);

  // Authoring: a bone component on `rootTransform`'s object with the whole tree built below it.
  static DestructibleVoxelBone& BuildBone(engine::Transform& rootTransform);
  void AddChildBone(DestructibleVoxelBone* bone);
  void SetVertexCount(int count) { _vertexCount = count; }
  void SetPartsCount(int count) { _partsCount = count; }
  void SetEnabledChainDestructibleChildren(bool enabled) { _enabledChainDestructibleChildren = enabled; }
  void SetInitialPartsHitPoint(float hitPoint) { _initialPartsHitPoint = hitPoint; }

  DestructibleVoxelSkinnedMesh* OwnerDestructibleVoxelSkinnedMesh() const {
    return _ownerDestructibleVoxelSkinnedMesh;
  }
  bool IsDestructed() const { return _isDestructed; }
  MeshVoxelization::ActiveRagdollJoint* ActiveRagdollJoint() const { return _activeRagdollJoint; }
  float InitialPartsHitPoint() const { return _initialPartsHitPoint; }
  int VertexCount() const { return _vertexCount; }
  int PartsCount() const { return _partsCount; }
  bool EnabledChainDestructibleChildren() const { return _enabledChainDestructibleChildren; }
  int InitialPartsNum() const { return _defaultPartsNum; }
  int CurrentPartsNum() const { return _currentPartsNum; }
  bool IsEmptyParts() const { return _currentPartsNum <= 0; }
  bool CanDestructBone() const;
  DestructibleVoxelProxyBlock* ProxyBlock() const { return _destructibleVoxelProxyBlock; }

  // The bone has lost its last part.
  engine::Event<DestructibleVoxelBone&> OnDestructed;

  void BindFields(engine::FieldReader& fields) override;

 private:
  bool _enabledChainDestructibleChildren = true;
  DestructibleVoxelProxyBlock* _destructibleVoxelProxyBlock = nullptr;
  float _initialPartsHitPoint = -1.0f;
  int _vertexCount = -1;
  int _partsCount = -1;
  int _defaultPartsNum = 0;
  int _currentPartsNum = 0;
  MeshVoxelization::ActiveRagdollJoint* _activeRagdollJoint = nullptr;
  DestructibleVoxelSkinnedMeshAttributes _destructibleVoxelSkinnedMeshAttributes;
  DestructibleVoxelBoneAttributes _destructibleVoxelBoneAttributes;
  std::vector<glm::vec3> _partsInitialLocalPositions;
  DestructibleVoxelSkinnedMesh* _ownerDestructibleVoxelSkinnedMesh = nullptr;
  bool _isDestructed = false;
};

}  // namespace MeshVoxelization
