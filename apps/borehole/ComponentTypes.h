#pragma once

#include "engine/scene/ComponentRegistry.h"

namespace borehole {

// Every component type the game's templates may name, registered in one place.
void RegisterComponentTypes(engine::ComponentRegistry& registry);

}  // namespace borehole
