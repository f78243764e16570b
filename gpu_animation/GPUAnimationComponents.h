#pragma once

namespace engine {
class ComponentRegistry;
}

namespace GPUAnimationBaker {

// AnimatedCharacter, AnimatorBaker, VertexIdxToUv, GPUAnimationController and
// GPUAnimationControllerMeshInstanced, under their own names. After the render components, which
// the controllers drive.
void RegisterGPUAnimationComponents(engine::ComponentRegistry& registry);

}  // namespace GPUAnimationBaker
