#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/core/Json.h"

namespace engine {

// A missing, unreadable or malformed asset. The message names the asset path (and the field,
// where one is at fault).
class AssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Everything the game loads by path, under one root folder (assets/). Paths are relative, use '/',
// and may leave out the ".json" of JSON assets, as level names do ("Levels/" + name). A path that
// would leave the root ("..", absolute, or a symbolic link whose target lies outside) is refused:
// names come from data files. The root's own links are followed once, when it is first found: a
// root folder moved or re-linked while the store is open is not followed.
//
// Parsed JSON is cached for the store's life; instantiating the same template twice parses once.
class AssetStore {
 public:
  explicit AssetStore(std::filesystem::path root);

  const std::filesystem::path& Root() const { return _root; }
  bool Exists(std::string_view path) const;
  // The file a path names; throws AssetError if none exists or the path is refused.
  std::filesystem::path Resolve(std::string_view path) const;

  std::string LoadText(std::string_view path) const;
  const Json& LoadJson(std::string_view path) const;

  // Reads a configuration record (strict: unknown fields are errors naming the file). A record
  // with `void OnLoaded(const std::string& file)` has it called after reading, and one with
  // `void OnLoaded(const std::string& file, const AssetStore& store)` (a record that names other
  // assets and checks that they exist) that instead; either may throw AssetError to reject it.
  template <HasFields T>
  T LoadRecord(std::string_view path) const {
    T record{};
    try {
      const std::string name = DisplayName(path);
      ReadRecord(LoadJson(path), record, name, UnknownMembers::Reject);
      // Records that can be wrong in ways a type cannot express check themselves here, so a bad
      // asset is reported at load, naming the file.
      if constexpr (requires { record.OnLoaded(name, *this); }) {
        record.OnLoaded(name, *this);
      } else if constexpr (requires { record.OnLoaded(name); }) {
        record.OnLoaded(name);
      }
    } catch (const JsonRecordError& e) {
      throw AssetError(e.what());
    }
    return record;
  }

  // The one shared instance of a configuration record, loaded on first use and kept for the
  // store's life: designers' assets that also carry run-time state (a colour rotation that goes on
  // from match to match) live here, not in the level that reads them. The reference stays valid
  // as long as the store.
  template <HasFields T>
  T& SharedRecord(std::string_view path) const {
    const std::string key = std::string(typeid(T).name()) + "|" + std::string(path);
    if (auto it = _sharedRecords.find(key); it != _sharedRecords.end()) {
      return static_cast<SharedHolder<T>&>(*it->second).Value;
    }
    auto holder = std::make_unique<SharedHolder<T>>();
    holder->Value = LoadRecord<T>(path);
    T& value = holder->Value;
    _sharedRecords.emplace(key, std::move(holder));
    return value;
  }

  // The path as messages show it: the file under the root, with its extension.
  std::string DisplayName(std::string_view path) const;

 private:
  struct SharedHolderBase {
    virtual ~SharedHolderBase() = default;
  };
  template <class T>
  struct SharedHolder final : SharedHolderBase {
    T Value{};
  };

  // The file a path names, or empty when none exists or the path is refused; `real`, when given,
  // gets where the file lands with links followed.
  std::filesystem::path Candidate(std::string_view path, std::filesystem::path* real = nullptr) const;
  // True when the file, links followed, lies inside the root; then `real`, when given, gets the
  // file's resolved path.
  bool InsideRoot(const std::filesystem::path& file, std::filesystem::path* real = nullptr) const;
  // The root with its links followed, or empty while it does not resolve.
  const std::filesystem::path& CanonicalRoot() const;
  // True when `path` names a file outside the root: "..", absolute, or a link that leads out.
  bool Escapes(std::string_view path) const;

  std::filesystem::path _root;
  mutable std::filesystem::path _canonicalRoot;
  mutable std::map<std::string, std::unique_ptr<Json>, std::less<>> _jsonCache;
  mutable std::map<std::string, std::unique_ptr<SharedHolderBase>, std::less<>> _sharedRecords;
};

// The assets folder: BOREHOLE_ASSET_DIR from the environment, else the one the build was made from.
std::filesystem::path DefaultAssetRoot();

}  // namespace engine
