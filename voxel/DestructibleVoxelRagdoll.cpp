/*
 * Ties a skinned voxel mesh to an active ragdoll, so that a limb lost on one side also comes off
 * on the other. Initialize has to run first: it completes the records, starts the mesh, subscribes
 * the handlers and starts the joint controller last. From then on events drive the work, with the
 * mesh's death breaking the joints and stopping the animator. Both limb handlers skip bones that
 * do not allow chained destruction.
 */
#include "voxel/DestructibleVoxelRagdoll.h"

#include "engine/animation/AnimatorComponent.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "foundation/ServiceLocator.h"
#include "game/PhysicsRoot.h"
#include "voxel/ActiveRagdollController.h"
#include "voxel/ActiveRagdollJoint.h"
#include "voxel/DestructibleVoxelBone.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"

namespace MeshVoxelization {

DestructibleVoxelRagdoll::DestructibleVoxelRagdoll() = default;
DestructibleVoxelRagdoll::~DestructibleVoxelRagdoll() = default;

glm::vec3 DestructibleVoxelRagdoll::SpinePosition() const {
  return _spineRigidbody ? _spineRigidbody->Position() : GetTransform().Position();
}

// The empty list is static so that the returned reference stays valid when there is no controller.
const std::vector<ActiveRagdollJoint*>& DestructibleVoxelRagdoll::ActiveRagdollJoints() const {
  static const std::vector<ActiveRagdollJoint*> none;
  return _activeRagdollController ? _activeRagdollController->ActiveRagdollJoints() : none;
}

void DestructibleVoxelRagdoll::Initialize(float reinforcementMultiplier, engine::Material* skinMaterial,
                                          DestructibleVoxelParticle* particle) {
  // A second run would multiply the reinforcement rate again: 2 with a multiplier of 1.5 gives 3,
  // then 4.5.
  if (_isInitialized) return;
  if (!_destructibleVoxelSkinnedMesh) {
    engine::Log::Error("[DestructibleVoxelRagdoll.Initialize] '" + Object().Name() +
                       "' has no skinned voxel mesh");
    // Leaving before the flag is set lets a later call try again.
    return;
  }
  _isInitialized = true;
  // Records bound from the template win over the mesh's own; a bone record left out is passed on
  // as null.
  if (!_records.Mesh) _records.Mesh = _destructibleVoxelSkinnedMesh->SkinnedMeshAttributes();
  if (!_records.Parts) _records.Parts = _destructibleVoxelSkinnedMesh->PartsAttributes();
  DestructibleVoxelSkinnedMeshAttributes& mesh = *_records.Mesh;
  DestructibleVoxelPartsAttributes& parts = *_records.Parts;

  // 1-3. Debris under the shared root, the character's strength, skin and dust.
  auto* root = Utilities::ServiceLocator::Resolve<Game::PhysicsRoot>();
  mesh.PhysicsParent = root ? &root->GetTransform() : nullptr;
  mesh.ReinforcementRate *= reinforcementMultiplier;
  parts.Material = skinMaterial;
  mesh.Particle = particle;

  // 4. The mesh.
  _destructibleVoxelSkinnedMesh->Initialize(&mesh, _records.Bone ? &*_records.Bone : nullptr, &parts);

  // 5. Both directions of a limb coming off, and death.
  _deadSubscription = _destructibleVoxelSkinnedMesh->OnDead.Subscribe(
      [this](DestructibleVoxelMesh& dead) { OnDeadMeshHandler(dead); });
  _destructedBoneSubscription = _destructibleVoxelSkinnedMesh->OnDestructedBone.Subscribe(
      [this](DestructibleVoxelBone& bone) { TryBreakJoint(bone); });
  if (_activeRagdollController) {
    _breakJointForcedSubscription = _activeRagdollController->OnBreakJointForced.Subscribe(
        [this](ActiveRagdollJoint& joint, float force) { OnBreakJointForcedHandler(joint, force); });
    _activeRagdollController->SetOwnerDestructibleVoxelRagdoll(this);
  }

  // 6. Characters made together do not walk in step.
  if (_animator) _animator->SetFloat("MovingCycleOffset", GetRuntime().Rng.Range(0.0f, 1.0f));

  // 7. The joints.
  if (_activeRagdollController) _activeRagdollController->Initialize();
}

// Listeners of OnDeadMesh run last, after the joints were told to break and the animator was
// switched off.
void DestructibleVoxelRagdoll::OnDeadMeshHandler(DestructibleVoxelMesh& mesh) {
  engine::Log::Info("[Enemy.OnDeadMeshHandler]");
  if (_activeRagdollController) _activeRagdollController->BreakAllJoint();
  if (_animator) _animator->SetEnabled(false);
  OnDeadMesh.Invoke(mesh);
}

void DestructibleVoxelRagdoll::TryBreakJoint(DestructibleVoxelBone& bone) {
  if (!bone.EnabledChainDestructibleChildren()) return;
  // The bone object's name is the key handed to the controller, so renaming that object can cut
  // the bone off from its joint.
  if (_activeRagdollController) _activeRagdollController->BreakJoint(bone.Object().Name());
  bone.DestructAllParts(nullptr);
}

// The joint has already given way here, so just the voxel side follows; a joint whose object
// carries no bone is ignored.
void DestructibleVoxelRagdoll::OnBreakJointForcedHandler(ActiveRagdollJoint& joint, float /*force*/) {
  DestructibleVoxelBone* bone = joint.Object().GetComponent<DestructibleVoxelBone>();
  if (bone && bone->EnabledChainDestructibleChildren()) bone->DestructAllParts(nullptr);
}

void DestructibleVoxelRagdoll::Dead() {
  if (_destructibleVoxelSkinnedMesh) _destructibleVoxelSkinnedMesh->Dead();
}

void DestructibleVoxelRagdoll::Update() {
  // The flag is not cleared, so Dead is called again every frame and relies on the mesh dying
  // once.
  if (_needsDead) Dead();
}

void DestructibleVoxelRagdoll::BindFields(engine::FieldReader& fields) {
  fields.Ref("_animator", _animator);
  fields.Ref("_destructibleVoxelSkinnedMesh", _destructibleVoxelSkinnedMesh);
  fields.Ref("_activeRagdollController", _activeRagdollController);
  fields.Ref("_spineRigidbody", _spineRigidbody);
  fields.Ref("_upperBodyRigidbody", _upperBodyRigidbody);
  _records.Bind(fields, "_destructibleVoxelSkinnedMeshAttributes");
}

}  // namespace MeshVoxelization
