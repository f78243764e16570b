/*
 * Connects a standing target to its skinned voxel mesh: Awake finds the mesh, sets it up from the
 * bound records and subscribes to its events, after which its death sets _isDead.
 */
#include "voxel/Enemy.h"

#include "engine/core/Log.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"

namespace MeshVoxelization {

void Enemy::Awake() {
  if (!_destructibleVoxelMesh)
    _destructibleVoxelMesh = Object().GetComponentInChildren<DestructibleVoxelSkinnedMesh>();
  // Without a mesh nothing is subscribed, so IsDead stays false for good.
  if (!_destructibleVoxelMesh) {
    engine::Log::Warning("[Enemy.Awake] no skinned voxel mesh on '" + Object().Name() + "'");
    return;
  }
  // Setup precedes the subscriptions, so events raised during it do not reach the handlers.
  _records.InitializeMesh(*_destructibleVoxelMesh);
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
  // The key names only the skinned mesh record; EnemyActiveRagdoll passes a different one.
  _records.Bind(fields, "_destructibleVoxelSkinnedMeshAttributes");
}

}  // namespace MeshVoxelization
