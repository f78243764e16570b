/*
 * Builds a fighter out of its ragdoll body and runs it through fixed steps: movement, aiming,
 * weapons and damage. Initialize comes first; it finds the body, then hangs the head block,
 * weapons, aim targets and event subscriptions on it, and ManualFixedUpdate stays idle until it
 * has reached its end. A hit travels from a weapon's event through OnAttackedWeapon and
 * OnAttackToVoxelPartsHandler to the victim's ApplyDamage, which hurts the part and pushes the
 * body back. The attack flag gates both the hits and the arm movement, and the trigger handlers
 * keep the set of opponents in reach that the arm movement also needs.
 */
#include "voxel/Character.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "foundation/VectorMath.h"
#include "voxel/ActiveRagdollController.h"
#include "voxel/ActiveRagdollJoint.h"
#include "voxel/AdsorptionTimer.h"
#include "voxel/CollisionEventHandlersBroadcast.h"
#include "voxel/DestructibleVoxelBone.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/DestructibleVoxelProxyBlock.h"
#include "voxel/DestructibleVoxelProxyBlockHead.h"
#include "voxel/DestructibleVoxelRagdoll.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"
#include "voxel/FacialExpressionController.h"
#include "voxel/HumanoidIKController.h"
#include "voxel/IKTargetController.h"
#include "voxel/IKTargetControllerMoveBehaviourScriptableObject.h"
#include "voxel/StateMachineBehaviourDamageAnimation.h"
#include "voxel/WeaponBase.h"

