#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AssetStore;

// The scenes a program can start or switch to: every template under the assets' "Scenes/"
// folder. A scene's name is its file name without ".json", in lower case ("Scenes/Title.json" is
// "title"), so names on a command line do not depend on how a file is capitalised.
class SceneCatalog {
 public:
  explicit SceneCatalog(const AssetStore& assets);

  // The names, sorted.
  const std::vector<std::string>& Names() const { return _names; }
  // The template path ("Scenes/Title") of a name, matched without regard to case; none if unknown.
  std::optional<std::string> PathOf(std::string_view name) const;
  // The name of a template path (the inverse of PathOf); the path's own file name if unknown.
  std::string NameOf(std::string_view path) const;
  // "match, title" — for messages that list the choices.
  std::string Listing() const;

 private:
  std::vector<std::string> _names;
  std::vector<std::string> _paths;  // parallel to _names
};

}  // namespace engine
