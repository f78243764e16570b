#pragma once

#include "engine/scene/ComponentRegistry.h"

namespace Game {

// Registers the game-flow components under the names templates use.
void RegisterGameComponents(engine::ComponentRegistry& registry);

}  // namespace Game