namespace MeshVoxelization {

namespace {

constexpr float kPi = 3.14159265358979f;
// In manual control the body is stopped and pushed this much harder, so it goes where the input
// says at once instead of drifting.
constexpr float kManualControlForceMultiplier = 15.0f;
// How far up the bone tree a hit part looks for the limb to knock back.
constexpr int kFindParentJointIterations = 5;

// Folds a missing ragdoll and a missing animator into one null, so callers have a single pointer
// to test.
engine::AnimatorComponent* BodyAnimator(const DestructibleVoxelRagdoll* ragdoll) {
  return ragdoll ? ragdoll->Animator() : nullptr;
}

}  // namespace

Character::Character() = default;
Character::~Character() = default;

// The order matters: the ragdoll comes first because the mesh, the rigid bodies and the joints
// used further down are all reached through it. Without one the method returns early and
// _isInitialized is not set by this call.
void Character::Initialize(bool isPlayer, ParticipantController* controller, float reinforcementMultiplier,
                           float weaponDamageMultiplier, const engine::TemplateRef& headVoxelProxyBlockPrefab,
                           engine::Material* skinMaterial, const engine::TemplateRef& voxelParticle) {
  // Kept before any weapon is made, since AddWeapon hands this multiplier to each weapon it fits,
  // including those added after Initialize.
  _weaponDamageMultiplier = weaponDamageMultiplier;
  _controller = controller;
  _isPlayer = isPlayer;
  if (!_destructibleVoxelRagdoll)
    _destructibleVoxelRagdoll = Object().GetComponentInChildren<DestructibleVoxelRagdoll>();
  if (!_destructibleVoxelRagdoll) {
    engine::Log::Error(
        "[Character.Initialize] " + TemplateContext() +
        ", field '_destructibleVoxelRagdoll': no DestructibleVoxelRagdoll on the fighter; it stays "
        "unusable");
    return;
  }
  // Starts the list afresh for the handlers registered below. Weapon events are held in
  // _weaponSubscriptions and are not touched here.
  _subscriptions.clear();

  engine::AnimatorComponent* bodyAnimator = BodyAnimator(_destructibleVoxelRagdoll);
  if (engine::Animator* animator = bodyAnimator ? bodyAnimator->GetAnimator() : nullptr) {
    // A behaviour already on the animator is preferred; one is added only when none is found and
    // the state exists, a negative index meaning that it does not.
    _stateMachineBehaviourDamageAnimation = StateMachineBehaviourDamageAnimation::FindIn(*animator);
    // An animator template names its states but cannot carry behaviours: a body whose animator
    // has the damage state gets the behaviour on it here.
    if (const int state = animator->FindState(kDamageAnimationState);
        !_stateMachineBehaviourDamageAnimation && state >= 0) {
      _stateMachineBehaviourDamageAnimation =
          &animator->AddBehaviour<StateMachineBehaviourDamageAnimation>(state);
    }
    if (_stateMachineBehaviourDamageAnimation) {
      _subscriptions.push_back(_stateMachineBehaviourDamageAnimation->OnEndedAnimation.Subscribe(
          [this] { OnEndedDamageAnimation(); }));
    }
  }

  // The dust is a template: the mesh makes its pool of it (the body's particle record stays empty).
  if (voxelParticle.IsSet()) {
    if (DestructibleVoxelSkinnedMesh* mesh = ControlDestructibleVoxelSkinnedMesh())
      mesh->SetDestructParticle(voxelParticle);
  }
  _destructibleVoxelRagdoll->Initialize(reinforcementMultiplier, skinMaterial, nullptr);

  if (headVoxelProxyBlockPrefab.IsSet()) {
    if (!_headVoxelBone) {
      engine::Log::Warning("[Character.Initialize] " + TemplateContext() +
                           ", field '_headVoxelBone': not set; head block '" +
                           headVoxelProxyBlockPrefab.Path + "' is not made");
    } else if (engine::SceneObject* head =
                   MakeHeadVoxelProxyBlock(GetScene(), headVoxelProxyBlockPrefab, _headSpawnAnchor,
                                           *_headVoxelBone, ControlDestructibleVoxelSkinnedMesh(), true,
                                           "[Character.Initialize] " + TemplateContext())) {
      // The face belongs to the new head. If the head carries no such controller the pointer is
      // null and ChangeDamagedFace does nothing.
      _facialExpressionController = head->GetComponentInChildren<FacialExpressionController>();
    }
  }

  // Cached for the per-step code. Either may be null: without a spine, Move has no effect and
  // SpinePosition answers with the fighter's own position.
  _spineRigidbody = _destructibleVoxelRagdoll->SpineRigidbody();
  _upperBodyRigidbody = _destructibleVoxelRagdoll->UpperBodyRigidbody();

  // Enter and exit are subscribed as a pair, because together they keep _contactingCharacters true
  // to who is inside the attack volume.
  if (_attackCollisionEventHandlersBroadcast) {
    _subscriptions.push_back(_attackCollisionEventHandlersBroadcast->OnTriggerEnterHandler.Subscribe(
        [this](engine::Collider& other, engine::Collider* own) {
          OnTriggerEnterBeginAttackBoundsHandler(other, own);
        }));
    _subscriptions.push_back(_attackCollisionEventHandlersBroadcast->OnTriggerExitHandler.Subscribe(
        [this](engine::Collider& other, engine::Collider* own) {
          OnTriggerExitBeginAttackBoundsHandler(other, own);
        }));
  }

  if (DestructibleVoxelSkinnedMesh* mesh = ControlDestructibleVoxelSkinnedMesh()) {
    // The list can hold null entries, which are skipped; each remaining part gets a timer of its
    // own that knows its part.
    for (DestructibleVoxelParts* parts : mesh->VoxelParts()) {
      if (!parts) continue;
      parts->Object().AddComponent<Game::AdsorptionTimer>().Initialize(parts);
    }
  }

  // Naked weapons go into _weapons but into neither equipped list, so ClearEquipped leaves them on
  // the fighter.
  for (const WeaponInfo& info : _weaponsInfo) AddWeapon(info, WeaponType::Naked);

  // Both arms must have a record for either to be applied here; with just one set, neither hand
  // controller is initialized by this call.
  if (_leftArmMoveBehaviourScriptableObject && _rightArmMoveBehaviourScriptableObject) {
    UpdateiIKTargetControllerMoveBehaviourScriptableObject(_leftArmMoveBehaviourScriptableObject,
                                                           _rightArmMoveBehaviourScriptableObject);
  }

  // The aim controllers' targets bend the body's animated skeleton, which the joints follow. A
  // body template cannot carry the IK component for the fighter around it, so a fighter with aim
  // controllers and none named gets one on its animated skeleton.
  const std::array<IKTargetController*, 4> ikTargets = {
      _leftHandIKTargetController, _rightHandIKTargetController, _leftFootIKTargetController,
      _rightFootIKTargetController};
  const bool hasIKTargets =
      std::any_of(ikTargets.begin(), ikTargets.end(), [](auto* ik) { return ik != nullptr; });
  if (!_humanoidIKController && hasIKTargets && bodyAnimator && bodyAnimator->GetAnimator()) {
    // An IK component already on the skeleton is reused before a new one is added, so the object
    // does not end up with two.
    _humanoidIKController = bodyAnimator->Object().GetComponent<Utilities::HumanoidIKController>();
    if (!_humanoidIKController)
      _humanoidIKController = &bodyAnimator->Object().AddComponent<Utilities::HumanoidIKController>();
  }
  if (_humanoidIKController) {
    // An animator the component already has is kept; only an empty one is given the body's
    // animator and its transform.
    if (!_humanoidIKController->Animator() && bodyAnimator && bodyAnimator->GetAnimator())
      _humanoidIKController->SetAnimator(bodyAnimator->GetAnimator(), &bodyAnimator->GetTransform());
    for (IKTargetController* ik : ikTargets) {
      if (ik) _humanoidIKController->SetIKTarget(ik->AvatarIKGoal(), ik->ChaseTarget());
    }
  }

  ActiveRagdollController* ragdollController = _destructibleVoxelRagdoll->ActiveRagdollController();
  if (ragdollController) {
    // When a joint breaks, its transform leaves the look list, so the list does not go on naming a
    // bone that is no longer held to the body. Joints that are not in the list are ignored.
    _subscriptions.push_back(ragdollController->OnBrokenJoint.Subscribe([this](ActiveRagdollJoint& joint) {
      auto it = std::find(_lookTransforms.begin(), _lookTransforms.end(), &joint.GetTransform());
      if (it != _lookTransforms.end()) _lookTransforms.erase(it);
    }));
  }

  // Bones the ragdoll does not have are left out below, so _lookTransforms holds none, one or two
  // entries, with the spine before the head.
  _lookHumanBodyBonesList = {engine::HumanBodyBones::Spine, engine::HumanBodyBones::Head};
  _lookTransforms.clear();
  if (ragdollController) {
    for (engine::HumanBodyBones bone : _lookHumanBodyBonesList) {
      if (engine::Transform* t = ragdollController->FindBoneTransform(bone)) _lookTransforms.push_back(t);
    }
  }

  // Set last, so ManualFixedUpdate cannot act on a fighter that is only partly wired.
  _isInitialized = true;
}

// Answers null only when the template cannot be instantiated. A head without a proxy block is
// logged but still returned, so the caller can use whatever else it carries, such as a facial
// controller. The who text opens each log message, to name the caller.
engine::SceneObject* MakeHeadVoxelProxyBlock(engine::Scene& scene, const engine::TemplateRef& prefab,
                                             engine::Transform* anchor, DestructibleVoxelBone& bone,
                                             DestructibleVoxelSkinnedMesh* mesh, bool initProxyBlock,
                                             const std::string& who) {
  engine::SceneObject* head = nullptr;
  try {
    head = &scene.Instantiate(prefab.Path, anchor);
  } catch (const engine::AssetError& e) {
    engine::Log::Error(who + ": head block '" + prefab.Path + "' is not made: " + e.what());
    return nullptr;
  }
  auto* block = head->GetComponentInChildren<DestructibleVoxelProxyBlock>();
  if (!block) {
    engine::Log::Error(who + ": head block template '" + prefab.Path +
                       "' has no DestructibleVoxelProxyBlock");
    return head;
  }
  // Read before SetProxyBlock replaces it, as the old block is needed afterwards for its position
  // and to be switched off.
  DestructibleVoxelProxyBlock* previous = bone.ProxyBlock();
  bone.SetProxyBlock(block);
  // Must follow SetProxyBlock, so that the bone initializes the new block and not the previous
  // one.
  if (initProxyBlock) bone.InitProxyBlock();
  // The model may come with a plain head block of its own: the new one takes its place (and its
  // turn towards the camera), and the old one goes out of sight and out of the physics.
  if (previous && previous != block) {
    // The new head stands where the old block stood. With no previous block it stays where its
    // anchor put it, and the comparison with block keeps a head from switching itself off.
    head->GetTransform().SetPosition(previous->GetTransform().Position());
    previous->Object().SetActive(false);
  }
  // Only a block of the head type is registered with the mesh; a plain proxy block works on the
  // bone without that step.
  if (auto* headBlock = dynamic_cast<DestructibleVoxelProxyBlockHead*>(block)) {
    if (mesh) mesh->SetVoxelProxyBlockHead(headBlock);
  }
  return head;
}

void Character::ManualFixedUpdate() {
  if (!_isInitialized) return;
  if (_spineRigidbody && _attackCollisionEventHandlersBroadcast) {
    // The volume stays on the body wherever it walks; its height follows the spine too.
    _attackCollisionEventHandlersBroadcast->GetTransform().SetPosition(_spineRigidbody->Position());
  }
  // The arms reach out only while the fighter is attacking and at least one opponent is inside the
  // attack volume.
  if (_isAttacking && _isContactingOtherCharacter) MoveIKTargets();
  if (engine::AnimatorComponent* animator = BodyAnimator(_destructibleVoxelRagdoll)) {
    // This is the length of the whole velocity, so falling or being thrown speeds up the legs as
    // walking does. A missing spine counts as standing still.
    const float speed = _spineRigidbody ? glm::length(_spineRigidbody->Velocity()) : 0.0f;
    animator->SetFloat(kLowerBodyAnimationSpeedParameter, LowerBodyAnimationSpeed(speed));
  }
  for (WeaponBase* weapon : _weapons) weapon->ManualFixedUpdate();
}

// Maps move speed to play speed: the position within the move range goes through the curve and
// then picks a point in the play range. Say moves run from 0 to 4 and play speeds from 0.5 to 1.5:
// speed 1 gives t = 0.25, a straight curve gives a = 0.25, and the result is 0.75.
float Character::LowerBodyAnimationSpeed(float speed) const {
  const float range = _lowerBodyAnimationMaxMoveSpeed - _lowerBodyAnimationMinMoveSpeed;
  // Equal minimum and maximum move speeds would divide by zero, so they count as the start of the
  // curve. Speeds outside the range stop at its ends.
  const float t =
      range == 0.0f ? 0.0f : std::clamp((speed - _lowerBodyAnimationMinMoveSpeed) / range, 0.0f, 1.0f);
  // The curve may overshoot 0..1; the clamp keeps the result between the two play speeds.
  const float a = std::clamp(_lowerBodyAnimationPlaySpeedCurve.Evaluate(t), 0.0f, 1.0f);
  return _lowerBodyAnimationMinPlaySpeed +
         (_lowerBodyAnimationMaxPlaySpeed - _lowerBodyAnimationMinPlaySpeed) * a;
}

void Character::Move(const glm::vec3& force) {
  if (!_spineRigidbody) return;
  if (_manualControl) {
    // Clearing the velocity on each call keeps speed from building up between calls, which is why
    // the force has to be multiplied. The upper body gets no push in this mode.
    _spineRigidbody->SetVelocity(glm::vec3(0.0f));
    _spineRigidbody->AddForce(kManualControlForceMultiplier * force, engine::ForceMode::Force);
    return;
  }
  _spineRigidbody->AddForce(force, engine::ForceMode::Force);
  if (_upperBodyRigidbody)
    _upperBodyRigidbody->AddForce(_upperBodyMoveForceMultiplier * force, engine::ForceMode::Force);
}

// Only the hands move; the foot controllers given to the IK component in Initialize are left
// alone. Either hand may be missing.
void Character::MoveIKTargets() {
  if (_leftHandIKTargetController) _leftHandIKTargetController->Move();
  if (_rightHandIKTargetController) _rightHandIKTargetController->Move();
}

void Character::MoveIKTargets(const glm::vec3& axis) {
  if (_leftHandIKTargetController) _leftHandIKTargetController->Move(axis);
  if (_rightHandIKTargetController) _rightHandIKTargetController->Move(axis);
}

namespace {
// Takes radians, as glm::angleAxis does, and turns about the X axis. Without a ragdoll or its
// controller the call has no effect.
void SetRootRotation(DestructibleVoxelRagdoll* ragdoll, float radians) {
  if (!ragdoll) return;
  if (ActiveRagdollController* controller = ragdoll->ActiveRagdollController())
    controller->SetRootRotation(glm::angleAxis(radians, glm::vec3(1.0f, 0.0f, 0.0f)));
}
}  // namespace

// Only the sign counts: a positive value gives a quarter turn one way, and zero or less gives the
// other. Both angles agree with RootAngleForDirection for directions along X.
void Character::SetRootRotationX(float axisX) {
  SetRootRotation(_destructibleVoxelRagdoll, axisX > 0.0f ? kPi / 2.0f : -kPi / 2.0f);
}

// Zero falls on the negative side here too and gives half a turn, so callers with no input should
// not call this if the facing is to stay.
void Character::SetRootRotationZ(float axisZ) {
  SetRootRotation(_destructibleVoxelRagdoll, axisZ > 0.0f ? 0.0f : kPi);
}

// Answers in degrees and ignores dir.y; the sum comes down to 90 minus the atan2 angle. Direction
// +Z gives 180 - (90 + 90) = 0, +X gives 180 - (0 + 90) = 90, -X gives -90 and -Z gives 180.
// Results run from -90 to 270, and a zero vector gives 90, since atan2(0, 0) is 0.
float Character::RootAngleForDirection(const glm::vec3& dir) {
  return 180.0f - (std::atan2(dir.z, dir.x) * 180.0f / kPi + 90.0f);
}

void Character::SetRootRotationByDirection(const glm::vec3& dir) {
  SetRootRotation(_destructibleVoxelRagdoll, RootAngleForDirection(dir) * kPi / 180.0f);
}

// The part is hurt on every call, but the push needs isStopMove and a fighter that is not already
// receiving damage. Listeners of OnDamaged hear a pushing hit twice: with false right after the
// damage, then with true once the forces are applied.
void Character::ApplyDamage(Character* /*otherCharacter*/, WeaponBase& otherWeaponBase,
                            DestructibleVoxelParts& selfVoxelParts, float damageValue, bool isStopMove) {
  selfVoxelParts.ApplyDamage(damageValue);
  OnDamaged.Invoke(selfVoxelParts, false);
  if (!isStopMove || _isReceivingDamage) return;
  // The push goes away from the weapon's move anchor, or from the weapon itself when it has none.
  // With the anchor at (0, 1, 0) and the spine at (2, 1, 0), the direction is (1, 0, 0).
  const glm::vec3 anchor = otherWeaponBase.MoveAnchor() ? otherWeaponBase.MoveAnchor()->Position()
                                                        : otherWeaponBase.GetTransform().Position();
  if (_spineRigidbody) {
    _spineRigidbody->AddForce(Utilities::Normalize(_spineRigidbody->Position() - anchor) *
                              _blownAwayForceToSpineWhenReceivedDamage);
  }
  // The hit limb gets its own push on top of the spine's. When no joint is found within the
  // allowed steps, only the spine is pushed.
  if (ActiveRagdollJoint* joint = selfVoxelParts.FindParentJoint(kFindParentJointIterations)) {
    joint->AddForce(
        Utilities::Normalize(joint->WorldPosition() - anchor) * _blownAwayForceToJointWhenReceivedDamage,
        engine::ForceMode::Force);
  }
  OnDamaged.Invoke(selfVoxelParts, true);
}

// A missing mesh or an unset prefab ends the call silently; the other failures are logged with the
// fighter's context. A weapon enters the lists only after every check has passed.
void Character::AddWeapon(const WeaponInfo& weaponInfo, WeaponType weaponType) {
  DestructibleVoxelSkinnedMesh* mesh = ControlDestructibleVoxelSkinnedMesh();
  if (!mesh || !weaponInfo.WeaponPrefab.IsSet()) return;
  const std::string& path = weaponInfo.WeaponPrefab.Path;
  // A weapon that cannot be fitted is left out and said so; the fighter plays on without it.
  const WeaponAnchorInfo* anchor = mesh->GetWeaponAnchorInfo(weaponInfo.WeaponAnchorType);
  if (!anchor || !anchor->TargetTransform) {
    engine::Log::Warning(
        fmt::format("[Character.AddWeapon] {}: the body has no anchor of type {}; weapon '{}' is not made",
                    TemplateContext(), static_cast<int>(weaponInfo.WeaponAnchorType), path));
    return;
  }
  engine::SceneObject* obj = nullptr;
  try {
    obj = &GetScene().Instantiate(path, anchor->TargetTransform);
  } catch (const engine::AssetError& e) {
    engine::Log::Error(fmt::format("[Character.AddWeapon] {}: weapon '{}' is not made: {}", TemplateContext(),
                                   path, e.what()));
    return;
  }
  engine::Transform& t = obj->GetTransform();
  // Clears whatever placement the template root carries, so the weapon sits exactly on its anchor.
  // glm::quat takes w first, which makes (1, 0, 0, 0) the identity rotation.
  t.SetLocalPosition(glm::vec3(0.0f));
  t.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  t.SetLocalScale(glm::vec3(1.0f));
  WeaponBase* weapon = obj->GetComponent<WeaponBase>();
  if (!weapon) {
    engine::Log::Error(
        fmt::format("[Character.AddWeapon] {}: weapon template '{}' has no WeaponBase on its root; "
                    "it is not made",
                    TemplateContext(), path));
    // The instance is already in the scene at this point, so it has to be removed or it would stay
    // hanging on the anchor.
    GetScene().DestroyImmediate(*obj);
    return;
  }
  weapon->Initialize(this, weaponInfo.AllowAttack, _weaponDamageMultiplier);
  _weaponSubscriptions.push_back(
      weapon->OnAttacked.Subscribe([this](WeaponBase& w, engine::Collider& other, engine::Collider* own) {
        OnAttackedWeapon(w, other, own);
      }));
  // _weapons drives the per-step update for weapons of every type; the two equipped lists only
  // record which of them ClearEquipped may take away.
  _weapons.push_back(weapon);
  if (weaponType == WeaponType::Option) _equippedOptions.push_back(weapon);
  if (weaponType == WeaponType::Weapon) _equippedWeapons.push_back(weapon);
}

void Character::ClearEquipped() {
  for (std::vector<WeaponBase*>* list : {&_equippedWeapons, &_equippedOptions}) {
    for (WeaponBase* weapon : *list) {
      // The weapon leaves _weapons before it is destroyed, so ManualFixedUpdate does not step an
      // object that is gone.
      _weapons.erase(std::remove(_weapons.begin(), _weapons.end(), weapon), _weapons.end());
      GetScene().Destroy(weapon->Object());
    }
    list->clear();
  }
}

void Character::ChangeDamagedFace() {
  if (!_facialExpressionController) return;
  _facialExpressionController->ChangeDamagedFacialExpression();
  _facialExpressionController->StartChangeDefaultFacialExpressionTimer();
}

void Character::UpdateiIKTargetControllerMoveBehaviourScriptableObject(
    const IKTargetControllerMoveBehaviourScriptableObject* left,
    const IKTargetControllerMoveBehaviourScriptableObject* right) {
  if (_leftHandIKTargetController) _leftHandIKTargetController->Initialize(left);
  if (_rightHandIKTargetController) _rightHandIKTargetController->Initialize(right);
}

// Expects the tagged bounds object to be a direct child of the object that holds the Character;
// deeper nesting is not searched. The output is null whenever the answer is false.
bool Character::TryGetComponentByTag(const engine::SceneObject& obj, Character*& character) {
  character = nullptr;
  if (!obj.CompareTag(kCharacterBoundsTag)) return false;
  const engine::Transform* parent = obj.GetTransform().Parent();
  if (!parent) return false;
  character = parent->Object().GetComponent<Character>();
  return character != nullptr;
}

void Character::OnAttackedWeapon(WeaponBase& weapon, engine::Collider& other, engine::Collider* /*own*/) {
  DestructibleVoxelParts* parts = nullptr;
  if (!DestructibleVoxelParts::TryGetComponentWithTag(other.Object(), _voxelPartsTagName, parts)) return;
  // Touches outside an attack do nothing, so from here the handler is always called with
  // isAttacking true.
  if (!_isAttacking) return;
  // The fighter a part belongs to holds the body that holds the model.
  engine::SceneObject* victim = nullptr;
  // Climbs two parents up from the mesh, through the body to the fighter. If either is missing the
  // victim stays null, and the part is damaged without a Character.
  if (DestructibleVoxelMesh* mesh = parts->OwnerDestructibleVoxelMesh()) {
    const engine::Transform* body = mesh->GetTransform().Parent();
    if (body && body->Parent()) victim = &body->Parent()->Object();
  }
  // A weapon brushing its owner's own parts does no harm.
  if (victim == &Object()) return;
  OnAttackToVoxelPartsHandler(victim ? victim->GetComponent<Character>() : nullptr, weapon, *parts,
                              _isAttacking);
}

void Character::OnAttackToVoxelPartsHandler(Character* otherCharacter, WeaponBase& weaponBase,
                                            DestructibleVoxelParts& otherParts, bool isAttacking) {
  const float now = GetRuntime().Time.FixedTime();
  // The interval limits only the particle and the victim's face; damage below is applied for every
  // hit. With an interval of 0.5 and the last effect at 10.0, a hit at 10.3 hurts without effects,
  // while one at 10.6 shows them again. All weapons of this fighter share the one time.
  if (now - _lastHitStopTime > _enabledAttackInterval) {
    engine::Log::Info("[Participant.OnAttackToVoxelPartsHandler] apply shake, hit stop, particle");
    _lastHitStopTime = now;
    const glm::vec3 c = otherParts.WorldCenterPosition();
    glm::vec3 p = c;
    // Shifts the particle from the part's centre towards the camera, so that the part itself is
    // less likely to hide it. A rate of 0.1 with the camera 10 units away moves it 1 unit; the
    // clamp keeps it from passing the camera. Without a main camera it stays at the centre.
    if (const engine::Camera* camera = engine::Camera::Main(GetScene()))
      p = c +
          std::clamp(_hitParticleOffsetToCameraRate, 0.0f, 1.0f) * (camera->GetTransform().Position() - c);
    weaponBase.EmitHitParticle(p);
    if (otherCharacter) otherCharacter->ChangeDamagedFace();
  }
  const float damage = isAttacking ? weaponBase.AttackingDamageValue() : weaponBase.DefaultDamageValue();
  if (otherCharacter) {
    otherCharacter->ApplyDamage(this, weaponBase, otherParts, damage, isAttacking);
  } else {
    // A part with no Character behind it takes the damage directly: nobody is pushed and no
    // OnDamaged is raised.
    otherParts.ApplyDamage(damage);
  }
  // Raised after the damage, so listeners see the part as the hit left it.
  OnAttacked.Invoke(otherParts);
}

void Character::OnTriggerEnterBeginAttackBoundsHandler(engine::Collider& other, engine::Collider* /*own*/) {
  Character* character = nullptr;
  if (!TryGetComponentByTag(other.Object(), character) || character == this) return;
  // Opponents are remembered by the id of their bounds object, so the exit handler can remove
  // exactly the one that left.
  _contactingCharacters.insert(other.Object().Id());
  _isContactingOtherCharacter = true;
}

void Character::OnTriggerExitBeginAttackBoundsHandler(engine::Collider& other, engine::Collider* /*own*/) {
  Character* character = nullptr;
  if (!TryGetComponentByTag(other.Object(), character) || character == this) return;
  _contactingCharacters.erase(other.Object().Id());
  // The flag drops only when the last opponent has gone: with two in reach, one leaving keeps it
  // true.
  _isContactingOtherCharacter = !_contactingCharacters.empty();
}

void Character::OnEndedDamageAnimation() {
  engine::Log::Info("[Character.OnEndedDamageAnimation]");
}

// A fighter without a mesh counts as not dead.
bool Character::IsDead() const {
  const DestructibleVoxelSkinnedMesh* mesh = ControlDestructibleVoxelSkinnedMesh();
  return mesh && mesh->IsDead();
}

glm::vec3 Character::SpinePosition() const {
  return _spineRigidbody ? _spineRigidbody->Position() : GetTransform().Position();
}

// Looked up through the ragdoll on each call and null while there is none, so callers have to test
// the result.
DestructibleVoxelSkinnedMesh* Character::ControlDestructibleVoxelSkinnedMesh() const {
  return _destructibleVoxelRagdoll ? _destructibleVoxelRagdoll->DestructibleVoxelSkinnedMesh() : nullptr;
}

ActiveRagdollJoint* Character::PickAliveJoint() {
  if (!_destructibleVoxelRagdoll) return nullptr;
  ActiveRagdollController* controller = _destructibleVoxelRagdoll->ActiveRagdollController();
  return controller ? controller->PickAliveJoint() : nullptr;
}

// Builds a fallback from the object's name on first use and stores it, because the method returns
// a reference. A later rename of the object does not change the stored text.
const std::string& Character::TemplateContext() const {
  if (_templateContext.empty()) _templateContext = "fighter '" + Object().Name() + "'";
  return _templateContext;
}

void Character::BindFields(engine::FieldReader& fields) {
  _templateContext = fields.Context();
  fields.Ref("_destructibleVoxelRagdoll", _destructibleVoxelRagdoll);
  fields.Ref("_attackCollisionEventHandlersBroadcast", _attackCollisionEventHandlersBroadcast);
  fields.ObjectList("_weaponsInfo", [this](engine::FieldReader& item, size_t index) {
    // Clearing at the first entry makes a list that is read replace the earlier one instead of
    // adding to it.
    if (index == 0) _weaponsInfo.clear();
    WeaponInfo info;
    item.Field("WeaponAnchorType", info.WeaponAnchorType);
    const int anchorType = static_cast<int>(info.WeaponAnchorType);
    // The enum is read as a plain number, so a value outside the known anchors is caught here,
    // under its field name, before AddWeapon looks it up.
    if (anchorType < static_cast<int>(WeaponAnchorTypes::Spine) ||
        anchorType > static_cast<int>(WeaponAnchorTypes::RightFoot)) {
      item.Fail("WeaponAnchorType",
                "must be 0 (Spine) to 4 (RightFoot), found " + std::to_string(anchorType));
    }
    item.Template("WeaponPrefab", info.WeaponPrefab);
    item.Field("AllowAttack", info.AllowAttack);
    _weaponsInfo.push_back(info);
  });
  // Shared asset records: the store keeps them for as long as the fighter may use them.
  IKTargetControllerMoveBehaviourScriptableObject* left = nullptr;
  IKTargetControllerMoveBehaviourScriptableObject* right = nullptr;
  fields.SharedAsset("_leftArmMoveBehaviourScriptableObject", left);
  fields.SharedAsset("_rightArmMoveBehaviourScriptableObject", right);
  // A record that was not given leaves the member as it was instead of setting it to null.
  if (left) _leftArmMoveBehaviourScriptableObject = left;
  if (right) _rightArmMoveBehaviourScriptableObject = right;
  fields.Ref("_humanoidIKController", _humanoidIKController);
  fields.Ref("_leftHandIKTargetController", _leftHandIKTargetController);
  fields.Ref("_rightHandIKTargetController", _rightHandIKTargetController);
  fields.Ref("_leftFootIKTargetController", _leftFootIKTargetController);
  fields.Ref("_rightFootIKTargetController", _rightFootIKTargetController);
  fields.Field("_voxelPartsTagName", _voxelPartsTagName);
  fields.Ref("_headVoxelBone", _headVoxelBone);
  fields.Ref("_headSpawnAnchor", _headSpawnAnchor);
  // At 0 the effects still come at most once per fixed step, as the hit handler asks for strictly
  // more time than the interval.
  fields.Field("_enabledAttackInterval", _enabledAttackInterval, 0.0f, std::numeric_limits<float>::max());
  fields.Field("_upperBodyMoveForceMultiplier", _upperBodyMoveForceMultiplier);
  fields.Field("_blownAwayForceToSpineWhenReceivedDamage", _blownAwayForceToSpineWhenReceivedDamage);
  fields.Field("_blownAwayForceToJointWhenReceivedDamage", _blownAwayForceToJointWhenReceivedDamage);
  fields.Field("_lowerBodyAnimationMinPlaySpeed", _lowerBodyAnimationMinPlaySpeed);
  // Nothing here demands that the minimum be below the maximum; LowerBodyAnimationSpeed copes with
  // the two being equal.
  fields.Field("_lowerBodyAnimationMinMoveSpeed", _lowerBodyAnimationMinMoveSpeed);
  fields.Field("_lowerBodyAnimationMaxPlaySpeed", _lowerBodyAnimationMaxPlaySpeed);
  fields.Field("_lowerBodyAnimationMaxMoveSpeed", _lowerBodyAnimationMaxMoveSpeed);
  fields.Field("_lowerBodyAnimationPlaySpeedCurve", _lowerBodyAnimationPlaySpeedCurve);
  // Read without limits, since the hit handler clamps it to 0..1 when it places the particle.
  fields.Field("_hitParticleOffsetToCameraRate", _hitParticleOffsetToCameraRate);
}

}  // namespace MeshVoxelization
