#pragma once

#include <optional>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "voxel/VoxelAttributes.h"

namespace MeshVoxelization {

class DestructibleVoxelSkinnedMesh;

// A bare voxel target: a character mesh that only stands and takes hits. When created it sets its
// skinned mesh up with its records (the mesh's own where it gives none).
//
// Template fields: "_destructibleVoxelMesh" (a reference; the skinned mesh on this object or below
// it when left out), "_destructibleVoxelSkinnedMeshAttributes", "_destructibleVoxelBoneAttributes",
// "_destructibleVoxelPartsAttributes" (optional records).
class Enemy : public engine::Component {
 public:
  bool IsDead() const { return _isDead; }
  DestructibleVoxelSkinnedMesh* Mesh() const { return _destructibleVoxelMesh; }

  void Awake() override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  DestructibleVoxelSkinnedMesh* _destructibleVoxelMesh = nullptr;
  std::optional<DestructibleVoxelSkinnedMeshAttributes> _destructibleVoxelMeshAttributes;
  std::optional<DestructibleVoxelBoneAttributes> _destructibleVoxelBoneAttributes;
  std::optional<DestructibleVoxelPartsAttributes> _destructibleVoxelPartsAttributes;
  bool _isDead = false;
  engine::EventSubscription _deadSubscription;
};

}  // namespace MeshVoxelization
