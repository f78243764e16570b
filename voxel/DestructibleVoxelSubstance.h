#pragma once

#include <optional>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "voxel/VoxelAttributes.h"

namespace MeshVoxelization {

class DestructibleVoxelMesh;
class DestructibleVoxelStaticMesh;

// Makes a prop work in a scene: when created it sets up its static mesh with its own records (the
// mesh's own when it gives none) and reports the prop's death.
//
// Template fields: "_destructibleVoxelStaticMesh" (a reference; the mesh on this object or below
// it when left out), "_destructibleVoxelStaticMeshAttributes", "_destructibleVoxelPartsAttributes"
// (optional records, plain values).
class DestructibleVoxelSubstance : public engine::Component {
 public:
  DestructibleVoxelStaticMesh* StaticMesh() const { return _destructibleVoxelStaticMesh; }
  void Dead();
  void OnDeadMeshHandler(DestructibleVoxelMesh& destructibleVoxelMesh);

  void Awake() override;
  void OnDestroy() override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  DestructibleVoxelStaticMesh* _destructibleVoxelStaticMesh = nullptr;
  std::optional<DestructibleVoxelStaticMeshAttributes> _destructibleVoxelStaticMeshAttributes;
  std::optional<DestructibleVoxelPartsAttributes> _destructibleVoxelPartsAttributes;
  engine::EventSubscription _deadSubscription;
};

}  // namespace MeshVoxelization
