/*
 * Sets up a boneless destructible mesh and ends it, adding its own attribute record to the work of
 * the base mesh.
 */
#include "voxel/DestructibleVoxelStaticMesh.h"

#include "voxel/VoxelFieldBinding.h"

namespace MeshVoxelization {

void DestructibleVoxelStaticMesh::Initialize(
    const DestructibleVoxelStaticMeshAttributes* destructibleVoxelStaticMeshAttributes,
    const DestructibleVoxelPartsAttributes* destructibleVoxelPartsAttributes) {
  if (destructibleVoxelStaticMeshAttributes)
    _destructibleVoxelStaticMeshAttributes = *destructibleVoxelStaticMeshAttributes;
  // The base receives the stored member, not the caller's pointer, so a null argument still
  // configures the mesh from the record already held, for instance one that BindFields filled.
  DestructibleVoxelMesh::Initialize(&_destructibleVoxelStaticMeshAttributes,
                                    destructibleVoxelPartsAttributes);
  InitializeParts();
}

void DestructibleVoxelStaticMesh::Dead() {
  EmitDeadParticle();
  DestructibleVoxelMesh::Dead();
}

void DestructibleVoxelStaticMesh::BindFields(engine::FieldReader& fields) {
  DestructibleVoxelMesh::BindFields(fields);
  fields.Object("_destructibleVoxelStaticMeshAttributes", [this](engine::FieldReader& record) {
    BindMeshAttributes(record, _destructibleVoxelStaticMeshAttributes);
  });
}

}  // namespace MeshVoxelization
