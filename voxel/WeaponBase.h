#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldReader.h"
#include "foundation/GameObjectPool.h"

namespace engine {
class Collider;
class ParticleSystem;
class Rigidbody;
class Transform;
struct Collision;
}  // namespace engine

namespace Utilities {
class CollisionEventHandlersBroadcast;
}

namespace MeshVoxelization {

class ActiveRagdollJoint;
class Character;

// A weapon a fighter holds (a fist, a pickaxe, a shield): its colliders report what they touch to
// the owner, which decides whether that was a hit. It carries its two damage values, a pool of hit
// effects and the joint of the limb it hangs on: once that joint breaks (the limb fell off) the
// weapon stops hitting for good.
//
// Made by Character::AddWeapon from a template and initialised at once; lives under the limb's
// anchor until the owner destroys it (ClearEquipped) or the scene goes. The relays, anchors and
// joint are observers of objects in the weapon's own tree or above it, which outlive it; the hit
// effects belong to the scene (under the debris root when one is registered) and stay after it.
//
// Bad input: a pool size outside [0, 1024] or a negative damage value refuses the template when it
// is read. At set-up, a hit effect template that cannot be made or has no ParticleSystem leaves the
// weapon without effects, and a weapon with no relay on a collider (it could never hit) is said
// so; both messages name the weapon's template and field.
//
// Template fields: "_collisionEventHandlersBroadcasts" (relays on the weapon's colliders; every
// relay in the weapon's tree when left out), "_moveAnchor" (where hits are pushed away from; the
// weapon's own object when left out), "_moveAnchorRigidbody", "_scaleAnchor", "_hitParticlePrefab"
// ({"template": path} of a ParticleSystem), "_hitParticlPoolNum", "_defaultDamageValue",
// "_attackingDamageValue".
class WeaponBase : public engine::Component {
 public:
  WeaponBase();
  ~WeaponBase() override;

  // Remembers the owner, multiplies both damage values by `damageMultiplier`, makes the hit
  // effects, listens to the relays and to the joint of the limb the weapon hangs on.
  virtual void Initialize(Character* owner, bool allowAttack, float damageMultiplier);
  virtual void ManualFixedUpdate() {}

  // Plays the next pooled hit effect at `p` (world space).
  void EmitHitParticle(const glm::vec3& p);
  // The scale anchor's local scale becomes (s, s, s).
  void SetScale(float s);
  // The nearest ragdoll joint above the weapon, or null.
  ActiveRagdollJoint* SearchJointInParent() const;

  void OnTriggerEnterHandler(engine::Collider& other, engine::Collider* own);
  void OnCollisionEnterHandler(const engine::Collision& collision, engine::Collider* own);
  void OnBrokenJointHandler(ActiveRagdollJoint& joint);

  engine::Transform* MoveAnchor() const { return _moveAnchor; }
  engine::Rigidbody* MoveAnchorRigidbody() const { return _moveAnchorRigidbody; }
  float DefaultDamageValue() const { return _defaultDamageValue; }
  float AttackingDamageValue() const { return _attackingDamageValue; }
  void SetAttackingDamageValue(float value) { _attackingDamageValue = value; }
  bool CanAttack() const { return _canAttack && _allowAttack; }
  Character* Owner() const { return _owner; }
  ActiveRagdollJoint* ConstraintJoint() const { return _constraintJoint; }
  Utilities::GameObjectPool<engine::ParticleSystem>* HitParticlePool() const {
    return _particleSystemPool.get();
  }

  // (weapon, other collider, own collider): a collider of the weapon touched something while the
  // weapon could attack. The colliders are valid for the call only.
  engine::Event<WeaponBase&, engine::Collider&, engine::Collider*> OnAttacked;

  void BindFields(engine::FieldReader& fields) override;

 private:
  std::vector<Utilities::CollisionEventHandlersBroadcast*> _collisionEventHandlersBroadcasts;
  engine::Transform* _moveAnchor = nullptr;
  engine::Rigidbody* _moveAnchorRigidbody = nullptr;
  engine::Transform* _scaleAnchor = nullptr;
  engine::TemplateRef _hitParticlePrefab;
  int _hitParticlPoolNum = 5;
  float _defaultDamageValue = 10.0f;
  float _attackingDamageValue = 20.0f;
  bool _allowAttack = true;
  Character* _owner = nullptr;
  std::unique_ptr<Utilities::GameObjectPool<engine::ParticleSystem>> _particleSystemPool;
  ActiveRagdollJoint* _constraintJoint = nullptr;
  bool _canAttack = true;

  // "<file>, object '<path>', component '<type>'" of the weapon's template, for set-up messages.
  const std::string& TemplateContext() const;
  mutable std::string _templateContext;

  std::vector<engine::EventSubscription> _relaySubscriptions;
  engine::EventSubscription _jointSubscription;
};

// A bare fist or foot: a weapon with nothing of its own.
class WeaponNaked : public WeaponBase {};
// A shield: a weapon with nothing of its own (what it blocks, it blocks by its collider).
class WeaponShield : public WeaponBase {};

}  // namespace MeshVoxelization
