/*
 * Turns damage to a voxel mesh into broken ragdoll joints while a constant force drives the spine.
 * Awake finds mesh and controller, sets up the mesh, subscribes and only then initialises the
 * controller. The controller and the spine body are optional, and each use checks for them.
 */
#include "voxel/EnemyActiveRagdoll.h"

#include "engine/core/Log.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"
#include "voxel/ActiveRagdollController.h"
#include "voxel/DestructibleVoxelBone.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"

namespace Game {

using MeshVoxelization::DestructibleVoxelBone;
using MeshVoxelization::DestructibleVoxelMesh;
using MeshVoxelization::DestructibleVoxelParts;

void EnemyActiveRagdoll::Awake() {
  if (!_destructibleVoxelMesh)
    _destructibleVoxelMesh =
        Object().GetComponentInChildren<MeshVoxelization::DestructibleVoxelSkinnedMesh>();
  if (!_activeRagdollController)
    _activeRagdollController = Object().GetComponentInChildren<MeshVoxelization::ActiveRagdollController>();
  if (!_destructibleVoxelMesh) {
    engine::Log::Warning("[EnemyActiveRagdoll.Awake] no skinned voxel mesh on '" + Object().Name() + "'");
    return;
  }
  _records.InitializeMesh(*_destructibleVoxelMesh);
  _deadSubscription = _destructibleVoxelMesh->OnDead.Subscribe([this](DestructibleVoxelMesh&) {
    _isDead = true;
    if (_activeRagdollController) _activeRagdollController->BreakAllJoint();
  });
  _partsSubscription =
      _destructibleVoxelMesh->OnDestructedParts.Subscribe([this](DestructibleVoxelParts& parts) {
        // The joint is found by the name of the bone's object, so those names must match what the
        // controller knows. One lost part is enough, and a bone that loses 5 parts asks 5 times,
        // so repeated requests for one joint are normal.
        if (_activeRagdollController && parts.ParentVoxelBone())
          _activeRagdollController->BreakJoint(parts.ParentVoxelBone()->Object().Name());
      });
  _boneSubscription = _destructibleVoxelMesh->OnDestructedBone.Subscribe([this](DestructibleVoxelBone& bone) {
    if (_activeRagdollController) _activeRagdollController->BreakJoint(bone.Object().Name());
  });
  // Not reached without a mesh, so the controller then stays uninitialised by this component.
  if (_activeRagdollController) _activeRagdollController->Initialize();
}

void EnemyActiveRagdoll::FixedUpdate() {
  // _moveForce starts at zero, so a template that leaves it out gives no push.
  if (_spineRigidbody) _spineRigidbody->AddForce(_moveForce, engine::ForceMode::Force);
}

void EnemyActiveRagdoll::BindFields(engine::FieldReader& fields) {
  fields.Ref("_destructibleVoxelMesh", _destructibleVoxelMesh);
  fields.Ref("_activeRagdollController", _activeRagdollController);
  fields.Ref("_spineRigidbody", _spineRigidbody);
  fields.Field("_moveForce", _moveForce);
  _records.Bind(fields, "_destructibleVoxelMeshAttributes");
}

}  // namespace Game
