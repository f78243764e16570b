#pragma once

#include <glm/vec3.hpp>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/animation/HumanoidMap.h"
#include "engine/core/AnimationCurve.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldReader.h"
#include "voxel/IVoxelCharacter.h"
#include "voxel/VoxelAttributes.h"

namespace engine {
class Collider;
class Material;
class Rigidbody;
class Scene;
class SceneObject;
class Transform;
}  // namespace engine

namespace Utilities {
class CollisionEventHandlersBroadcast;
class HumanoidIKController;
}  // namespace Utilities

namespace MeshVoxelization {

class ActiveRagdollJoint;
class DestructibleVoxelBone;
class DestructibleVoxelParts;
class DestructibleVoxelRagdoll;
class DestructibleVoxelSkinnedMesh;
class FacialExpressionController;
class IKTargetController;
struct IKTargetControllerMoveBehaviourScriptableObject;
class ParticipantController;
class StateMachineBehaviourDamageAnimation;
class WeaponBase;

// A voxel fighter: a voxel ragdoll (DestructibleVoxelRagdoll) that walks where its controller
// pushes it, swings its arms through the aim controllers while it attacks another fighter in reach,
// and carries weapons whose contacts chip the parts off other fighters. Hits it takes chip its own
// parts and knock it back.
//
// Set-up and stepping: a ParticipantController calls Initialize once, then ManualFixedUpdate every
// fixed step (see ParticipantController for the order). Contacts arrive from the weapons' and the
// attack volume's relays after each physics step. The fighter lives until its body dies (IsDead);
// it stays in the scene as a collapsed ragdoll until its owner destroys it.
//
// Hierarchy it expects (a fighter template): this object, a child carrying the body, and under
// that the voxel model (DestructibleVoxelSkinnedMesh) — a part's fighter is found as its mesh's
// grandparent. The attack volume is an object tagged "CharacterBounds" that is a direct child of
// the fighter, with a trigger collider on a kinematic body and a relay.
//
// Ownership: weapons are made under the body's anchors and owned by the scene; this component
// observes them and destroys them only through ClearEquipped. Everything else named by the
// fields is an observer of the fighter's own tree, or of an asset the store keeps.
//
// Bad input: an anchor type outside 0-4 or a negative hit-effect interval refuses the template
// when it is read (naming the file and the field). A weapon or head block that cannot be made at
// set-up (no such anchor on the body, a broken template, no WeaponBase on its root) is logged
// naming this fighter's template and left out: the fighter plays on without it.
//
// Template fields: "_destructibleVoxelRagdoll", "_attackCollisionEventHandlersBroadcast",
// "_weaponsInfo" ([{"WeaponAnchorType": n, "WeaponPrefab": {"template": path}, "AllowAttack": b}]),
// "_leftArmMoveBehaviourScriptableObject", "_rightArmMoveBehaviourScriptableObject"
// ({"asset": path}), "_humanoidIKController", "_leftHandIKTargetController",
// "_rightHandIKTargetController", "_leftFootIKTargetController", "_rightFootIKTargetController",
// "_voxelPartsTagName", "_headVoxelBone", "_headSpawnAnchor", "_enabledAttackInterval",
// "_upperBodyMoveForceMultiplier", "_blownAwayForceToSpineWhenReceivedDamage",
// "_blownAwayForceToJointWhenReceivedDamage", "_lowerBodyAnimationMinPlaySpeed",
// "_lowerBodyAnimationMinMoveSpeed", "_lowerBodyAnimationMaxPlaySpeed",
// "_lowerBodyAnimationMaxMoveSpeed", "_lowerBodyAnimationPlaySpeedCurve",
// "_hitParticleOffsetToCameraRate".
class Character : public engine::Component, public IVoxelCharacter {
 public:
  struct WeaponInfo {
    WeaponAnchorTypes WeaponAnchorType = WeaponAnchorTypes::Spine;
    engine::TemplateRef WeaponPrefab;
    bool AllowAttack = true;
  };
  enum class WeaponType { Naked = 0, Weapon = 1, Option = 2 };

  // The animator float the leg animation's speed follows.
  static constexpr const char* kLowerBodyAnimationSpeedParameter = "LowerBodyAnimationSpeedMultiplier";
  // The body animator's state the damage-animation behaviour goes on when none carries it.
  static constexpr const char* kDamageAnimationState = "Damage";
  // The tag of the attack volume other fighters recognise.
  static constexpr const char* kCharacterBoundsTag = "CharacterBounds";

  Character();
  ~Character() override;

