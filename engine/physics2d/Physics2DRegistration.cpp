/*
 * Maps each concrete 2D physics component to its registry name; Collider2D is absent because its
 * pure virtual BuildShape leaves nothing to instantiate.
 */
#include "engine/physics2d/Physics2DRegistration.h"

#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/CompositeCollider2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void RegisterPhysics2DComponents(ComponentRegistry& registry) {
  registry.Register<Rigidbody2D>("Rigidbody2D");
  registry.Register<BoxCollider2D>("BoxCollider2D");
  registry.Register<CompositeCollider2D>("CompositeCollider2D");
}

}  // namespace engine
