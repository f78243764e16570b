#pragma once

#include <list>
#include <memory>
#include <optional>
#include <string>

#include "sound/SoundManager.h"

namespace engine {
class AssetLoadRequest;
class AudioClip;
}  // namespace engine

namespace Sound {

// One named clip of the cache: its load request, its decoded clip once loaded, or the error that
// ended the load. `referenceCount` counts the play requests that hold it; a clip that a channel
// still plays is never unloaded (see ClipManager::Unload).
class SoundManager::Clip {
 public:
  Clip(std::string name, std::unique_ptr<engine::AssetLoadRequest> loadRequest, bool useNativeAudio);
  ~Clip();
  Clip(const Clip&) = delete;
  Clip& operator=(const Clip&) = delete;

  const std::string& Name() const { return _name; }
  // Seconds; 0 while there is no clip.
  float Length() const;
  bool Loading() const { return !_audioClip && !_exception; }
  bool Referenced() const { return _referenceCount > 0; }
  int ReferenceCount() const { return _referenceCount; }
  const std::optional<std::string>& Exception() const { return _exception; }
  engine::AudioClip* AudioClip() const { return _audioClip; }
  bool UseNativeAudio() const { return _useNativeAudio; }

  void Refer() { ++_referenceCount; }
  void Release() { --_referenceCount; }

  // Channels that have the clip on their source; kept apart from the reference count, which
  // callers may lower by hand (ClipManager::TryUnload).
  void Hold() { ++_holders; }
  void Drop() { --_holders; }
  bool Held() const { return _holders > 0; }

  // Frame thread: takes the request's result once it is done. Returns the error message when the
  // load failed just now, so the manager can log it.
  std::optional<std::string> CompleteLoad();
  const engine::AssetLoadRequest* LoadRequest() const { return _loadRequest.get(); }
  // Unloads the asset and drops the request.
  void Dispose();

  std::list<Clip*>::iterator ListNode;

 private:
  int _referenceCount = 0;
  std::unique_ptr<engine::AssetLoadRequest> _loadRequest;
  bool _useNativeAudio;
  std::string _name;
  std::optional<std::string> _exception;
  engine::AudioClip* _audioClip = nullptr;
  int _holders = 0;
};

}  // namespace Sound
