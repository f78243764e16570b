/*
 * Adds the animator component to the given registry under the name templates use for it.
 */
#include "engine/animation/AnimationRegistration.h"

#include "engine/animation/AnimatorComponent.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void RegisterAnimationComponents(ComponentRegistry& registry) {
  registry.Register<AnimatorComponent>("AnimatorComponent");
}

}  // namespace engine
