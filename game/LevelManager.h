#pragma once

#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "game/LevelBase.h"
#include "game/LevelListScriptableObject.h"

namespace Game {

// Loads level templates by index from the level list, as children of the level root, and keeps
// the one now loaded. The root holds nothing but the current level instance.
class LevelManager final : public engine::Component {
 public:
  void BindFields(engine::FieldReader& fields) override;

  LevelBase* CurrentLevel() const { return _currentLevel; }
  std::int32_t CurrentLevelIndex() const { return _currentLevelIndex; }
  const LevelListScriptableObject& LevelList() const { return _levelList; }

  void SetLevelIndex(std::int32_t levelIndex) { _currentLevelIndex = levelIndex; }
  // Destroys the previous level at once and instantiates the current index's template. An index
  // outside the list falls back to level 0 with a warning; a template that is missing or has no
  // level component is an error in the log, and no level is loaded (CurrentLevel() is null).
  void LoadLevel();
  // Destroys the current level at once; CurrentLevel() is null afterwards.
  void UnloadLevel();
  // Why the last LoadLevel left no level; empty after one that loaded.
  const std::string& LoadError() const { return _loadError; }
  // Advances the index, returning to 0 after the last level.
  void NextLevel();

 private:
  engine::Transform* _levelRoot = nullptr;
  LevelListScriptableObject _levelList;
  LevelBase* _currentLevel = nullptr;
  std::int32_t _currentLevelIndex = 0;
  std::string _loadError;
};

}  // namespace Game
