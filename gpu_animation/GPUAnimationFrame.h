#pragma once

#include <string>

namespace engine {
class Mesh;
}

namespace GPUAnimationBaker {

// One baked animation: its name and how many frames of it the bone texture holds. The frames of
// all animations lie one after another in bake order, so an animation's first frame is the sum of
// the frame counts before it.
struct GPUAnimationFrame {
  std::string AnimationName;
  int Frames = 0;

  GPUAnimationFrame() = default;
  GPUAnimationFrame(std::string animationName, int frames) : AnimationName(std::move(animationName)), Frames(frames) {}
};

// One level of detail: the mesh drawn beyond `ThresholdDistance` world units from the camera
// (level 0, the nearest, has 0). The mesh is an observer: the data asset that lists the setting
// owns it.
struct GPUAnimationMeshLODSetting {
  engine::Mesh* LODMesh = nullptr;
  float ThresholdDistance = 0.0f;

  GPUAnimationMeshLODSetting() = default;
  GPUAnimationMeshLODSetting(engine::Mesh* mesh, float distance) : LODMesh(mesh), ThresholdDistance(distance) {}
};

}  // namespace GPUAnimationBaker
