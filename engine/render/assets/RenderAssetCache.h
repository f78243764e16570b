#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "engine/render/assets/TextureLoader.h"

namespace engine {

class AssetStore;

// Owns the textures and meshes read from files for the life of a run, one instance per file, so
// the renderers and materials that show them can observe them by address (MeshFilter::SetSharedMesh,
// MaterialProperties::SetTexture) without anyone copying or freeing them. Everything is loaded on
// first request and kept until the cache dies; the cache must outlive every observer.
//
// Paths are those of the loaders (the extension may be left out); "Meshes/Props/Crate" and
// "Meshes/Props/Crate.obj" are the same entry. A load that fails throws the loader's AssetError
// and caches nothing, so the next request tries again.
//
// Not copyable: what it hands out is referred to by address.
class RenderAssetCache {
 public:
  // `assets` is observed and must outlive the cache.
  explicit RenderAssetCache(const AssetStore& assets);
  RenderAssetCache(const RenderAssetCache&) = delete;
  RenderAssetCache& operator=(const RenderAssetCache&) = delete;
  ~RenderAssetCache();

  // A texture sampled as `settings` says. The same file asked for with other settings is a second
  // texture: the settings belong to the texture, and a material sharing it must not see them
  // change.
  const Texture2D& GetTexture(std::string_view path, const TextureImportSettings& settings = {});
  // A mesh with one sub-mesh per group of the file (see LoadMesh). Shared: edit a copy
  // (MeshFilter::GetMesh makes one), never this.
  Mesh& GetMesh(std::string_view path);
  // One mesh per group of the file (see LoadMeshGroups), in file order: a body's fracture pieces.
  std::span<Mesh* const> GetMeshGroups(std::string_view path);

  int TextureCount() const { return static_cast<int>(_textures.size()); }
  int MeshCount() const { return static_cast<int>(_meshes.size()); }
  int MeshGroupsCount() const { return static_cast<int>(_meshGroups.size()); }

 private:
  struct MeshGroups {
    std::vector<std::unique_ptr<Mesh>> Owned;
    std::vector<Mesh*> View;
  };
  using TextureKey = std::tuple<std::string, FilterMode, WrapMode>;

  // The name of the file a path reads, the one key for all spellings of it.
  std::string Key(std::string_view path, std::string_view extension) const;

  const AssetStore& _assets;
  std::map<TextureKey, std::unique_ptr<Texture2D>> _textures;
  std::map<std::string, std::unique_ptr<Mesh>, std::less<>> _meshes;
  std::map<std::string, MeshGroups, std::less<>> _meshGroups;
};

}  // namespace engine
