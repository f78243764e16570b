#pragma once

#include <optional>

#include "voxel/VoxelAttributes.h"

namespace engine {
class FieldReader;
}

namespace MeshVoxelization {

class DestructibleVoxelSkinnedMesh;

// The optional records a component that sets a skinned voxel mesh up carries in its template, so
// a level can retune one character without a new mesh: the mesh's attributes, its bones' and its
// parts'. Every component that owns such a mesh reads them the same way, hence one place.
struct SkinnedMeshRecords {
  std::optional<DestructibleVoxelSkinnedMeshAttributes> Mesh;
  std::optional<DestructibleVoxelBoneAttributes> Bone;
  std::optional<DestructibleVoxelPartsAttributes> Parts;

  // Reads the mesh's record under `meshRecordName` (the components name it differently) and the
  // others under "_destructibleVoxelBoneAttributes" and "_destructibleVoxelPartsAttributes".
  void Bind(engine::FieldReader& fields, const char* meshRecordName);

  // Sets `mesh` up on its own: with these records, the mesh's own attributes where no mesh record
  // is given, and its debris under the registered PhysicsRoot when the attributes name no parent.
  void InitializeMesh(DestructibleVoxelSkinnedMesh& mesh) const;
};

}  // namespace MeshVoxelization
