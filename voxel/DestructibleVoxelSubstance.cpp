/*
 * Prepares a static voxel mesh for play and logs its death. BindFields fills the optional records,
 * then Awake finds the mesh, settles which records apply, initialises it and subscribes to its
 * death event. Without a mesh Awake stops early, and Dead then does nothing.
 */
#include "voxel/DestructibleVoxelSubstance.h"

#include "engine/core/Log.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"
#include "foundation/ServiceLocator.h"
#include "game/PhysicsRoot.h"
#include "voxel/DestructibleVoxelStaticMesh.h"
#include "voxel/VoxelFieldBinding.h"

namespace MeshVoxelization {

void DestructibleVoxelSubstance::Awake() {
  if (!_destructibleVoxelStaticMesh)
    _destructibleVoxelStaticMesh = Object().GetComponentInChildren<DestructibleVoxelStaticMesh>();
  if (!_destructibleVoxelStaticMesh) {
    engine::Log::Warning("[DestructibleVoxelSubstance.Awake] no static mesh on '" + Object().Name() + "'");
    return;
  }
  // The choice is between whole records: one given here replaces the mesh's own entirely, with no
  // merging by field. It is a local copy, so the parent filled in below does not alter the stored
  // optional.
  DestructibleVoxelStaticMeshAttributes attributes =
      _destructibleVoxelStaticMeshAttributes.value_or(_destructibleVoxelStaticMesh->StaticMeshAttributes());
  // Loose parts and dust collect under the scene's debris root when it has one.
  if (!attributes.PhysicsParent) {
    if (auto* root = Utilities::ServiceLocator::Resolve<Game::PhysicsRoot>())
      attributes.PhysicsParent = &root->GetTransform();
  }
  _destructibleVoxelStaticMesh->Initialize(
      &attributes, _destructibleVoxelPartsAttributes ? &*_destructibleVoxelPartsAttributes : nullptr);
  _deadSubscription = _destructibleVoxelStaticMesh->OnDead.Subscribe(
      [this](DestructibleVoxelMesh& mesh) { OnDeadMeshHandler(mesh); });
}

void DestructibleVoxelSubstance::OnDestroy() {
  // The handler captures this component, so the subscription has to end before the component goes
  // away.
  _deadSubscription.Reset();
}

void DestructibleVoxelSubstance::Dead() {
  if (_destructibleVoxelStaticMesh) _destructibleVoxelStaticMesh->Dead();
}

void DestructibleVoxelSubstance::OnDeadMeshHandler(DestructibleVoxelMesh& destructibleVoxelMesh) {
  engine::Log::Info("[DestructibleVoxelSubstance.OnDeadMeshHandler] " +
                    destructibleVoxelMesh.Object().Name());
}

void DestructibleVoxelSubstance::BindFields(engine::FieldReader& fields) {
  fields.Ref("_destructibleVoxelStaticMesh", _destructibleVoxelStaticMesh);
  fields.Object("_destructibleVoxelStaticMeshAttributes", [this](engine::FieldReader& record) {
    // A fresh record starts from the struct's defaults, so a key the template leaves out gets the
    // default, not the mesh's value.
    _destructibleVoxelStaticMeshAttributes.emplace();
    BindMeshAttributes(record, *_destructibleVoxelStaticMeshAttributes);
  });
  fields.Object("_destructibleVoxelPartsAttributes", [this](engine::FieldReader& record) {
    _destructibleVoxelPartsAttributes.emplace();
    BindPlainFields(record, *_destructibleVoxelPartsAttributes);
  });
}

}  // namespace MeshVoxelization
