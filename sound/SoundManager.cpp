/*
 * Turns requests for music and effects into plays on a fixed set of channels. A play request
 * passes the audibility gate, picks a channel, gets its clip from the clip manager and hands both
 * to the channel; ManualUpdate later takes in finished loads and moves delays and fades on. Music
 * alternates between two channels through _nextBgmChannelIndex, while effects search for a free
 * one. Awake must come first: before it and after Dispose there is no clip manager, and play
 * requests do nothing.
 */
#include "sound/SoundManager.h"

#include <cmath>
#include <limits>

#include "engine/audio/AudioSystem.h"
#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "sound/ClipManager.h"
#include "sound/SoundChannel.h"
#include "sound/SoundClip.h"

namespace Sound {

namespace {
SoundManager* g_instance = nullptr;

// A root that names a folder outside the assets folder: absolute, or climbing out with "..".
bool LeavesAssetRoot(const std::string& root) {
  const std::filesystem::path path(root);
  if (path.is_absolute()) return true;
  int depth = 0;
  // Normalizing first lets inner steps cancel: "music/../sfx" becomes "sfx" and stays inside,
  // while "a/../../b" becomes "../b", whose first part takes the depth to -1.
  for (const auto& part : path.lexically_normal()) {
    if (part == "..") {
      if (--depth < 0) return true;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
  }
  return false;
}
}  // namespace

SoundManager::SoundManager() = default;

SoundManager::SoundManager(const SoundManagerSettings& settings)
    : _seChannelCount(settings.seChannelCount), _masterVolume(settings.masterVolume), _bgmVolume(settings.bgmVolume),
      _seVolume(settings.seVolume), _muted(settings.muted), _assetRootPath(settings.assetRootPath),
      _silenceDb(settings.silenceDb), _clipCacheSize(settings.clipCacheSize), _autoUpdate(settings.autoUpdate) {}

SoundManager::~SoundManager() {
  // A manager that woke later may have taken the pointer over, so it is cleared only while it is
  // still this one's.
  if (g_instance == this) g_instance = nullptr;
}

SoundManager* SoundManager::Instance() { return g_instance; }

void SoundManager::BindFields(engine::FieldReader& fields) {
  fields.Field("seChannelCount", _seChannelCount);
  fields.Field("masterVolume", _masterVolume);
  fields.Field("bgmVolume", _bgmVolume);
  fields.Field("seVolume", _seVolume);
  fields.Field("muted", _muted);
  fields.Field("assetRootPath", _assetRootPath);
  fields.Field("silenceDb", _silenceDb);
  fields.Field("clipCacheSize", _clipCacheSize);
  fields.Field("autoUpdate", _autoUpdate);
}

void SoundManager::Awake() {
  // Music needs exactly two channels, because the current one is found as 1 -
  // _nextBgmChannelIndex.
  _bgmChannels.push_back(MakeChannel("BgmChannel0", true));
  _bgmChannels.push_back(MakeChannel("BgmChannel1", true));
  for (int i = 0; i < _seChannelCount; ++i) _seChannels.push_back(MakeChannel("SeChannel" + std::to_string(i), false));

  std::string root = _assetRootPath;
  // An empty root gets no slash, so that clip names stay relative.
  if (!root.empty()) root += "/";
  const bool refused = LeavesAssetRoot(_assetRootPath);
  if (refused) {
    engine::Log::Error("[SoundManager.Awake] the asset root '" + _assetRootPath +
                       "' is outside the assets folder; no clip will load");
  }
  _clipManager = std::make_unique<ClipManager>(engine::AudioSystem::Of(GetScene()).Loader(), root, _clipCacheSize,
                                               refused);
  g_instance = this;
}

std::unique_ptr<SoundManager::Channel> SoundManager::MakeChannel(const std::string& name, bool isBgm) {
  return std::make_unique<Channel>(*this, Object(), name, isBgm);
}

void SoundManager::Update() {
  // Unscaled time keeps fades and delays running at normal speed when the game's time scale
  // changes. With auto update off, the owner has to call ManualUpdate itself.
  if (_autoUpdate) ManualUpdate(GetRuntime().Time.UnscaledDeltaTime());
}

void SoundManager::OnDestroy() {
  Dispose();
  if (g_instance == this) g_instance = nullptr;
}

double SoundManager::Now() const { return GetRuntime().Time.UnscaledTime(); }

bool SoundManager::BgmPlaying() const {
  for (const auto& channel : _bgmChannels) {
    if (channel->Playing()) return true;
  }
  return false;
}

bool SoundManager::BgmLooping() const {
  if (_bgmChannels.size() < 2) return false;
  // The index names the channel for the next request, so the other one took the latest.
  const Channel& current = *_bgmChannels[1 - _nextBgmChannelIndex];
  return current.Playing() && current.Looping();
}

std::string SoundManager::BgmName() const {
  if (_bgmChannels.size() < 2) return {};
  return _bgmChannels[1 - _nextBgmChannelIndex]->ClipName();
}

bool SoundManager::IsAudible(float categoryVolume, float volume) const {
  // The comparison is strict: master -20, category -30 and volume -30 add up to -80, which a floor
  // of -80 refuses.
  return !_muted && _masterVolume + categoryVolume + volume > _silenceDb;
}

void SoundManager::PlayBgm(const std::string& name, float volume, bool loop, float fadeOutDuration,
                           float fadeInDuration, float overlapDuration, bool ignoreSame) {
  if (!IsAudible(_bgmVolume, volume)) return;
  PlayBgmUngated(name, volume, loop, fadeOutDuration, fadeInDuration, overlapDuration, ignoreSame);
}

void SoundManager::PlayBgmUngated(const std::string& name, float volume, bool loop, float fadeOutDuration,
                                  float fadeInDuration, float overlapDuration, bool ignoreSame) {
  if (_bgmChannels.size() < 2 || !_clipManager) return;
  // A channel without a clip has no name, which no request's name equals (an empty request is a
  // stop, never "the same track").
  const Channel* currentChannel = _bgmChannels[1 - _nextBgmChannelIndex].get();
  if (ignoreSame && !name.empty() && currentChannel->HasClip() && name == currentChannel->ClipName()) return;
  Channel& current = *_bgmChannels[1 - _nextBgmChannelIndex];
  Channel& next = *_bgmChannels[_nextBgmChannelIndex];
  if (overlapDuration == OverlapDurationUntilEnd) {
    // The new track is requested paused, with no delay, and the old one plays on untouched;
    // ManualUpdate lifts the pause when the old channel is no longer busy.
    _bgmReserved = true;
    overlapDuration = 0.0f;
    fadeOutDuration = 0.0f;
  } else {
    _bgmReserved = false;
    if (current.Busy()) {
      // A fade of 0 s gives an infinite speed, which the channel turns into a stop at its next
      // update with a positive step.
      current.SetFadeSpeed((_silenceDb - current.BaseVolume()) / fadeOutDuration);
    } else {
      fadeOutDuration = 0.0f;
      // With nothing to fade out, there is nothing to overlap either. A negative overlap is kept
      // as a gap: -1 makes the new track wait 1 s.
      if (overlapDuration > 0.0f) overlapDuration = 0.0f;
    }
  }
  if (!name.empty()) {
    Clip& clip = _clipManager->Load(name, false);
    // The delay places the start inside the old track's fade: a fade-out of 0.5 s with an overlap
    // of 0.2 s starts the new track after about 0.3 s.
    next.RequestPlay(clip, volume, _bgmVolume + _masterVolume, loop, 1.0f, fadeOutDuration - overlapDuration,
                     fadeInDuration, _bgmReserved, _silenceDb, false);
  }
  // The roles swap even for a stop, which leaves the fading channel as the one the next track will
  // take over.
  _nextBgmChannelIndex = 1 - _nextBgmChannelIndex;
}

void SoundManager::ReserveBgm(const std::string& name, float volume, bool loop, float fadeInDuration,
                              bool ignoreSame) {
  if (!IsAudible(_bgmVolume, volume)) return;
  PlayBgmUngated(name, volume, loop, 0.0f, fadeInDuration, OverlapDurationUntilEnd, ignoreSame);
}

// The empty name only fades the current track. Going around the audibility gate lets music be
// stopped while muted.
void SoundManager::StopBgm(float fadeDuration) { PlayBgmUngated("", 0.0f, false, fadeDuration, 0.0f, 0.0f, false); }

// Prefers the first busy channel already playing this name (with stopSame), then the first idle
// one, then the busy one expected to end soonest. With four busy channels ending at 12, 10.5,
// never and 11, the second is taken.
int SoundManager::PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch, float delay,
                         bool useNativeAudio) {
  if (!IsAudible(_seVolume, volume) || !_clipManager) return kNoChannel;
  int chosen = -1;
  int firstIdle = -1;
  int earliest = -1;
  double earliestEnd = 0.0;
  for (int i = 0; i < static_cast<int>(_seChannels.size()); ++i) {
    Channel& channel = *_seChannels[i];
    if (channel.Busy()) {
      if (stopSame && channel.HasClip() && channel.ClipName() == name) {
        channel.StopImmediately();
        chosen = i;
        break;
      }
      if (earliest < 0 || channel.EstimatedEndTime() < earliestEnd) {
        earliest = i;
        earliestEnd = channel.EstimatedEndTime();
      }
    } else if (firstIdle < 0) {
      firstIdle = i;
    }
  }
  if (chosen < 0) chosen = firstIdle;
  // Looping channels end at the largest time and are never taken from.
  if (chosen < 0 && earliest >= 0 && earliestEnd < std::numeric_limits<double>::max()) chosen = earliest;
  if (chosen < 0) return kNoChannel;
  // Loading waits until a channel is found, so a refused request leaves the clip cache alone.
  Clip& clip = _clipManager->Load(name, useNativeAudio);
  _seChannels[chosen]->RequestPlay(clip, volume, _seVolume + _masterVolume, loop, pitch, delay, 0.0f, false,
                                   _silenceDb, useNativeAudio);
  return chosen;
}

void SoundManager::SetSePitch(int channelIndex, float pitch) {
  // Indexes out of range are ignored, kNoChannel among them, so a result of PlaySe can be passed
  // on unchecked.
  if (channelIndex < 0 || channelIndex >= static_cast<int>(_seChannels.size())) return;
  _seChannels[channelIndex]->SetPitch(pitch);
}

void SoundManager::SetSeVolume(int channelIndex, float volume) {
  if (channelIndex < 0 || channelIndex >= static_cast<int>(_seChannels.size())) return;
  // Replaces the faded level, to which the category and master levels are still added; the source
  // hears of it at the next update.
  _seChannels[channelIndex]->SetVolume(volume);
}

void SoundManager::StopSe(int channelIndex, float fadeDuration) {
  if (channelIndex < 0 || channelIndex >= static_cast<int>(_seChannels.size())) return;
  _seChannels[channelIndex]->Stop(fadeDuration, _silenceDb);
}

void SoundManager::StopSe(const std::string& name, float fadeDuration) {
  for (auto& channel : _seChannels) {
    if (channel->HasClip() && channel->ClipName() == name) channel->Stop(fadeDuration, _silenceDb);
  }
}

void SoundManager::StopAllLoopSe() {
  for (auto& channel : _seChannels) {
    // The loop flag stays on the source after its sound ends, so idle channels can match too;
    // stopping them again does no harm.
    if (channel->Looping()) channel->StopImmediately();
  }
}

void SoundManager::StopAllSe() {
  for (auto& channel : _seChannels) channel->StopImmediately();
}

void SoundManager::StopAll(bool immediately) {
  // The flag affects music only; effects are cut at once either way.
  StopBgm(immediately ? 0.0f : 0.5f);
  StopAllSe();
}

void SoundManager::ManualUpdate(float deltaTime) {
  if (!_clipManager) return;
  // Loads are taken in before the channels move, so a clip that has just finished loading can
  // start in this same update.
  _clipManager->ManualUpdate(deltaTime);
  const float seModifier = _masterVolume + _seVolume;
  for (auto& channel : _seChannels) channel->ManualUpdate(deltaTime, seModifier, _silenceDb);
  const float bgmModifier = _masterVolume + _bgmVolume;
  for (auto& channel : _bgmChannels) channel->ManualUpdate(deltaTime, bgmModifier, _silenceDb);
  // After the swap in PlayBgmUngated, the next index points at the old track's channel. The
  // channels have already been stepped above, so the reserved track starts at the following
  // update.
  if (_bgmReserved && !_bgmChannels[_nextBgmChannelIndex]->Busy()) {
    _bgmChannels[1 - _nextBgmChannelIndex]->EndPause();
    _bgmReserved = false;
  }
}

void SoundManager::Preload(const std::string& name, bool useNativeAudio) {
  // Loading takes no reference, so a preloaded clip can be unloaded again before it plays if the
  // cache is over its size.
  if (_clipManager) _clipManager->Load(name, useNativeAudio);
}

void SoundManager::Preload(const std::vector<std::string>& names, bool useNativeAudio) {
  for (const std::string& name : names) Preload(name, useNativeAudio);
}

void SoundManager::UnloadUnused() {
  if (_clipManager) _clipManager->UnloadUnused();
}

bool SoundManager::IsClipLoading(const std::string& name) const {
  return _clipManager && _clipManager->IsLoading(name);
}

bool SoundManager::IsAnyClipLoading(const std::vector<std::string>& names) const {
  for (const std::string& name : names) {
    if (IsClipLoading(name)) return true;
  }
  return false;
}

float SoundManager::ToDecibel(float linear) {
  // 1 gives 0 dB and 0.1 gives -20. Zero and below have no logarithm to use and get the lowest
  // finite float instead.
  return linear > 0.0f ? 20.0f * std::log10(linear) : -std::numeric_limits<float>::max();
}

// The reverse: -20 dB gives 0.1, and a floor of -80 gives 0.0001, which is very quiet but not
// zero.
float SoundManager::FromDecibel(float decibel) { return std::pow(10.0f, decibel / 20.0f); }

void SoundManager::Dispose() {
  // Channels go before the clip manager, because they give back counts on clips that it owns. A
  // second call finds nothing left to do.
  for (auto& channel : _bgmChannels) channel->Dispose();
  for (auto& channel : _seChannels) channel->Dispose();
  _bgmChannels.clear();
  _seChannels.clear();
  if (_clipManager) _clipManager->Dispose();
  _clipManager.reset();
}

}  // namespace Sound
