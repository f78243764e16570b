#include "voxel/Bullet.h"

#include <glm/common.hpp>
#include <glm/mat4x4.hpp>
#include <limits>

#include "engine/core/Log.h"
#include "engine/physics3d/BoxCollider.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"
#include "voxel/CollisionEventHandlersBroadcast.h"
#include "voxel/DamageData.h"
#include "voxel/DestructibleVoxelParts.h"

namespace MeshVoxelization {

glm::vec3 ClosestPointOnCollider(const engine::Collider& collider, const glm::vec3& point) {
  const engine::Transform& transform = collider.GetTransform();
  const auto* box = dynamic_cast<const engine::BoxCollider*>(&collider);
  if (!box) return transform.Position();
  // In the box's own frame the nearest point is the clamp to its extent; the object's matrix
  // (scale included) carries it back, as the shape is sized by the same scale.
  const glm::mat4 toWorld = transform.LocalToWorldMatrix();
  const glm::vec3 local = glm::vec3(glm::inverse(toWorld) * glm::vec4(point, 1.0f));
  const glm::vec3 half = box->Size() * 0.5f;
  const glm::vec3 clamped = glm::clamp(local, box->Center() - half, box->Center() + half);
  return glm::vec3(toWorld * glm::vec4(clamped, 1.0f));
}

void Bullet::Awake() {
  if (!_collisionEventHandlersBroadcast)
    _collisionEventHandlersBroadcast =
        Object().GetComponentInChildren<Utilities::CollisionEventHandlersBroadcast>();
  if (!_collisionEventHandlersBroadcast) {
    engine::Log::Warning("[Bullet.Awake] " +
                         (_templateContext.empty() ? "bullet '" + Object().Name() + "'" : _templateContext) +
                         ", field '_collisionEventHandlersBroadcast': no relay on the bullet; it never hits");
    return;
  }
  _triggerSubscription = _collisionEventHandlersBroadcast->OnTriggerEnterHandler.Subscribe(
      [this](engine::Collider& other, engine::Collider* own) { OnTriggerEnterHandler(other, own); });
}

void Bullet::OnDestroy() {
  _triggerSubscription.Reset();
}

void Bullet::OnTriggerEnterHandler(engine::Collider& other, engine::Collider* /*own*/) {
  DestructibleVoxelParts* parts = nullptr;
  if (!DestructibleVoxelParts::TryGetComponentWithTag(other.Object(), _partsTagName, parts)) return;
  const glm::vec3 p = ClosestPointOnCollider(other, GetTransform().Position());
  DamageData damageData;
  damageData.Damage = _damageValue;
  damageData.HitPosition = p;
  parts->ApplyDamage(damageData);
  // Only a part this hit knocked loose has a body to blow away.
  if (engine::Rigidbody* body = parts->Rigidbody())
    body->AddExplosionForce(_explosionForce, p, _explosionRadius);
}

void Bullet::BindFields(engine::FieldReader& fields) {
  _templateContext = fields.Context();
  fields.Ref("_collisionEventHandlersBroadcast", _collisionEventHandlersBroadcast);
  fields.Field("_partsTagName", _partsTagName);
  // A negative damage would heal what the bullet hits; a negative radius means nothing.
  fields.Field("_damageValue", _damageValue, 0.0f, std::numeric_limits<float>::max());
  fields.Field("_explosionForce", _explosionForce);
  fields.Field("_explosionRadius", _explosionRadius, 0.0f, std::numeric_limits<float>::max());
}

}  // namespace MeshVoxelization