  void Initialize(bool isPlayer, ParticipantController* controller, float reinforcementMultiplier,
                  float weaponDamageMultiplier, const engine::TemplateRef& headVoxelProxyBlockPrefab,
                  engine::Material* skinMaterial, const engine::TemplateRef& voxelParticle);
  void ManualUpdate() {}
  void ManualFixedUpdate();

  // A continuous push on the body (see the .cpp for manual control).
  void Move(const glm::vec3& force);
  // The hands swing on their arcs (timed) / are placed on them from an input axis.
  void MoveIKTargets();
  void MoveIKTargets(const glm::vec3& axis);
  void SetRootRotationX(float axisX);
  void SetRootRotationZ(float axisZ);
  void SetRootRotationByDirection(const glm::vec3& dir);
  // The leg animation's speed for a body moving at `speed` (the animator float set each step).
  float LowerBodyAnimationSpeed(float speed) const;
  // The facing angle, degrees, SetRootRotationByDirection turns the root to for `dir`.
  static float RootAngleForDirection(const glm::vec3& dir);
  void SetManualControl(bool manualControl) { _manualControl = manualControl; }
  void SetIsAttacking(bool flag) { _isAttacking = flag; }
  void ApplyDamage(Character* otherCharacter, WeaponBase& otherWeaponBase,
                   DestructibleVoxelParts& selfVoxelParts, float damageValue, bool isStopMove);
  void AddWeapon(const WeaponInfo& weaponInfo, WeaponType weaponType);
  void ClearEquipped();
  void ChangeDamagedFace();
  void UpdateiIKTargetControllerMoveBehaviourScriptableObject(
      const IKTargetControllerMoveBehaviourScriptableObject* left,
      const IKTargetControllerMoveBehaviourScriptableObject* right);
  // The fighter whose attack volume `obj` is: tagged "CharacterBounds", child of a Character.
  static bool TryGetComponentByTag(const engine::SceneObject& obj, Character*& character);

  // ---- handlers ----
  void OnAttackedWeapon(WeaponBase& weapon, engine::Collider& other, engine::Collider* own);
  // `otherCharacter` may be null: a voxel target that is no fighter (a practice dummy) takes the
  // damage on its part and nothing else.
  void OnAttackToVoxelPartsHandler(Character* otherCharacter, WeaponBase& weaponBase,
                                   DestructibleVoxelParts& otherParts, bool isAttacking);
  void OnAttackToJointHandler() {}
  void OnTriggerEnterBeginAttackBoundsHandler(engine::Collider& other, engine::Collider* own);
  void OnTriggerExitBeginAttackBoundsHandler(engine::Collider& other, engine::Collider* own);
  void OnEndedDamageAnimation();

  // ---- properties ----
  bool IsDead() const;
  glm::vec3 MoveOriginPosition() const { return SpinePosition(); }
  glm::vec3 SpinePosition() const;
  engine::Rigidbody* SpineRigidbody() const { return _spineRigidbody; }
  engine::Rigidbody* UpperBodyRigidbody() const { return _upperBodyRigidbody; }
  DestructibleVoxelRagdoll* ControlDestructibleVoxelRagdoll() const { return _destructibleVoxelRagdoll; }
  DestructibleVoxelSkinnedMesh* ControlDestructibleVoxelSkinnedMesh() const override;
  ActiveRagdollJoint* PickAliveJoint() override;
  bool IsReceivingDamage() const { return _isReceivingDamage; }
  const std::vector<engine::Transform*>& LookTransforms() const { return _lookTransforms; }
  const std::vector<WeaponBase*>& Weapons() const { return _weapons; }
  const std::vector<WeaponBase*>& EquippedWeapons() const { return _equippedWeapons; }
  const std::vector<WeaponBase*>& EquippedOptions() const { return _equippedOptions; }
  bool _allowAttack() const { return _isAttacking; }
  bool IsAttacking() const { return _isAttacking; }
  bool IsContactingOtherCharacter() const { return _isContactingOtherCharacter; }
  bool IsInitialized() const { return _isInitialized; }
  bool IsPlayer() const { return _isPlayer; }
  bool ManualControl() const { return _manualControl; }
  float LastHitStopTime() const { return _lastHitStopTime; }
  float WeaponDamageMultiplier() const { return _weaponDamageMultiplier; }
  ParticipantController* Controller() const { return _controller; }
  FacialExpressionController* GetFacialExpressionController() const { return _facialExpressionController; }
  const std::string& VoxelPartsTagName() const { return _voxelPartsTagName; }
  Utilities::CollisionEventHandlersBroadcast* AttackCollisionEventHandlersBroadcast() const {
    return _attackCollisionEventHandlersBroadcast;
  }

