#pragma once

#include <glm/vec3.hpp>
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace engine {
class Collider;
}
namespace Utilities {
class CollisionEventHandlersBroadcast;
}

namespace MeshVoxelization {

// A projectile that hurts the voxel parts it passes through: each part tagged `_partsTagName` that
// its trigger meets takes `_damageValue` at the point of that part nearest the bullet, and a part
// knocked loose by it is blown away from there. What moves the bullet and when it goes are its
// owner's business (a rigid body, a turret).
//
// A negative damage or radius refuses the template when it is read; a bullet with no relay (it could
// never hit) is said so when it is made, naming its template.
//
// Template fields: "_collisionEventHandlersBroadcast" (the relay of the bullet's trigger; the first
// relay on this object or below when left out), "_partsTagName", "_damageValue", "_explosionForce",
// "_explosionRadius".
class Bullet : public engine::Component {
 public:
  void OnTriggerEnterHandler(engine::Collider& other, engine::Collider* own);

  float DamageValue() const { return _damageValue; }
  void SetDamageValue(float value) { _damageValue = value; }

  void Awake() override;
  void OnDestroy() override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  Utilities::CollisionEventHandlersBroadcast* _collisionEventHandlersBroadcast = nullptr;
  std::string _partsTagName = "Untagged";
  float _damageValue = 0.0f;
  float _explosionForce = 200.0f;
  float _explosionRadius = 10.0f;

  // Where this bullet's template is, for the message of a bullet that cannot hit.
  std::string _templateContext;
  engine::EventSubscription _triggerSubscription;
};

// The point of `collider` nearest `point` (world space): on or inside its box. A collider of
// another shape answers with its object's position.
glm::vec3 ClosestPointOnCollider(const engine::Collider& collider, const glm::vec3& point);

}  // namespace MeshVoxelization
