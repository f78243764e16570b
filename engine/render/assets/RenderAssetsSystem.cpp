#include "engine/render/assets/RenderAssetsSystem.h"

#include <stdexcept>
#include <string>

#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

namespace {

const Texture2D& LoadTemplateTexture(Scene& scene, std::string_view path) {
  return RenderAssetsSystem::Of(scene).GetTexture(path);
}

Mesh& LoadTemplateMesh(Scene& scene, std::string_view path, int group) {
  RenderAssetCache& cache = RenderAssetsSystem::Of(scene);
  if (group < 0) return cache.GetMesh(path);
  const std::span<Mesh* const> groups = cache.GetMeshGroups(path);
  if (static_cast<size_t>(group) >= groups.size()) {
    throw std::out_of_range("'" + std::string(path) + "' has " + std::to_string(groups.size()) + " groups, no group " +
                            std::to_string(group));
  }
  return *groups[static_cast<size_t>(group)];
}

// Installed when this file is linked, which every user of Of() does: templates of a program that
// never reads render assets cannot name textures and are told so.
[[maybe_unused]] const bool kTemplateTexturesInstalled =
    (MeshRenderer::SetTemplateTextureLoader(&LoadTemplateTexture), true);
[[maybe_unused]] const bool kTemplateMeshesInstalled = (MeshFilter::SetTemplateMeshLoader(&LoadTemplateMesh), true);

}  // namespace

RenderAssetCache& RenderAssetsSystem::Of(Scene& scene) {
  if (auto* system = scene.GetSystem<RenderAssetsSystem>()) return system->Cache();
  return scene.AddSystem<RenderAssetsSystem>(scene.GetRuntime().Assets).Cache();
}

}  // namespace engine
