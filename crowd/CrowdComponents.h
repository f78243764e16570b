#pragma once

namespace engine {
class ComponentRegistry;
}

namespace Crowd {

// CrowdSpawner and FrameCounter; after the GPU animation and UI components they build on.
void RegisterCrowdComponents(engine::ComponentRegistry& registry);

}  // namespace Crowd
