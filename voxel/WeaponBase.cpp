#include "voxel/WeaponBase.h"

#include <fmt/format.h>

#include <algorithm>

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
  _defaultDamageValue *= damageMultiplier;
  _attackingDamageValue *= damageMultiplier;
  if (!_moveAnchor) _moveAnchor = &GetTransform();

  if (_hitParticlePrefab.IsSet() && !_particleSystemPool) {
    engine::Transform* parent = nullptr;
    if (auto* root = Utilities::ServiceLocator::Resolve<Game::PhysicsRoot>()) parent = &root->GetTransform();
    _particleSystemPool = std::make_unique<Utilities::GameObjectPool<engine::ParticleSystem>>(
        GetScene(), _hitParticlePrefab, std::clamp(_hitParticlPoolNum, 0, Utilities::kMaxPoolSize), parent);
  }

  if (_collisionEventHandlersBroadcasts.empty())
    Object().GetComponentsInChildren(_collisionEventHandlersBroadcasts);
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
  particle->GetTransform().SetPosition(p);
  particle->Simulate(0.0f, true, true);
  particle->Play();
}

void WeaponBase::SetScale(float s) {
  if (_scaleAnchor) _scaleAnchor->SetLocalScale(glm::vec3(s));
}

ActiveRagdollJoint* WeaponBase::SearchJointInParent() const {
  const engine::Transform* parent = GetTransform().Parent();
  return parent ? parent->Object().GetComponentInParent<ActiveRagdollJoint>() : nullptr;
}

void WeaponBase::OnTriggerEnterHandler(engine::Collider& other, engine::Collider* own) {
  if (CanAttack()) OnAttacked.Invoke(*this, other, own);
}

void WeaponBase::OnCollisionEnterHandler(const engine::Collision& collision, engine::Collider* own) {
  if (CanAttack() && collision.OtherCollider) OnAttacked.Invoke(*this, *collision.OtherCollider, own);
}

void WeaponBase::OnBrokenJointHandler(ActiveRagdollJoint& /*joint*/) {
  _canAttack = false;
}

void WeaponBase::BindFields(engine::FieldReader& fields) {
  fields.RefList("_collisionEventHandlersBroadcasts", _collisionEventHandlersBroadcasts);
  fields.Ref("_moveAnchor", _moveAnchor);
  fields.Ref("_moveAnchorRigidbody", _moveAnchorRigidbody);
  fields.Ref("_scaleAnchor", _scaleAnchor);
  fields.Template("_hitParticlePrefab", _hitParticlePrefab);
  fields.Field("_hitParticlPoolNum", _hitParticlPoolNum, 0, Utilities::kMaxPoolSize);
  fields.Field("_defaultDamageValue", _defaultDamageValue);
  fields.Field("_attackingDamageValue", _attackingDamageValue);
}

}  // namespace MeshVoxelization
