#include "engine/render/assets/RenderAssetsSystem.h"

#include "engine/render/MeshRenderer.h"

namespace engine {

namespace {

const Texture2D& LoadTemplateTexture(Scene& scene, std::string_view path) {
  return RenderAssetsSystem::Of(scene).GetTexture(path);
}

// Installed when this file is linked, which every user of Of() does: templates of a program that
// never reads render assets cannot name textures and are told so.
[[maybe_unused]] const bool kTemplateTexturesInstalled =
    (MeshRenderer::SetTemplateTextureLoader(&LoadTemplateTexture), true);

}  // namespace

RenderAssetCache& RenderAssetsSystem::Of(Scene& scene) {
  if (auto* system = scene.GetSystem<RenderAssetsSystem>()) return system->Cache();
  return scene.AddSystem<RenderAssetsSystem>(scene.GetRuntime().Assets).Cache();
}

}  // namespace engine
