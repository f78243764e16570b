#include "engine/render/gl/SpriteCache.h"

#include "engine/core/AssetStore.h"
#include "engine/core/Log.h"

// Image decoding lives in this file alone; static so that no other library's copy can clash.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace engine {

SpriteCache::~SpriteCache() = default;

const Texture2D* SpriteCache::Get(const AssetStore& assets, std::string_view path) {
  if (path.empty()) return nullptr;
  if (auto it = _sprites.find(path); it != _sprites.end()) return it->second.get();
  std::unique_ptr<Texture2D> texture;
  try {
    const std::string file = assets.Resolve(path).string();
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load(file.c_str(), &w, &h, &channels, 4);
    if (!data) {
      Log::Error("[SpriteCache.Get] " + file + ": " + stbi_failure_reason());
    } else {
      texture = std::make_unique<Texture2D>(w, h);
      texture->SetName(std::string(path));
      texture->SetWrap(WrapMode::Clamp);
      std::span<Color32> texels = texture->MutablePixels();
      // Files store the top row first; textures the bottom one.
      for (int y = 0; y < h; ++y) {
        const stbi_uc* row = data + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) * 4;
        for (int x = 0; x < w; ++x) {
          const stbi_uc* p = row + static_cast<size_t>(x) * 4;
          texels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
              Color32(p[0], p[1], p[2], p[3]);
        }
      }
      stbi_image_free(data);
      texture->Apply();
    }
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
