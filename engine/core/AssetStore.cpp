#include "engine/core/AssetStore.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine {

#ifndef BOREHOLE_ASSET_DIR
#define BOREHOLE_ASSET_DIR "assets"
#endif

std::filesystem::path DefaultAssetRoot() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("BOREHOLE_ASSET_DIR"); env && *env) return env;
  return BOREHOLE_ASSET_DIR;
}

AssetStore::AssetStore(std::filesystem::path root) : _root(std::move(root)) {}

std::filesystem::path AssetStore::Candidate(std::string_view path, std::filesystem::path* real) const {
  const std::filesystem::path relative(path);
  if (path.empty() || relative.is_absolute()) return {};
  for (const auto& part : relative) {
    if (part == "..") return {};
  }
  const std::filesystem::path exact = _root / relative;
  std::error_code ec;
  if (std::filesystem::is_regular_file(exact, ec))
    return InsideRoot(exact, real) ? exact : std::filesystem::path();
  std::filesystem::path withJson = exact;
  withJson += ".json";
  if (std::filesystem::is_regular_file(withJson, ec))
    return InsideRoot(withJson, real) ? withJson : std::filesystem::path();
  return {};
}

bool AssetStore::InsideRoot(const std::filesystem::path& file, std::filesystem::path* realOut) const {
  // A symbolic link inside the folder may point anywhere: what counts is where it lands.
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(file, ec);
  if (ec) return false;
  const std::filesystem::path& root = CanonicalRoot();
  if (root.empty()) return false;
  const auto [rootEnd, realAt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (rootEnd != root.end()) return false;
  if (realOut) *realOut = real;
  return true;
}

const std::filesystem::path& AssetStore::CanonicalRoot() const {
  // Resolved once: the store's root is fixed, and resolving it again for every check cost a
  // readlink per folder of its path, thousands of times as a scene is made. A root that does not
  // resolve yet (no such folder) is not kept, so that it is looked for again next time.
  if (_canonicalRoot.empty()) {
    std::error_code ec;
    std::filesystem::path root = std::filesystem::canonical(_root, ec);
    if (!ec) _canonicalRoot = std::move(root);
  }
  return _canonicalRoot;
}

bool AssetStore::Escapes(std::string_view path) const {
  const std::filesystem::path relative(path);
  if (relative.is_absolute()) return true;
  for (const auto& part : relative) {
    if (part == "..") return true;
  }
  const std::filesystem::path exact = _root / relative;
  std::filesystem::path withJson = exact;
  withJson += ".json";
  std::error_code ec;
  for (const auto& file : {exact, withJson}) {
    // Reached by names that have no ".."; a link leading out is the remaining way to leave the
    // root.
    if (std::filesystem::is_regular_file(file, ec) && !InsideRoot(file)) return true;
  }
  return false;
}

bool AssetStore::Exists(std::string_view path) const {
  return !Candidate(path).empty();
}

std::string AssetStore::DisplayName(std::string_view path) const {
  // The name of the file the path lands on, links followed (so that two names of one file show,
  // and key caches, alike): what std::filesystem::relative(found, root) gives, from the resolved
  // file the check has just made and the resolved root, instead of resolving both again.
  std::filesystem::path real;
  if (Candidate(path, &real).empty()) return std::string(path);
  return real.lexically_relative(CanonicalRoot()).generic_string();
}

std::filesystem::path AssetStore::Resolve(std::string_view path) const {
  const std::filesystem::path found = Candidate(path);
  if (found.empty()) {
    if (Escapes(path)) throw AssetError("asset '" + std::string(path) + "': path leaves the assets folder");
    throw AssetError("asset '" + std::string(path) + "': no such file under " + _root.string());
  }
  return found;
}

std::string AssetStore::LoadText(std::string_view path) const {
  const std::filesystem::path file = Resolve(path);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw AssetError("asset '" + std::string(path) + "': cannot open " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const Json& AssetStore::LoadJson(std::string_view path) const {
  // The key is the path as given, so "a" and "a.json" are parsed and cached separately.
  if (auto it = _jsonCache.find(path); it != _jsonCache.end()) return *it->second;
  const std::string text = LoadText(path);
  std::unique_ptr<Json> json;
  try {
    json = std::make_unique<Json>(ParseJson(text, DisplayName(path)));
  } catch (const JsonRecordError& e) {
    throw AssetError(e.what());
  }
  // Reached only after a successful parse, so a failed load is tried again next time. The Json
  // sits behind a unique_ptr, so later insertions leave returned references valid.
  auto inserted = _jsonCache.emplace(std::string(path), std::move(json));
  return *inserted.first->second;
}

}  // namespace engine
