#pragma once

#include "voxel/DestructibleVoxelMesh.h"

namespace MeshVoxelization {

// A prop: a destructible mesh whose parts hang directly under it, without bones. Scenes wrap it in
// a DestructibleVoxelSubstance, which sets it up.
//
// Template fields: those of DestructibleVoxelMesh, and "_destructibleVoxelStaticMeshAttributes".
class DestructibleVoxelStaticMesh : public DestructibleVoxelMesh {
 public:
  // Stores the records given (null keeps the present ones) and wires the parts.
  void Initialize(const DestructibleVoxelStaticMeshAttributes* destructibleVoxelStaticMeshAttributes,
                  const DestructibleVoxelPartsAttributes* destructibleVoxelPartsAttributes);

  // A prop has no bones to break off.
  void TryDestructAllParts(DestructibleVoxelParts& /*parts*/, const DamageData* /*damageData*/) override {}
  void Dead() override;
  void EmitDeadParticle() override {}

  const DestructibleVoxelStaticMeshAttributes& StaticMeshAttributes() const {
    return _destructibleVoxelStaticMeshAttributes;
  }

  void BindFields(engine::FieldReader& fields) override;

 private:
  DestructibleVoxelStaticMeshAttributes _destructibleVoxelStaticMeshAttributes;
};

}  // namespace MeshVoxelization
