#pragma once

#include <glm/vec3.hpp>
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldReader.h"

namespace engine {
class Material;
class MeshRenderer;
class Rigidbody;
class Transform;
}  // namespace engine

namespace MeshVoxelization {

class ActiveRagdollJoint;
class DestructibleVoxelBone;
class DestructibleVoxelParts;
class DestructibleVoxelRagdoll;
class FacialExpressionController;
struct DamageData;

// A lighter voxel fighter that only takes hits from outside: a voxel ragdoll with a head block and
// a face, knocked about by whatever calls its damage operations (a trap, a scripted blow). It has no
// controller, weapons or aim; its owner calls Initialize once and decides impact points and
// strengths. Everything the fields name is an observer of its own tree or of assets the owner keeps.
//
// Template fields: "_destructibleVoxelRagdoll", "_skinMaterial" (an object whose MeshRenderer's
// first material the parts share), "_voxelParticle" and "_headVoxelProxyBlockPrefab" ({"template": path}),
// "_headVoxelBone", "_headSpawnAnchor", "_blownAwayForceToSpineWhenReceivedDamage",
// "_blownAwayForceToPartsWhenReceivedDamage", "_blownAwayForceToJointWhenReceivedDamage",
// "_blownAwayMinForward", "_blownAwayMaxForward", "_blownAwayMinUp", "_blownAwayMaxUp",
// "_torqueMinPower", "_torqueMaxPower".
class VoxelCharacter : public engine::Component {
 public:
  VoxelCharacter();
  ~VoxelCharacter() override;

  void Initialize(const glm::vec3& lookDir);
  void SetRootRotationByDirection(const glm::vec3& dir);
  void ApplyDamageToParts(const glm::vec3& impactPoint, DestructibleVoxelParts& targetParts,
                          float damageValue, float forceMultiplier);
  void ApplyDamageToJoint(const glm::vec3& impactPoint, ActiveRagdollJoint& targetJoint, float damageValue,
                          float forceMultiplier);

  // The material and particle the body is set up with, when the owner gives them rather than the
  // template.
  void SetSkinMaterial(engine::Material* material) { _skinMaterial = material; }
  void SetVoxelParticle(engine::TemplateRef particle) { _voxelParticle = std::move(particle); }
  void SetHeadVoxelProxyBlockPrefab(engine::TemplateRef prefab) {
    _headVoxelProxyBlockPrefab = std::move(prefab);
  }

  DestructibleVoxelRagdoll* ControlDestructibleVoxelRagdoll() const { return _destructibleVoxelRagdoll; }
  engine::Rigidbody* SpineRigidbody() const { return _spineRigidbody; }
  FacialExpressionController* GetFacialExpressionController() const { return _facialExpressionController; }

  engine::Event<VoxelCharacter&> OnDead;

  void BindFields(engine::FieldReader& fields) override;

 private:
  // The push of a hit from `impactPoint` towards `target`, always somewhat forward and up.
  glm::vec3 BlownAwayDirection(const glm::vec3& target, const glm::vec3& impactPoint);
  // Damage, push and spin of a hit from `impactPoint` towards `target`, of push `strength`.
  DamageData MakeDamageData(const glm::vec3& target, const glm::vec3& impactPoint, float damageValue,
                            float strength, float forceMultiplier);
  void PushSpine(const glm::vec3& impactPoint, float forceMultiplier);

  DestructibleVoxelRagdoll* _destructibleVoxelRagdoll = nullptr;
  engine::Material* _skinMaterial = nullptr;
  // Where a template's skin material comes from: the first material of this renderer.
  engine::MeshRenderer* _skinMaterialSource = nullptr;
  engine::TemplateRef _voxelParticle;
  engine::TemplateRef _headVoxelProxyBlockPrefab;
  DestructibleVoxelBone* _headVoxelBone = nullptr;
  engine::Transform* _headSpawnAnchor = nullptr;
  float _blownAwayForceToSpineWhenReceivedDamage = 200.0f;
  float _blownAwayForceToPartsWhenReceivedDamage = 1000.0f;
  float _blownAwayForceToJointWhenReceivedDamage = 1000.0f;
  float _blownAwayMinForward = 0.2f;
  float _blownAwayMaxForward = 0.3f;
  float _blownAwayMinUp = 0.2f;
  float _blownAwayMaxUp = 0.3f;
  float _torqueMinPower = 1.0f;
  float _torqueMaxPower = 2.0f;
  engine::Rigidbody* _spineRigidbody = nullptr;
  FacialExpressionController* _facialExpressionController = nullptr;

  // Where this fighter's template is, for set-up messages.
  std::string _templateContext;
  engine::EventSubscription _deadSubscription;
};

}  // namespace MeshVoxelization
