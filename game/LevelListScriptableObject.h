#pragma once

#include <string>
#include <vector>

#include "engine/core/AssetStore.h"

namespace Game {

// The ordered list of levels, by template name: level n is loaded from "Levels/" + Levels[n].
struct LevelListScriptableObject {
  std::vector<std::string> Levels;
  // The file it was read from, for messages; not a field.
  std::string Source;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("Levels", self.Levels);
  }

  // An empty list, or a blank name, can never load a level: refuse the asset at load.
  void OnLoaded(const std::string& file) {
    Source = file;
    if (Levels.empty()) throw engine::AssetError(file + ": field 'Levels': the level list is empty");
    for (size_t i = 0; i < Levels.size(); ++i) {
      if (Levels[i].empty()) {
        throw engine::AssetError(file + ": field 'Levels[" + std::to_string(i) + "]': a level name is empty");
      }
    }
  }
};

}  // namespace Game
