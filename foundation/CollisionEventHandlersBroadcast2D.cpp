/*
 * Passes an object's 2D contact and trigger callbacks on to event subscribers, adding the collider
 * that Initialize settled on as the second argument. A callback whose event tests false does
 * nothing. Since the collider is chosen on waking, a specified collider set later counts only
 * after another call to Initialize.
 */
#include "foundation/CollisionEventHandlersBroadcast2D.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"

namespace Utilities {

void CollisionEventHandlersBroadcast2D::Initialize() {
  // The specified collider wins even over one found earlier. Without it, a repeated call keeps the
  // collider it already has and does not search again.
  if (_specifiedCollider) {
    _collider = _specifiedCollider;
  } else if (!_collider) {
    _collider = Object().GetComponent<engine::Collider2D>();
  }
}

void CollisionEventHandlersBroadcast2D::OnCollisionEnter2D(const engine::Collision2D& collision) {
  if (OnCollisionEnterHandler2D) OnCollisionEnterHandler2D.Invoke(collision, _collider);
}

void CollisionEventHandlersBroadcast2D::OnCollisionExit2D(const engine::Collision2D& collision) {
  if (OnCollisionExitHandler2D) OnCollisionExitHandler2D.Invoke(collision, _collider);
}

void CollisionEventHandlersBroadcast2D::OnTriggerEnter2D(engine::Collider2D& other) {
  if (OnTriggerEnterHandler2D) OnTriggerEnterHandler2D.Invoke(other, _collider);
}

void CollisionEventHandlersBroadcast2D::OnTriggerStay2D(engine::Collider2D& other) {
  if (OnTriggerStayHandler2D) OnTriggerStayHandler2D.Invoke(other, _collider);
}

void CollisionEventHandlersBroadcast2D::OnTriggerExit2D(engine::Collider2D& other) {
  if (OnTriggerExitHandler2D) OnTriggerExitHandler2D.Invoke(other, _collider);
}

void CollisionEventHandlersBroadcast2D::BindFields(engine::FieldReader& fields) {
  fields.Ref("_specifiedCollider", _specifiedCollider);
}

void RegisterContactRelayComponents(engine::ComponentRegistry& registry) {
  registry.Register<CollisionEventHandlersBroadcast2D>("CollisionEventHandlersBroadcast2D");
}

}  // namespace Utilities
