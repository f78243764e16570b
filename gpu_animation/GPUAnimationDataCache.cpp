/*
 * Keeps one cache per scene, created on first request, and stores an asset only after its load has
 * succeeded, so a load that throws leaves no entry and the next request for that path tries again.
 */
#include "gpu_animation/GPUAnimationDataCache.h"

#include "engine/scene/Runtime.h"
#include "gpu_animation/GPUAnimationAssetFiles.h"

namespace GPUAnimationBaker {

GPUAnimationDataCache& GPUAnimationDataCache::Of(engine::Scene& scene) {
  if (auto* cache = scene.GetSystem<GPUAnimationDataCache>()) return *cache;
  return scene.AddSystem<GPUAnimationDataCache>(scene);
}

const GPUAnimationDataScriptableObject& GPUAnimationDataCache::Load(std::string_view path) {
  if (auto it = _assets.find(path); it != _assets.end()) return *it->second;
  auto asset = LoadGPUAnimationData(_scene.GetRuntime().Assets, path);
  return *_assets.emplace(std::string(path), std::move(asset)).first->second;
}

}  // namespace GPUAnimationBaker
