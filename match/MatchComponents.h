#pragma once

#include "engine/scene/ComponentRegistry.h"

namespace IOSystem {

// Registers the match components under the names templates use.
void RegisterMatchComponents(engine::ComponentRegistry& registry);

}  // namespace IOSystem
