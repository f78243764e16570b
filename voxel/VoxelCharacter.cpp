/*
 * Sets up a damageable voxel body and turns hits reported from outside into pushes, spins and
 * damage. Initialize must follow field binding and the setters, since it alone applies the
 * material, particle and head template; it also fetches the spine body that later hits push. Both
 * damage operations take the same path: push the spine, build a DamageData from the target's
 * position and the impact point, then hand it to the target. Directions and spins draw from the
 * runtime's Rng, so changing the number or order of draws changes what later draws return.
 */
#include "voxel/VoxelCharacter.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Random.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "foundation/VectorMath.h"
#include "voxel/ActiveRagdollController.h"
#include "voxel/ActiveRagdollJoint.h"
#include "voxel/Character.h"
#include "voxel/DamageData.h"
#include "voxel/DestructibleVoxelBone.h"
#include "voxel/DestructibleVoxelParticle.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/DestructibleVoxelProxyBlock.h"
#include "voxel/DestructibleVoxelRagdoll.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"
#include "voxel/FacialExpressionController.h"

namespace MeshVoxelization {

namespace {

// A point drawn uniformly inside the unit ball, by rejection from the cube around it.
glm::vec3 InsideUnitSphere(engine::Random& rng) {
  for (;;) {
    const glm::vec3 p(rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f));
    // The ball fills about 52 percent of the cube, so roughly two tries are needed on average. For
    // example (0.9, 0.9, 0) gives 1.62 and is redrawn, while (0.5, 0.5, 0.5) gives 0.75 and is
    // kept.
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

}  // namespace

VoxelCharacter::VoxelCharacter() = default;
VoxelCharacter::~VoxelCharacter() = default;

void VoxelCharacter::Initialize(const glm::vec3& lookDir) {
  if (!_destructibleVoxelRagdoll)
    _destructibleVoxelRagdoll = Object().GetComponentInChildren<DestructibleVoxelRagdoll>();
  // Without a ragdoll the rest of the set-up is skipped: OnDead is not wired up and the spine
  // stays null, which PushSpine and SetRootRotationByDirection tolerate.
  if (!_destructibleVoxelRagdoll) return;
  // A material given through SetSkinMaterial takes precedence over the template's renderer.
  if (!_skinMaterial && _skinMaterialSource) _skinMaterial = _skinMaterialSource->SharedMaterial(0);
  if (_voxelParticle.IsSet()) {
    if (DestructibleVoxelSkinnedMesh* mesh = _destructibleVoxelRagdoll->DestructibleVoxelSkinnedMesh())
      mesh->SetDestructParticle(_voxelParticle);
  }
  _destructibleVoxelRagdoll->Initialize(1.0f, _skinMaterial, nullptr);
  _deadSubscription = _destructibleVoxelRagdoll->OnDeadMesh.Subscribe(
      [this](DestructibleVoxelMesh& /*mesh*/) { OnDead.Invoke(*this); });
  if (_headVoxelProxyBlockPrefab.IsSet() && _headVoxelBone) {
    // Given to the bone only: unlike a fighter's, this head block keeps the physics its template gives.
    if (engine::SceneObject* head =
            MakeHeadVoxelProxyBlock(GetScene(), _headVoxelProxyBlockPrefab, _headSpawnAnchor, *_headVoxelBone,
                                    _destructibleVoxelRagdoll->DestructibleVoxelSkinnedMesh(), false,
                                    "[VoxelCharacter.Initialize] " +
                                        (_templateContext.empty() ? Object().Name() : _templateContext))) {
      _facialExpressionController = head->GetComponentInChildren<FacialExpressionController>();
    }
  }
  _spineRigidbody = _destructibleVoxelRagdoll->SpineRigidbody();
  SetRootRotationByDirection(lookDir);
}

void VoxelCharacter::SetRootRotationByDirection(const glm::vec3& dir) {
  if (!_destructibleVoxelRagdoll) return;
  if (ActiveRagdollController* controller = _destructibleVoxelRagdoll->ActiveRagdollController()) {
    const float radians = glm::radians(Character::RootAngleForDirection(dir));
    controller->SetRootRotation(glm::angleAxis(radians, glm::vec3(1.0f, 0.0f, 0.0f)));
  }
}

// The push runs straight from the impact point to the spine, without the forward and upward floors
// of BlownAwayDirection, so it may point down or back.
void VoxelCharacter::PushSpine(const glm::vec3& impactPoint, float forceMultiplier) {
  if (!_spineRigidbody) return;
  _spineRigidbody->AddForce(Utilities::Normalize(_spineRigidbody->Position() - impactPoint) *
                            _blownAwayForceToSpineWhenReceivedDamage * forceMultiplier);
}

glm::vec3 VoxelCharacter::BlownAwayDirection(const glm::vec3& target, const glm::vec3& impactPoint) {
  engine::Random& rng = GetRuntime().Rng;
  glm::vec3 d = Utilities::Normalize(target - impactPoint);
  // Forward and up are each raised to at least a random floor, while x is left alone. With both
  // floors drawn as 0.25, (0.6, 0, -0.8) becomes (0.6, 0.25, 0.25), and normalizing gives about
  // (0.86, 0.36, 0.36). Both draws happen even when the floor is not needed.
  d.z = std::max(d.z, rng.Range(_blownAwayMinForward, _blownAwayMaxForward));
  d.y = std::max(d.y, rng.Range(_blownAwayMinUp, _blownAwayMaxUp));
  return Utilities::Normalize(d);
}

DamageData VoxelCharacter::MakeDamageData(const glm::vec3& target, const glm::vec3& impactPoint,
                                          float damageValue, float strength, float forceMultiplier) {
  DamageData data;
  data.Damage = damageValue;
  data.Force = BlownAwayDirection(target, impactPoint) * strength * forceMultiplier;
  data.ForceMode = engine::ForceMode::Force;
  engine::Random& rng = GetRuntime().Rng;
  // Drawn in its own statement because C++ leaves the order of two draws within one product open.
  // The spin's length is at most 1 and scales the power: length 0.5 with a power of 1.6 gives a
  // torque of 0.8.
  const glm::vec3 spin = InsideUnitSphere(rng);
  data.Torque = spin * rng.Range(_torqueMinPower, _torqueMaxPower);
  data.HitPosition = impactPoint;
  return data;
}

void VoxelCharacter::ApplyDamageToParts(const glm::vec3& impactPoint, DestructibleVoxelParts& targetParts,
                                        float damageValue, float forceMultiplier) {
  PushSpine(impactPoint, forceMultiplier);
  const DamageData data = MakeDamageData(targetParts.WorldCenterPosition(), impactPoint, damageValue,
                                         _blownAwayForceToPartsWhenReceivedDamage, forceMultiplier);
  targetParts.ApplyDamage(data);
}

void VoxelCharacter::ApplyDamageToJoint(const glm::vec3& impactPoint, ActiveRagdollJoint& targetJoint,
                                        float damageValue, float forceMultiplier) {
  PushSpine(impactPoint, forceMultiplier);
  const DamageData data = MakeDamageData(targetJoint.WorldPosition(), impactPoint, damageValue,
                                         _blownAwayForceToJointWhenReceivedDamage, forceMultiplier);
  // The joint gets the force directly as well as inside the damage record; parts get it in the
  // record only.
  targetJoint.AddForce(data.Force, engine::ForceMode::Force);
  targetJoint.ApplyDamage(data);
}

void VoxelCharacter::BindFields(engine::FieldReader& fields) {
  _templateContext = fields.Context();
  fields.Ref("_destructibleVoxelRagdoll", _destructibleVoxelRagdoll);
  // This field fills the renderer pointer, not the material, so binding does not overwrite what
  // SetSkinMaterial stored.
  fields.Ref("_skinMaterial", _skinMaterialSource);
  fields.Template("_voxelParticle", _voxelParticle);
  fields.Template("_headVoxelProxyBlockPrefab", _headVoxelProxyBlockPrefab);
  fields.Ref("_headVoxelBone", _headVoxelBone);
  fields.Ref("_headSpawnAnchor", _headSpawnAnchor);
  fields.Field("_blownAwayForceToSpineWhenReceivedDamage", _blownAwayForceToSpineWhenReceivedDamage);
  fields.Field("_blownAwayForceToPartsWhenReceivedDamage", _blownAwayForceToPartsWhenReceivedDamage);
  fields.Field("_blownAwayForceToJointWhenReceivedDamage", _blownAwayForceToJointWhenReceivedDamage);
  fields.Field("_blownAwayMinForward", _blownAwayMinForward);
  fields.Field("_blownAwayMaxForward", _blownAwayMaxForward);
  fields.Field("_blownAwayMinUp", _blownAwayMinUp);
  fields.Field("_blownAwayMaxUp", _blownAwayMaxUp);
  fields.Field("_torqueMinPower", _torqueMinPower);
  fields.Field("_torqueMaxPower", _torqueMaxPower);
}

}  // namespace MeshVoxelization
