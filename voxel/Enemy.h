#pragma once

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "voxel/SkinnedMeshRecords.h"

namespace MeshVoxelization {

class DestructibleVoxelBone;
class DestructibleVoxelMesh;
class DestructibleVoxelParts;
class DestructibleVoxelSkinnedMesh;

// A bare voxel target: a character mesh that only stands and takes hits. When created it sets its
// skinned mesh up with its records (the mesh's own where it gives none) and watches it: death
// marks it dead; a lost part or bone needs nothing of it (the mesh handles its own debris), but
// the handlers are where a target that reacts to them would do so.
//
// Template fields: "_destructibleVoxelMesh" (a reference; the skinned mesh on this object or below
// it when left out), "_destructibleVoxelSkinnedMeshAttributes", "_destructibleVoxelBoneAttributes",
// "_destructibleVoxelPartsAttributes" (optional records).
class Enemy : public engine::Component {
 public:
  bool IsDead() const { return _isDead; }
  DestructibleVoxelSkinnedMesh* Mesh() const { return _destructibleVoxelMesh; }

  void OnDeadHandler(DestructibleVoxelMesh& mesh);
  void OnDestructedPartsHandler(DestructibleVoxelParts& /*parts*/) {}
  void OnDestructedBoneHandler(DestructibleVoxelBone& /*bone*/) {}

  void Awake() override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  DestructibleVoxelSkinnedMesh* _destructibleVoxelMesh = nullptr;
  SkinnedMeshRecords _records;
  bool _isDead = false;
  engine::EventSubscription _deadSubscription;
  engine::EventSubscription _destructedPartsSubscription;
  engine::EventSubscription _destructedBoneSubscription;
};

}  // namespace MeshVoxelization
