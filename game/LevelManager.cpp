/*
 * Keeps one level instance under the level root and swaps it on request. LoadLevel empties the
 * root, checks the index against the list, instantiates the template and looks for its level
 * component. Where the list is empty, the asset fails to load or the component is missing, it
 * returns with no current level and the reason in _loadError, so callers check after the call.
 * NextLevel moves only the index; the running level stays until the next LoadLevel.
 */
#include "game/LevelManager.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Scene.h"

namespace Game {

namespace {
// The log tag keeps the spelling the game's tools grep for.
constexpr const char* kTag = "[LevelManger] ";
}  // namespace

void LevelManager::BindFields(engine::FieldReader& fields) {
  fields.Ref("_levelRoot", _levelRoot);
  fields.Asset("_levelList", _levelList);
  if (!_levelRoot) fields.Fail("_levelRoot", "a level root is required");
  if (_levelList.Levels.empty()) fields.Fail("_levelList", "a level list with at least one level is required");
}

void LevelManager::LoadLevel() {
  engine::Scene& scene = GetScene();
  // Cleared before anything is destroyed, so an early return below leaves null here and not a
  // pointer to the old level.
  _currentLevel = nullptr;
  _loadError.clear();
  if (_levelRoot) {
    // Walks its own copy of the child list, which stays intact while the children are destroyed.
    const std::vector<engine::Transform*> children = _levelRoot->Children();
    for (engine::Transform* child : children) scene.DestroyImmediate(child->Object());
  }

  const auto count = static_cast<std::int32_t>(_levelList.Levels.size());
  engine::Log::Info(std::string(kTag) + "LoadLevel - level index: " + std::to_string(_currentLevelIndex) +
                    ", level count: " + std::to_string(count));
  if (count == 0) {
    _loadError = "the level list '" + _levelList.Source + "' is empty";
    engine::Log::Error(std::string(kTag) + "LoadLevel - " + _loadError);
    return;
  }
  if (_currentLevelIndex < 0 || _currentLevelIndex >= count) {
    // A saved index from another build's list: start from the first level rather than crash.
    engine::Log::Warning(std::string(kTag) + "LoadLevel - level index " + std::to_string(_currentLevelIndex) +
                         " is outside the level list '" + _levelList.Source + "' of " + std::to_string(count) +
                         " levels; loading level 0");
    // The correction is stored, not just used for this load: with 5 levels, a saved index of 7
    // becomes 0 and NextLevel then goes on to 1.
    _currentLevelIndex = 0;
  }

  const std::string path = "Levels/" + _levelList.Levels[static_cast<size_t>(_currentLevelIndex)];
  engine::SceneObject* instance = nullptr;
  // Only asset errors become a load error; other exceptions pass through to the caller.
  try {
    instance = &scene.Instantiate(path, _levelRoot);
  } catch (const engine::AssetError& e) {
    _loadError = "cannot load the level template '" + path + "' listed in '" + _levelList.Source + "': " + e.what();
    engine::Log::Error(std::string(kTag) + "LoadLevel - " + _loadError);
    return;
  }
  _currentLevel = instance->GetComponent<LevelBase>();
  if (!_currentLevel) {
    _loadError = "the level template '" + path + "' has no level component on its root";
    engine::Log::Error(std::string(kTag) + "LoadLevel - " + _loadError);
    // Without this the rejected instance would stay under the root with no pointer to it here.
    scene.DestroyImmediate(*instance);
    return;
  }
  engine::Log::Info(std::string(kTag) + "LoadLevel - current level obj name: " + instance->Name());
}

void LevelManager::UnloadLevel() {
  // Goes through the component to its object, so a second call finds null and does nothing. The
  // index and _loadError stay as they were.
  if (_currentLevel) GetScene().DestroyImmediate(_currentLevel->Object());
  _currentLevel = nullptr;
}

void LevelManager::NextLevel() {
  const auto count = static_cast<std::int32_t>(_levelList.Levels.size());
  // With 3 levels, index 1 gives 2 and 2 gives 0. The count test avoids a modulo by zero on an
  // empty list.
  _currentLevelIndex = count > 0 ? (_currentLevelIndex + 1) % count : 0;
  engine::Log::Info(std::string(kTag) + "NextLevel - level index: " + std::to_string(_currentLevelIndex) +
                    ", level count: " + std::to_string(count));
}

}  // namespace Game
