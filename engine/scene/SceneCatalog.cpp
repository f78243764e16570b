/*
 * Takes a snapshot of the .json files directly inside the Scenes folder at construction, then
 * answers lookups by linear search without reading the disk again. The name and path vectors are
 * filled together from one sorted list, so an index found in one is valid in the other.
 */
#include "engine/scene/SceneCatalog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/core/AssetStore.h"

namespace engine {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

SceneCatalog::SceneCatalog(const AssetStore& assets) {
  const std::filesystem::path folder = assets.Root() / "Scenes";
  std::vector<std::pair<std::string, std::string>> found;
  // Passing an error code makes a folder that cannot be opened yield an empty catalog instead of
  // an exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    const std::string stem = entry.path().stem().string();
    found.emplace_back(Lower(stem), "Scenes/" + stem);
  }
  // Directory order is unspecified. Sorting whole pairs keeps each path with its name, and if
  // Title.json and title.json both exist, PathOf("title") returns "Scenes/Title", which sorts
  // first.
  std::sort(found.begin(), found.end());
  for (auto& [name, path] : found) {
    _names.push_back(std::move(name));
    _paths.push_back(std::move(path));
  }
}

std::optional<std::string> SceneCatalog::PathOf(std::string_view name) const {
  const std::string wanted = Lower(name);
  for (size_t i = 0; i < _names.size(); ++i) {
    if (_names[i] == wanted) return _paths[i];
  }
  return std::nullopt;
}

// Paths are compared with case, but an unlisted "Scenes/Boss" still gives "boss".
std::string SceneCatalog::NameOf(std::string_view path) const {
  for (size_t i = 0; i < _paths.size(); ++i) {
    if (_paths[i] == path) return _names[i];
  }
  const auto slash = path.rfind('/');
  return Lower(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string SceneCatalog::Listing() const {
  std::string out;
  for (const std::string& name : _names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

}  // namespace engine
