#pragma once

#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "voxel/SkinnedMeshRecords.h"

namespace engine {
class AnimatorComponent;
class Material;
class Rigidbody;
}  // namespace engine

namespace MeshVoxelization {

class ActiveRagdollController;
class ActiveRagdollJoint;
class DestructibleVoxelBone;
class DestructibleVoxelMesh;
class DestructibleVoxelParticle;
class DestructibleVoxelSkinnedMesh;

// A voxel character's body: a skinned voxel mesh whose bones are the limbs of an active ragdoll.
// It ties the two together both ways — a voxel bone that is lost breaks its joint and the joints
// below it, and a joint that the physics engine tears apart breaks its voxel bone — and when the
// mesh dies every joint breaks and the animator stops, so the body collapses.
//
// Template fields: "_animator" (the animated skeleton's AnimatorComponent), "_destructibleVoxelSkinnedMesh",
// "_activeRagdollController", "_spineRigidbody", "_upperBodyRigidbody" (references into the
// character's tree), "_destructibleVoxelSkinnedMeshAttributes", "_destructibleVoxelBoneAttributes",
// "_destructibleVoxelPartsAttributes" (records; each left out is taken from the skinned mesh).
class DestructibleVoxelRagdoll : public engine::Component {
 public:
  DestructibleVoxelRagdoll();
  ~DestructibleVoxelRagdoll() override;

  engine::AnimatorComponent* Animator() const { return _animator; }
  MeshVoxelization::ActiveRagdollController* ActiveRagdollController() const {
    return _activeRagdollController;
  }
  engine::Rigidbody* SpineRigidbody() const { return _spineRigidbody; }
  engine::Rigidbody* UpperBodyRigidbody() const { return _upperBodyRigidbody; }
  glm::vec3 SpinePosition() const;
  MeshVoxelization::DestructibleVoxelSkinnedMesh* DestructibleVoxelSkinnedMesh() const {
    return _destructibleVoxelSkinnedMesh;
  }
  const std::vector<ActiveRagdollJoint*>& ActiveRagdollJoints() const;

  // Sets the body up (once): the parts' material `skinMaterial`, the dust `particle`, the mesh's
  // reinforcement rate multiplied by `reinforcementMultiplier`, debris under the registered
  // PhysicsRoot; then the mesh, the handlers, a random "MovingCycleOffset" for the animator and
  // the ragdoll controller. Called by the character that owns the body.
  void Initialize(float reinforcementMultiplier, engine::Material* skinMaterial,
                  DestructibleVoxelParticle* particle);
  // The mesh dies at the next frame.
  void SetNeedsDead() { _needsDead = true; }
  // The mesh dies now (again does nothing).
  void Dead();

  // The mesh died: every joint broke and the animator is off.
  engine::Event<DestructibleVoxelMesh&> OnDeadMesh;

  void OnDeadMeshHandler(DestructibleVoxelMesh& mesh);
  void TryBreakJoint(DestructibleVoxelBone& bone);
  void OnBreakJointForcedHandler(ActiveRagdollJoint& joint, float force);

  void Update() override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  engine::AnimatorComponent* _animator = nullptr;
  MeshVoxelization::DestructibleVoxelSkinnedMesh* _destructibleVoxelSkinnedMesh = nullptr;
  MeshVoxelization::ActiveRagdollController* _activeRagdollController = nullptr;
  engine::Rigidbody* _spineRigidbody = nullptr;
  engine::Rigidbody* _upperBodyRigidbody = nullptr;
  // Taken from the mesh at Initialize where the template gives none, then changed by it.
  SkinnedMeshRecords _records;
  bool _needsDead = false;

  bool _isInitialized = false;
  engine::EventSubscription _deadSubscription;
  engine::EventSubscription _destructedBoneSubscription;
  engine::EventSubscription _breakJointForcedSubscription;
};

}  // namespace MeshVoxelization
