#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>

#include "sound/SoundManager.h"

namespace Sound {

// Loads clips by name under a root folder and keeps them in a least-recently-requested list.
// Owns every clip. Loading takes no reference; channels do. At each update, finished loads are
// taken in (failures logged) and, while the list is longer than the cache size, unreferenced,
// loaded clips are unloaded from the least recently requested end.
class SoundManager::ClipManager {
 public:
  // `loader` is observed and must outlive the manager; `rootPath` is used as given (the sound
  // manager appends the "/"). A refused root (outside the assets folder) makes every load fail.
  ClipManager(engine::AssetLoader& loader, std::string rootPath, int cacheSize, bool rootRefused = false);
  ~ClipManager();
  ClipManager(const ClipManager&) = delete;
  ClipManager& operator=(const ClipManager&) = delete;

  Clip& Load(const std::string& name, bool useNativeAudio);
  void Unload(Clip& clip);
  void TryUnload(const std::string& name);
  void UnloadUnused();
  bool IsLoading(const std::string& name) const;
  float GetClipLength(const std::string& name) const;
  void ManualUpdate(float deltaTime);
  void Dispose();

  // Clips in the map; 0 after Dispose.
  int Count() const { return static_cast<int>(_clips.size()); }
  Clip* Find(const std::string& name) const;
  // Most recently requested first.
  const std::list<Clip*>& RankedClips() const { return _rankedClips; }
  const std::string& RootPath() const { return _rootPath; }

 private:
  std::map<std::string, std::unique_ptr<Clip>, std::less<>> _clips;
  std::list<Clip*> _rankedClips;
  int _cacheSize;
  std::string _rootPath;
  engine::AssetLoader& _loader;
  bool _rootRefused;
};

}  // namespace Sound
