#pragma once

namespace engine {

class ComponentRegistry;

// Registers the render library's components under the names templates use: "MeshFilter",
// "MeshRenderer", "SkinnedMeshRenderer", "Camera", "ParticleSystem", "WorldTextLabel". Call it
// once per registry, before the modules whose components refer to these.
void RegisterRenderComponents(ComponentRegistry& registry);

}  // namespace engine
