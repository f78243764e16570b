#pragma once

#include "engine/scene/ComponentRegistry.h"

namespace Sound {

// Registers the sound module's components with the template registry.
void RegisterSoundComponents(engine::ComponentRegistry& registry);

}  // namespace Sound
