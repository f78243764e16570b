#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Texture2D.h"

namespace engine {

class AssetStore;

// Interface pictures by asset path, decoded once (PNG, JPEG, TGA, BMP) into textures that live
// as long as the cache. A picture that cannot be read is logged once and drawn as a plain
// rectangle (Get gives null), so a missing file never stops a frame.
class SpriteCache {
 public:
  SpriteCache() = default;
  SpriteCache(const SpriteCache&) = delete;
  SpriteCache& operator=(const SpriteCache&) = delete;
  ~SpriteCache();

  const Texture2D* Get(const AssetStore& assets, std::string_view path);
  size_t Size() const { return _sprites.size(); }

 private:
  std::map<std::string, std::unique_ptr<Texture2D>, std::less<>> _sprites;
};

}  // namespace engine
