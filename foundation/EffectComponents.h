#pragma once

#include "engine/scene/ComponentRegistry.h"
#include "foundation/BubbleTooltip.h"
#include "foundation/ParticleController.h"

namespace Utilities {

// Registers "ParticleController" and "BubbleTooltip". Their templates also hold the render
// library's components (ParticleSystem, WorldTextLabel), so a program registers those first
// (engine::RegisterRenderComponents).
inline void RegisterEffectComponents(engine::ComponentRegistry& registry) {
  registry.Register<ParticleController>("ParticleController");
  registry.Register<BubbleTooltip>("BubbleTooltip");
}

}  // namespace Utilities
