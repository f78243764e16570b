/*
 * Ties four component types to the name strings that stand for them, all in one call on the
 * caller's registry, so each string here must match the templates' spelling.
 */
#include "engine/physics3d/Physics3DRegistration.h"

#include "engine/physics3d/BoxCollider.h"
#include "engine/physics3d/ConfigurableJoint.h"
#include "engine/physics3d/Physics3DSettings.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void RegisterPhysics3DComponents(ComponentRegistry& registry) {
  registry.Register<Rigidbody>("Rigidbody");
  registry.Register<BoxCollider>("BoxCollider");
  registry.Register<ConfigurableJoint>("ConfigurableJoint");
  registry.Register<Physics3DSettings>("Physics3DSettings");
}

}  // namespace engine
