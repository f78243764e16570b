/*
 * Awake stores the object's collider, and each contact callback then invokes its matching event at
 * once with the contact it was given and that stored pointer.
 */
#include "voxel/CollisionEventHandlersBroadcast.h"

#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Collision.h"
#include "engine/scene/SceneObject.h"

namespace Utilities {

// Looked up once, so a collider added later is not noticed; handlers must cope with null.
void CollisionEventHandlersBroadcast::Awake() { _collider = Object().GetComponent<engine::Collider>(); }

void CollisionEventHandlersBroadcast::OnCollisionEnter(const engine::Collision& collision) {
  OnCollisionEnterHandler.Invoke(collision, _collider);
}

void CollisionEventHandlersBroadcast::OnCollisionExit(const engine::Collision& collision) {
  OnCollisionExitHandler.Invoke(collision, _collider);
}

void CollisionEventHandlersBroadcast::OnTriggerEnter(engine::Collider& other) {
  OnTriggerEnterHandler.Invoke(other, _collider);
}

// Unlike enter and exit, this repeats while the overlap lasts, so subscribers should stay cheap.
void CollisionEventHandlersBroadcast::OnTriggerStay(engine::Collider& other) {
  OnTriggerStayHandler.Invoke(other, _collider);
}

void CollisionEventHandlersBroadcast::OnTriggerExit(engine::Collider& other) {
  OnTriggerExitHandler.Invoke(other, _collider);
}

}  // namespace Utilities
