#pragma once

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace engine {
class Collider;
struct Collision;
}  // namespace engine

namespace Utilities {

// Relays the 3D contact notifications its object gets (its own colliders' and, on a body, those of
// the colliders riding with it) to subscribers, each with the other party and this object's own
// collider, so a component elsewhere can react to contacts of a limb, a weapon or a bullet.
// Nothing happens without subscribers.
//
// `_collider` is an observer of the collider on this object, found when the relay is created
// (null when the object has none). The references passed are valid for the call only.
// Subscribers hold the EventSubscription, so they are never called once gone.
class CollisionEventHandlersBroadcast : public engine::Component {
 public:
  engine::Collider* TargetCollider() const { return _collider; }

  engine::Event<const engine::Collision&, engine::Collider*> OnCollisionEnterHandler;
  engine::Event<const engine::Collision&, engine::Collider*> OnCollisionExitHandler;
  engine::Event<engine::Collider&, engine::Collider*> OnTriggerEnterHandler;
  engine::Event<engine::Collider&, engine::Collider*> OnTriggerStayHandler;
  engine::Event<engine::Collider&, engine::Collider*> OnTriggerExitHandler;

  void Awake() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnCollisionExit(const engine::Collision& collision) override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  engine::Collider* _collider = nullptr;
};

}  // namespace Utilities
