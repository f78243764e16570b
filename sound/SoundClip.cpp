/*
 * Turns a finished load request into either a playable clip or an error text; whichever is set
 * ends the loading state. The clip pointer refers to an asset the request owns, so it is valid
 * only until Dispose.
 */
#include "sound/SoundClip.h"

#include "engine/audio/AssetLoader.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace Sound {

SoundManager::Clip::Clip(std::string name, std::unique_ptr<engine::AssetLoadRequest> loadRequest, bool useNativeAudio)
    : _loadRequest(std::move(loadRequest)), _useNativeAudio(useNativeAudio), _name(std::move(name)) {}

SoundManager::Clip::~Clip() = default;

float SoundManager::Clip::Length() const { return _audioClip ? _audioClip->Length() : 0.0f; }

std::optional<std::string> SoundManager::Clip::CompleteLoad() {
  // Once a clip or an error is set, later calls stop here, so a failure is reported a single time.
  if (!Loading() || !_loadRequest || !_loadRequest->IsDone()) return std::nullopt;
  engine::LoadedAsset* asset = _loadRequest->Asset();
  if (!asset) {
    if (!_loadRequest->Error().empty()) engine::Log::Warning("[SoundManager.ClipManager] " + _loadRequest->Error());
    _exception = "can't load asset name=" + _name;
  } else if (auto* clip = dynamic_cast<engine::AudioClip*>(asset)) {
    _audioClip = clip;
    // Success returns nothing too; callers tell it from a pending load by Loading().
    return std::nullopt;
  } else {
    _exception = "the asset is not AudioClip type=" + std::string(asset->TypeName());
  }
  return _exception;
}

void SoundManager::Clip::Dispose() {
  _audioClip = nullptr;
  // The request owns what it loaded: dropping it unloads the asset (and forgets a read still
  // under way).
  _loadRequest.reset();
}

}  // namespace Sound
