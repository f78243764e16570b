#pragma once

#include "engine/scene/Component.h"

namespace Game {

// Marks the transform that parents loose debris and pooled effects; the level publishes it in the
// service registry for the modules that make debris.
class PhysicsRoot final : public engine::Component {};

}  // namespace Game
