#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/Scene.h"
#include "gpu_animation/GPUAnimationDataScriptableObject.h"

namespace GPUAnimationBaker {

// The baked data assets a scene has loaded, by asset path, each loaded once and kept for the
// scene's life, so that a thousand controllers naming one asset share its meshes, texture and
// material (which is what lets their draws batch).
class GPUAnimationDataCache final : public engine::SceneSystem {
 public:
  explicit GPUAnimationDataCache(engine::Scene& scene) : _scene(scene) {}
  static GPUAnimationDataCache& Of(engine::Scene& scene);

  // The asset at `path`, loaded on first use; throws GPUAnimationDataError naming the file.
  const GPUAnimationDataScriptableObject& Load(std::string_view path);

 private:
  engine::Scene& _scene;
  std::map<std::string, std::unique_ptr<GPUAnimationDataScriptableObject>, std::less<>> _assets;
};

}  // namespace GPUAnimationBaker
