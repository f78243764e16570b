/*
 * Settles which file name to read for an asset, with at most one lookup in the store.
 */
#include "engine/render/assets/AssetPaths.h"

#include "engine/core/AssetStore.h"

namespace engine {

std::string WithAssetExtension(const AssetStore& assets, std::string_view path, std::string_view extension) {
  // The comparison is case-sensitive: "A.PNG" does not end in ".png".
  if (path.ends_with(extension)) return std::string(path);
  std::string withExtension = std::string(path) + std::string(extension);
  if (assets.Exists(withExtension)) return withExtension;
  return std::string(path);
}

}  // namespace engine
