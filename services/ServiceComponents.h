#pragma once

#include "engine/scene/ComponentRegistry.h"

namespace Services {

// Registers the component types of the services module under their template names
// ("ResolutionOptimizer", "CpiTestKit", ...) and the keys class AdKeysPrototype. Needs nothing
// registered before it.
void RegisterServiceComponents(engine::ComponentRegistry& registry);

}  // namespace Services
