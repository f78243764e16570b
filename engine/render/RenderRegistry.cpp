/*
 * Finds the scene's registry of drawables, adding one when there is none.
 */
#include "engine/render/RenderRegistry.h"

namespace engine {

RenderRegistry& RenderRegistry::Of(Scene& scene) {
  if (RenderRegistry* registry = scene.GetSystem<RenderRegistry>()) return *registry;
  return scene.AddSystem<RenderRegistry>();
}

}  // namespace engine
