/*
 * Enters the five component types of baked animation in a registry, each under a string equal to
 * its class name; that string is the registered name, so renaming a class does not change it until
 * the string here changes too.
 */
#include "gpu_animation/GPUAnimationComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "gpu_animation/AnimatedCharacter.h"
#include "gpu_animation/AnimatorBaker.h"
#include "gpu_animation/GPUAnimationController.h"
#include "gpu_animation/GPUAnimationControllerMeshInstanced.h"
#include "gpu_animation/VertexIdxToUv.h"

namespace GPUAnimationBaker {

void RegisterGPUAnimationComponents(engine::ComponentRegistry& registry) {
  registry.Register<AnimatedCharacter>("AnimatedCharacter");
  registry.Register<AnimatorBaker>("AnimatorBaker");
  registry.Register<VertexIdxToUv>("VertexIdxToUv");
  registry.Register<GPUAnimationController>("GPUAnimationController");
  registry.Register<GPUAnimationControllerMeshInstanced>("GPUAnimationControllerMeshInstanced");
}

}  // namespace GPUAnimationBaker
