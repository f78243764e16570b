/*
 * Reads up to three optional attribute records from a template and hands them to a skinned voxel
 * mesh when it is set up. A record absent from the template stays empty.
 */
#include "voxel/SkinnedMeshRecords.h"

#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"
#include "foundation/ServiceLocator.h"
#include "game/PhysicsRoot.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"
#include "voxel/VoxelFieldBinding.h"

namespace MeshVoxelization {

void SkinnedMeshRecords::Bind(engine::FieldReader& fields, const char* meshRecordName) {
  fields.Object(meshRecordName, [this](engine::FieldReader& record) {
    Mesh.emplace();
    BindSkinnedMeshAttributes(record, *Mesh);
  });
  fields.Object("_destructibleVoxelBoneAttributes", [this](engine::FieldReader& record) {
    Bone.emplace();
    BindPlainFields(record, *Bone);
  });
  fields.Object("_destructibleVoxelPartsAttributes", [this](engine::FieldReader& record) {
    Parts.emplace();
    BindPlainFields(record, *Parts);
  });
}

void SkinnedMeshRecords::InitializeMesh(DestructibleVoxelSkinnedMesh& mesh) const {
  // A mesh record replaces the mesh's own attributes whole, not field by field. Working on a copy
  // lets the parent be filled in below without changing either source.
  DestructibleVoxelSkinnedMeshAttributes attributes = Mesh.value_or(mesh.SkinnedMeshAttributes());
  if (!attributes.PhysicsParent) {
    if (auto* root = Utilities::ServiceLocator::Resolve<Game::PhysicsRoot>())
      attributes.PhysicsParent = &root->GetTransform();
  }
  // The first pointer is to a local, valid only during this call.
  mesh.Initialize(&attributes, Bone ? &*Bone : nullptr, Parts ? &*Parts : nullptr);
}

}  // namespace MeshVoxelization
