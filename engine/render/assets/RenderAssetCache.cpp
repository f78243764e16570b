/*
 * Serves textures and meshes from three maps by the same steps: turn the path into a key, return
 * the stored entry if there is one, otherwise load, insert and return what the map now owns. The
 * maps are node-based and nothing here removes an entry, so a reference handed out stays valid
 * while others are added.
 */
#include "engine/render/assets/RenderAssetCache.h"

#include "engine/core/AssetStore.h"
#include "engine/render/assets/AssetPaths.h"
#include "engine/render/assets/MeshLoader.h"

namespace engine {

RenderAssetCache::RenderAssetCache(const AssetStore& assets) : _assets(assets) {}

RenderAssetCache::~RenderAssetCache() = default;

std::string RenderAssetCache::Key(std::string_view path, std::string_view extension) const {
  return _assets.DisplayName(WithAssetExtension(_assets, path, extension));
}

const Texture2D& RenderAssetCache::GetTexture(std::string_view path, const TextureImportSettings& settings) {
  TextureKey key{Key(path, ".png"), settings.Filter, settings.Wrap};
  if (auto it = _textures.find(key); it != _textures.end()) return *it->second;
  auto texture = LoadTexture2D(_assets, path, settings);
  return *_textures.emplace(std::move(key), std::move(texture)).first->second;
}

Mesh& RenderAssetCache::GetMesh(std::string_view path) {
  std::string key = Key(path, ".obj");
  if (auto it = _meshes.find(key); it != _meshes.end()) return *it->second;
  auto mesh = LoadMesh(_assets, path);
  return *_meshes.emplace(std::move(key), std::move(mesh)).first->second;
}

std::span<Mesh* const> RenderAssetCache::GetMeshGroups(std::string_view path) {
  std::string key = Key(path, ".obj");
  if (auto it = _meshGroups.find(key); it != _meshGroups.end()) return it->second.View;
  MeshGroups groups;
  groups.Owned = LoadMeshGroups(_assets, path);
  // View points at the meshes themselves, not at the slots of Owned, so moving both vectors into
  // the map leaves the pointers valid.
  for (const auto& mesh : groups.Owned) groups.View.push_back(mesh.get());
  return _meshGroups.emplace(std::move(key), std::move(groups)).first->second.View;
}

}  // namespace engine
