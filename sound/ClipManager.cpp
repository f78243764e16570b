#include "sound/ClipManager.h"

#include "engine/audio/AssetLoader.h"
#include "engine/core/Log.h"
#include "sound/SoundClip.h"

namespace Sound {

SoundManager::ClipManager::ClipManager(engine::AssetLoader& loader, std::string rootPath, int cacheSize,
                                       bool rootRefused)
    : _cacheSize(cacheSize), _rootPath(std::move(rootPath)), _loader(loader), _rootRefused(rootRefused) {}

SoundManager::ClipManager::~ClipManager() { Dispose(); }

SoundManager::Clip& SoundManager::ClipManager::Load(const std::string& name, bool useNativeAudio) {
  if (auto it = _clips.find(name); it != _clips.end()) {
    Clip& clip = *it->second;
    _rankedClips.splice(_rankedClips.begin(), _rankedClips, clip.ListNode);
    return clip;
  }
  // A refused root still makes a request, for a path the loader refuses in turn, so the clip
  // fails through the one path every failure takes.
  std::string path = _rootRefused ? "../" + name : _rootPath + name;
  auto clip = std::make_unique<Clip>(name, _loader.Load(std::move(path)), useNativeAudio);
  Clip& ref = *clip;
  _rankedClips.push_front(&ref);
  ref.ListNode = _rankedClips.begin();
  _clips.emplace(name, std::move(clip));
  return ref;
}

void SoundManager::ClipManager::Unload(Clip& clip) {
  // A channel still playing the clip keeps it: unloading it under the source would leave the
  // channel on a dead clip. It goes at a later update once the channel lets go.
  if (clip.Held()) {
    engine::Log::Warning("[SoundManager.ClipManager.Unload] clip is still playing, kept: " + clip.Name());
    return;
  }
  auto it = _clips.find(clip.Name());
  if (it == _clips.end() || it->second.get() != &clip) return;
  _rankedClips.erase(clip.ListNode);
  std::unique_ptr<Clip> owned = std::move(it->second);
  _clips.erase(it);
  owned->Dispose();
}

void SoundManager::ClipManager::TryUnload(const std::string& name) {
  Clip* clip = Find(name);
  if (!clip) return;
  clip->Release();
  if (clip->ReferenceCount() <= 0 && !clip->Loading()) Unload(*clip);
}

void SoundManager::ClipManager::UnloadUnused() {
  for (auto it = _rankedClips.begin(); it != _rankedClips.end();) {
    Clip* clip = *it++;
    if (clip->ReferenceCount() <= 0 && !clip->Loading() && !clip->Held()) Unload(*clip);
  }
}

bool SoundManager::ClipManager::IsLoading(const std::string& name) const {
  const Clip* clip = Find(name);
  return clip && clip->Loading();
}

float SoundManager::ClipManager::GetClipLength(const std::string& name) const {
  const Clip* clip = Find(name);
  return clip ? clip->Length() : 0.0f;
}

void SoundManager::ClipManager::ManualUpdate(float /*deltaTime*/) {
  for (Clip* clip : _rankedClips) {
    if (auto error = clip->CompleteLoad()) engine::Log::Error(*error);
  }
  // From the least recently requested end; referenced and loading clips are passed over, so the
  // cache may stay above its size.
  auto it = _rankedClips.end();
  while (static_cast<int>(_rankedClips.size()) > _cacheSize && it != _rankedClips.begin()) {
    Clip* clip = *--it;
    if (clip->ReferenceCount() <= 0 && !clip->Loading() && !clip->Held()) {
      it = std::next(it);
      Unload(*clip);
    }
  }
}

SoundManager::Clip* SoundManager::ClipManager::Find(const std::string& name) const {
  auto it = _clips.find(name);
  return it == _clips.end() ? nullptr : it->second.get();
}

void SoundManager::ClipManager::Dispose() {
  for (Clip* clip : _rankedClips) clip->Dispose();
  _rankedClips.clear();
  _clips.clear();
}

}  // namespace Sound
