#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "voxel/SkinnedMeshRecords.h"

namespace engine {
class Rigidbody;
}

namespace MeshVoxelization {
class ActiveRagdollController;
class DestructibleVoxelSkinnedMesh;
}  // namespace MeshVoxelization

namespace Game {

// A minimal self-propelled voxel body: an active ragdoll that pushes its spine with a steady force
// every fixed step, loses the joint of every bone that loses a part or dies, and collapses when
// its mesh dies. When created it sets its skinned mesh up with its records (the mesh's own where
// it gives none) and initialises its ragdoll controller.
//
// Template fields: "_destructibleVoxelMesh", "_activeRagdollController", "_spineRigidbody"
// (references), "_moveForce", "_destructibleVoxelMeshAttributes", "_destructibleVoxelBoneAttributes",
// "_destructibleVoxelPartsAttributes".
class EnemyActiveRagdoll : public engine::Component {
 public:
  bool IsDead() const { return _isDead; }
  MeshVoxelization::DestructibleVoxelSkinnedMesh* Mesh() const { return _destructibleVoxelMesh; }
  MeshVoxelization::ActiveRagdollController* Controller() const { return _activeRagdollController; }

  void Awake() override;
  void FixedUpdate() override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  MeshVoxelization::DestructibleVoxelSkinnedMesh* _destructibleVoxelMesh = nullptr;
  MeshVoxelization::ActiveRagdollController* _activeRagdollController = nullptr;
  engine::Rigidbody* _spineRigidbody = nullptr;
  glm::vec3 _moveForce{0.0f};
  MeshVoxelization::SkinnedMeshRecords _records;
  bool _isDead = false;

  engine::EventSubscription _deadSubscription;
  engine::EventSubscription _partsSubscription;
  engine::EventSubscription _boneSubscription;
};

}  // namespace Game
