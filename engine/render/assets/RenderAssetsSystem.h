#pragma once

#include "engine/render/assets/RenderAssetCache.h"
#include "engine/scene/Scene.h"

namespace engine {

// The owner of a scene's file-read textures and meshes: one RenderAssetCache per scene, made on
// first use and destroyed with the scene's systems, after every object, so the renderers,
// filters and materials that observe what it holds never outlive it.
//
// Linking this library also installs the MeshRenderer's template texture loader: a texture path
// named in a template is read once per scene through this cache (bilinear, repeating, so a
// tiled surface wraps), and the MeshFilter's template mesh loader, through the same cache.
class RenderAssetsSystem final : public SceneSystem {
 public:
  explicit RenderAssetsSystem(const AssetStore& assets) : _cache(assets) {}

  // The scene's cache, reading from the scene's asset store; added to the scene if absent.
  static RenderAssetCache& Of(Scene& scene);

  RenderAssetCache& Cache() { return _cache; }

 private:
  RenderAssetCache _cache;
};

}  // namespace engine
