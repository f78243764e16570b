/*
 * Binds the two crowd component classes to the type names under which the registry knows them.
 */
#include "crowd/CrowdComponents.h"

#include "crowd/CrowdSpawner.h"
#include "crowd/FrameCounter.h"
#include "engine/scene/ComponentRegistry.h"

namespace Crowd {

void RegisterCrowdComponents(engine::ComponentRegistry& registry) {
  registry.Register<CrowdSpawner>("CrowdSpawner");
  registry.Register<FrameCounter>("FrameCounter");
}

}  // namespace Crowd
