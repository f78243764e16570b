#include "engine/render/gl/SpriteCache.h"

#include "engine/core/AssetStore.h"
#include "engine/core/Log.h"

#include "engine/render/assets/TextureLoader.h"

namespace engine {

SpriteCache::~SpriteCache() = default;

const Texture2D* SpriteCache::Get(const AssetStore& assets, std::string_view path) {
  if (path.empty()) return nullptr;
  if (auto it = _sprites.find(path); it != _sprites.end()) return it->second.get();
  // A sprite that cannot be read is logged once and drawn as nothing; the game goes on.
  std::unique_ptr<Texture2D> texture;
  try {
    texture = LoadTexture2D(assets, path, TextureImportSettings{FilterMode::Bilinear, WrapMode::Clamp});
  } catch (const AssetError& e) {
    Log::Error(std::string("[SpriteCache.Get] ") + e.what());
  }
  const Texture2D* result = texture.get();
  _sprites.emplace(std::string(path), std::move(texture));
  // The texture is owned by the cache entry, not by the local that names it.
  // cppcheck-suppress returnDanglingLifetime
  return result;
}

}  // namespace engine
