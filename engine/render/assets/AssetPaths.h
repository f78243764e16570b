#pragma once

#include <string>
#include <string_view>

namespace engine {

class AssetStore;

// The asset path to read for `path` when its files have the extension `extension` (".png"): a path
// that already ends in it is kept; otherwise the path with the extension is used when that file
// exists, so callers may name "Textures/UI/Panel" as Unity-style resource paths do. Anything else
// is returned as given, and reading it reports the missing file under the name the caller used.
std::string WithAssetExtension(const AssetStore& assets, std::string_view path, std::string_view extension);

}  // namespace engine
