/*
 * Ties the names written in templates to the render library's component types, one registration
 * per type.
 */
#include "engine/render/RenderComponents.h"

#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/WorldTextLabel.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void RegisterRenderComponents(ComponentRegistry& registry) {
  // The string is what templates must spell, independent of the C++ class name, so a class can be
  // renamed without touching templates as long as its string stays.
  registry.Register<MeshFilter>("MeshFilter");
  registry.Register<MeshRenderer>("MeshRenderer");
  registry.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
  registry.Register<Camera>("Camera");
  registry.Register<ParticleSystem>("ParticleSystem");
  registry.Register<WorldTextLabel>("WorldTextLabel");
  registry.Register<TrailRenderer>("TrailRenderer");
  registry.Register<LineRenderer>("LineRenderer");
}

}  // namespace engine
