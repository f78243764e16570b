#pragma once

#include "engine/core/Event.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Collision2D.h"
#include "engine/scene/Component.h"

namespace engine {
class ComponentRegistry;
}

namespace Utilities {

// The 2D contact relay: re-publishes the 2D contact and trigger notifications of its
// object as events that also name the collider they concern, so that a controller on another
// object can react to them. It hears what the physics world delivers to its object: contacts of
// the object's own colliders and, on a body's object, of the colliders under that body.
//
// Every event gets (the notification's argument, `_collider`). The references passed are valid
// for the call only (keep object ids). `_collider` is an observer: the collider on this object or
// the one set in the scene, which must live as long as this relay is used. Collision stay is not
// relayed. Subscribers hold the EventSubscription, so they are never called once gone.
class CollisionEventHandlersBroadcast2D : public engine::Component {
 public:
  // On waking.
  void Awake() override { Initialize(); }
  // `_collider` = `_specifiedCollider` if set; else, if not set yet, the 2D collider of this object.
  void Initialize();
  engine::Collider2D* TargetCollider() const { return _collider; }
  void SetSpecifiedCollider(engine::Collider2D* collider) { _specifiedCollider = collider; }

  engine::Event<const engine::Collision2D&, engine::Collider2D*> OnCollisionEnterHandler2D;
  engine::Event<const engine::Collision2D&, engine::Collider2D*> OnCollisionExitHandler2D;
  engine::Event<engine::Collider2D&, engine::Collider2D*> OnTriggerEnterHandler2D;
  engine::Event<engine::Collider2D&, engine::Collider2D*> OnTriggerStayHandler2D;
  engine::Event<engine::Collider2D&, engine::Collider2D*> OnTriggerExitHandler2D;

  void OnCollisionEnter2D(const engine::Collision2D& collision) override;
  void OnCollisionExit2D(const engine::Collision2D& collision) override;
  void OnTriggerEnter2D(engine::Collider2D& other) override;
  void OnTriggerStay2D(engine::Collider2D& other) override;
  void OnTriggerExit2D(engine::Collider2D& other) override;

  // Template field: "_specifiedCollider" (a reference to an object with a 2D collider).
  void BindFields(engine::FieldReader& fields) override;

 private:
  engine::Collider2D* _specifiedCollider = nullptr;
  engine::Collider2D* _collider = nullptr;
};

// Registers "CollisionEventHandlersBroadcast2D".
void RegisterContactRelayComponents(engine::ComponentRegistry& registry);

}  // namespace Utilities
