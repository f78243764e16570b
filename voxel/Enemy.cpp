#include "voxel/Enemy.h"

#include "engine/core/Log.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"
#include "foundation/ServiceLocator.h"
#include "game/PhysicsRoot.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"
#include "voxel/VoxelFieldBinding.h"

namespace MeshVoxelization {

void Enemy::Awake() {
  if (!_destructibleVoxelMesh)
    _destructibleVoxelMesh = Object().GetComponentInChildren<DestructibleVoxelSkinnedMesh>();
  if (!_destructibleVoxelMesh) {
    engine::Log::Warning("[Enemy.Awake] no skinned voxel mesh on '" + Object().Name() + "'");
    return;
  }
  DestructibleVoxelSkinnedMeshAttributes attributes =
      _destructibleVoxelMeshAttributes.value_or(_destructibleVoxelMesh->SkinnedMeshAttributes());
  if (!attributes.PhysicsParent) {
    if (auto* root = Utilities::ServiceLocator::Resolve<Game::PhysicsRoot>())
      attributes.PhysicsParent = &root->GetTransform();
  }
  _destructibleVoxelMesh->Initialize(
      &attributes, _destructibleVoxelBoneAttributes ? &*_destructibleVoxelBoneAttributes : nullptr,
      _destructibleVoxelPartsAttributes ? &*_destructibleVoxelPartsAttributes : nullptr);
  _deadSubscription =
      _destructibleVoxelMesh->OnDead.Subscribe([this](DestructibleVoxelMesh& mesh) { OnDeadHandler(mesh); });
  _destructedPartsSubscription = _destructibleVoxelMesh->OnDestructedParts.Subscribe(
      [this](DestructibleVoxelParts& parts) { OnDestructedPartsHandler(parts); });
  _destructedBoneSubscription = _destructibleVoxelMesh->OnDestructedBone.Subscribe(
      [this](DestructibleVoxelBone& bone) { OnDestructedBoneHandler(bone); });
}

void Enemy::OnDeadHandler(DestructibleVoxelMesh& /*mesh*/) {
  _isDead = true;
}

void Enemy::BindFields(engine::FieldReader& fields) {
  fields.Ref("_destructibleVoxelMesh", _destructibleVoxelMesh);
  fields.Object("_destructibleVoxelSkinnedMeshAttributes", [this](engine::FieldReader& record) {
    _destructibleVoxelMeshAttributes.emplace();
    BindMeshAttributes(record, *_destructibleVoxelMeshAttributes);
    record.Field("EnabledChainDestructibleChildBones",
                 _destructibleVoxelMeshAttributes->EnabledChainDestructibleChildBones);
    record.Field("EnabledCricicalBones", _destructibleVoxelMeshAttributes->EnabledCricicalBones);
    record.RefList("CriticalBones", _destructibleVoxelMeshAttributes->CriticalBones);
  });
  fields.Object("_destructibleVoxelBoneAttributes", [this](engine::FieldReader& record) {
    _destructibleVoxelBoneAttributes.emplace();
    BindPlainFields(record, *_destructibleVoxelBoneAttributes);
  });
  fields.Object("_destructibleVoxelPartsAttributes", [this](engine::FieldReader& record) {
    _destructibleVoxelPartsAttributes.emplace();
    BindPlainFields(record, *_destructibleVoxelPartsAttributes);
  });
}

}  // namespace MeshVoxelization
