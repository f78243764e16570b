/*
 * Filters the touches of a weapon's colliders and passes on, through OnAttacked, those that arrive
 * while CanAttack holds. Reading a template fills the fields first, then Initialize scales the
 * damage, builds the effect pool and subscribes to the relays and the joint. From then on the code
 * is driven by events: a relay calls one of the two enter handlers, and a broken joint clears
 * _canAttack, which both handlers test. No damage is applied here; listeners of OnAttacked read
 * the values and may call EmitHitParticle.
 */
#include "voxel/WeaponBase.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Collision.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/SceneObject.h"
#include "foundation/ServiceLocator.h"
#include "game/PhysicsRoot.h"
#include "voxel/ActiveRagdollJoint.h"
#include "voxel/CollisionEventHandlersBroadcast.h"

namespace MeshVoxelization {

WeaponBase::WeaponBase() = default;
WeaponBase::~WeaponBase() = default;

void WeaponBase::Initialize(Character* owner, bool allowAttack, float damageMultiplier) {
  _owner = owner;
  _allowAttack = allowAttack;
  // Both values are scaled in place, so Initialize should run once per weapon: with 1.5 the
  // defaults 10 and 20 become 15 and 30, and a second call would make them 22.5 and 45.
  _defaultDamageValue *= damageMultiplier;
  _attackingDamageValue *= damageMultiplier;
  if (!_moveAnchor) _moveAnchor = &GetTransform();

  if (_hitParticlePrefab.IsSet() && !_particleSystemPool) {
    engine::Transform* parent = nullptr;
    if (auto* root = Utilities::ServiceLocator::Resolve<Game::PhysicsRoot>()) parent = &root->GetTransform();
    // A broken effect costs the weapon its effects, not the fighter its weapon.
    try {
      _particleSystemPool = std::make_unique<Utilities::GameObjectPool<engine::ParticleSystem>>(
          GetScene(), _hitParticlePrefab, std::clamp(_hitParticlPoolNum, 0, Utilities::kMaxPoolSize), parent);
    } catch (const engine::AssetError& e) {
      engine::Log::Error("[WeaponBase.Initialize] " + TemplateContext() +
                         ", field '_hitParticlePrefab': " + e.what() + "; the weapon shows no hit effects");
    }
    // An empty pool counts as an error only if objects were asked for; a size of 0 is a valid way
    // to have no effects.
    if (_particleSystemPool && _hitParticlPoolNum > 0 && _particleSystemPool->PoolObjects().empty()) {
      engine::Log::Error("[WeaponBase.Initialize] " + TemplateContext() + ", field '_hitParticlePrefab': '" +
                         _hitParticlePrefab.Path +
                         "' has no ParticleSystem; the weapon shows no hit effects");
      _particleSystemPool->DestroyPool();
      // With the pointer null again, EmitHitParticle returns early instead of picking from an
      // empty pool.
      _particleSystemPool.reset();
    }
  }

  if (_collisionEventHandlersBroadcasts.empty())
    Object().GetComponentsInChildren(_collisionEventHandlersBroadcasts);
  // Also true for an empty list, so a weapon without relays gets the same warning as one whose
  // relays are null or have no collider.
  if (std::none_of(_collisionEventHandlersBroadcasts.begin(), _collisionEventHandlersBroadcasts.end(),
                   [](const auto* relay) { return relay && relay->TargetCollider(); })) {
    engine::Log::Warning(
        "[WeaponBase.Initialize] " + TemplateContext() +
        ", field '_collisionEventHandlersBroadcasts': no relay on a collider; the weapon never hits");
  }
  // Handles from an earlier call are dropped before new ones are added, so the list matches the
  // current relays.
  _relaySubscriptions.clear();
  for (Utilities::CollisionEventHandlersBroadcast* relay : _collisionEventHandlersBroadcasts) {
    if (!relay) continue;
    _relaySubscriptions.push_back(relay->OnTriggerEnterHandler.Subscribe(
        [this](engine::Collider& other, engine::Collider* own) { OnTriggerEnterHandler(other, own); }));
    _relaySubscriptions.push_back(relay->OnCollisionEnterHandler.Subscribe(
        [this](const engine::Collision& collision, engine::Collider* own) {
          OnCollisionEnterHandler(collision, own);
        }));
  }

  // The old joint is let go before the search, since the weapon may now hang under another limb or
  // under none.
  _jointSubscription.Reset();
  _constraintJoint = SearchJointInParent();
  if (_constraintJoint) {
    _jointSubscription = _constraintJoint->OnBroken.Subscribe(
        [this](ActiveRagdollJoint& joint) { OnBrokenJointHandler(joint); });
    // A weapon fitted to a limb that is already gone never hits.
    if (_constraintJoint->IsBroken()) _canAttack = false;
  }
}

void WeaponBase::EmitHitParticle(const glm::vec3& p) {
  engine::Log::Info(fmt::format("[WeaponBase.EmitHitParticle] p: ({:.2f}, {:.2f}, {:.2f}) has pool: {}", p.x,
                                p.y, p.z, _particleSystemPool ? "True" : "False"));
  if (!_particleSystemPool) return;
  engine::ParticleSystem* particle = _particleSystemPool->PickObject();
  if (!particle) return;
  // Placed before it is restarted, because a pooled effect still stands where its last use left
  // it.
  particle->GetTransform().SetPosition(p);
  particle->Simulate(0.0f, true, true);
  particle->Play();
}

void WeaponBase::SetScale(float s) {
  if (_scaleAnchor) _scaleAnchor->SetLocalScale(glm::vec3(s));
}

// Starts at the parent, so a joint on the weapon's own object is not taken for the limb's; a
// weapon without a parent gives null.
ActiveRagdollJoint* WeaponBase::SearchJointInParent() const {
  const engine::Transform* parent = GetTransform().Parent();
  return parent ? parent->Object().GetComponentInParent<ActiveRagdollJoint>() : nullptr;
}

void WeaponBase::OnTriggerEnterHandler(engine::Collider& other, engine::Collider* own) {
  if (CanAttack()) OnAttacked.Invoke(*this, other, own);
}

void WeaponBase::OnCollisionEnterHandler(const engine::Collision& collision, engine::Collider* own) {
  // The other collider comes as a pointer here and may be null, while the event takes a reference,
  // so it is tested before the dereference.
  if (CanAttack() && collision.OtherCollider) OnAttacked.Invoke(*this, *collision.OtherCollider, own);
}

void WeaponBase::OnBrokenJointHandler(ActiveRagdollJoint& /*joint*/) {
  // Kept apart from _allowAttack so that a later Initialize with allowAttack true cannot bring the
  // weapon back.
  _canAttack = false;
}

const std::string& WeaponBase::TemplateContext() const {
  // Falls back to the object's name when no template context was stored; the text is built once
  // and kept, so a later rename does not show in messages.
  if (_templateContext.empty()) _templateContext = "weapon '" + Object().Name() + "'";
  return _templateContext;
}

void WeaponBase::BindFields(engine::FieldReader& fields) {
  _templateContext = fields.Context();
  fields.RefList("_collisionEventHandlersBroadcasts", _collisionEventHandlersBroadcasts);
  fields.Ref("_moveAnchor", _moveAnchor);
  fields.Ref("_moveAnchorRigidbody", _moveAnchorRigidbody);
  fields.Ref("_scaleAnchor", _scaleAnchor);
  fields.Template("_hitParticlePrefab", _hitParticlePrefab);
  fields.Field("_hitParticlPoolNum", _hitParticlPoolNum, 0, Utilities::kMaxPoolSize);
  // A negative value would heal what the weapon hits.
  fields.Field("_defaultDamageValue", _defaultDamageValue, 0.0f, std::numeric_limits<float>::max());
  fields.Field("_attackingDamageValue", _attackingDamageValue, 0.0f, std::numeric_limits<float>::max());
}

}  // namespace MeshVoxelization