  // This fighter's weapon hit a part of another.
  engine::Event<DestructibleVoxelParts&> OnAttacked;
  // This fighter was hit on a part; true when it was also knocked back.
  engine::Event<DestructibleVoxelParts&, bool> OnDamaged;

  void BindFields(engine::FieldReader& fields) override;

 private:
  DestructibleVoxelRagdoll* _destructibleVoxelRagdoll = nullptr;
  Utilities::CollisionEventHandlersBroadcast* _attackCollisionEventHandlersBroadcast = nullptr;
  std::vector<WeaponInfo> _weaponsInfo;
  const IKTargetControllerMoveBehaviourScriptableObject* _leftArmMoveBehaviourScriptableObject = nullptr;
  const IKTargetControllerMoveBehaviourScriptableObject* _rightArmMoveBehaviourScriptableObject = nullptr;
  Utilities::HumanoidIKController* _humanoidIKController = nullptr;
  IKTargetController* _leftHandIKTargetController = nullptr;
  IKTargetController* _rightHandIKTargetController = nullptr;
  IKTargetController* _leftFootIKTargetController = nullptr;
  IKTargetController* _rightFootIKTargetController = nullptr;
  std::string _voxelPartsTagName = "Untagged";
  DestructibleVoxelBone* _headVoxelBone = nullptr;
  engine::Transform* _headSpawnAnchor = nullptr;
  float _enabledAttackInterval = 0.2f;
  float _upperBodyMoveForceMultiplier = 0.5f;
  float _blownAwayForceToSpineWhenReceivedDamage = 0.0f;
  float _blownAwayForceToJointWhenReceivedDamage = 0.0f;
  float _lowerBodyAnimationMinPlaySpeed = 0.0f;
  float _lowerBodyAnimationMinMoveSpeed = 0.0f;
  float _lowerBodyAnimationMaxPlaySpeed = 1.0f;
  float _lowerBodyAnimationMaxMoveSpeed = 5.0f;
  // Linear unless authored: the leg speed follows the body speed straight.
  engine::AnimationCurve _lowerBodyAnimationPlaySpeedCurve =
      engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  std::vector<engine::HumanBodyBones> _lookHumanBodyBonesList;
  float _hitParticleOffsetToCameraRate = 0.1f;
  float _weaponDamageMultiplier = 1.0f;
  engine::Rigidbody* _spineRigidbody = nullptr;
  engine::Rigidbody* _upperBodyRigidbody = nullptr;
  bool _isInitialized = false;
  std::vector<WeaponBase*> _equippedWeapons;
  std::vector<WeaponBase*> _equippedOptions;
  std::vector<WeaponBase*> _weapons;
  StateMachineBehaviourDamageAnimation* _stateMachineBehaviourDamageAnimation = nullptr;
  bool _isReceivingDamage = false;
  bool _isAttacking = false;
  float _lastHitStopTime = -std::numeric_limits<float>::infinity();
  FacialExpressionController* _facialExpressionController = nullptr;
  bool _manualControl = false;
  bool _isContactingOtherCharacter = false;
  std::vector<engine::Transform*> _lookTransforms;
  ParticipantController* _controller = nullptr;
  bool _isPlayer = false;

  // The fighters whose attack volumes are inside this one now (by object id): the flag above is
  // whether any is, so one of two leaving does not clear it.
  std::set<std::uint64_t> _contactingCharacters;
  // "<file>, object '<path>', component 'Character'" of the template this fighter came from, for
  // the messages set-up gives about it; the fighter's name when it was made in code.
  const std::string& TemplateContext() const;
  mutable std::string _templateContext;
  std::vector<engine::EventSubscription> _weaponSubscriptions;
  std::vector<engine::EventSubscription> _subscriptions;
};

// Makes the head block `prefab` under `anchor` and puts it on `bone` in place of the block the
// model came with, which goes out of sight and out of the physics; `initProxyBlock` also makes the
// new one kinematic on the bone. Returns the new block's object, or null when the template cannot
// be made; failures are logged after `who`. Shared by the fighters that take a head block.
engine::SceneObject* MakeHeadVoxelProxyBlock(engine::Scene& scene, const engine::TemplateRef& prefab,
                                             engine::Transform* anchor, DestructibleVoxelBone& bone,
                                             DestructibleVoxelSkinnedMesh* mesh, bool initProxyBlock,
                                             const std::string& who);

}  // namespace MeshVoxelization
