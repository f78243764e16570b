#pragma once

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace engine {
class AssetLoader;
}

namespace Sound {

// What a scene sets on a sound manager; the defaults are the manager's own.
struct SoundManagerSettings {
  int seChannelCount = 4;
  float masterVolume = 0.0f;  // dB
  float bgmVolume = 0.0f;     // dB
  float seVolume = 0.0f;      // dB
  bool muted = false;
  std::string assetRootPath = "";
  float silenceDb = -80.0f;
  int clipCacheSize = 32;
  bool autoUpdate = true;
};

// One sound a channel has just started: for logs and tests. `Volume` is the level asked for in dB
// (the caller's level plus the category and master levels).
struct StartedSound {
  std::string ChannelName;
  std::string ClipName;
  float Volume = 0.0f;
  bool IsBgm = false;
};

// Plays music and effects on a fixed set of channels, each with its own audio source on a child
// object: two music channels that cross-fade or wait for each other, and `seChannelCount` effect
// channels chosen per request. Clips are named relative to `assetRootPath`, loaded
// asynchronously on first use and kept in a small least-recently-used cache. Levels are decibels;
// sources get 10 ^ (dB / 20).
//
// Requests refused by the audibility gate (muted, or the level at or below the silence floor) do
// nothing; what already plays goes on. Frame thread only. The "wall clock" that effect end times
// are estimated on is the scene's unscaled clock, which is virtual in headless runs, so channel
// choices repeat run for run.
class SoundManager final : public engine::Component {
 public:
  class Channel;
  class Clip;
  class ClipManager;

  static constexpr float OverlapDurationUntilEnd = -std::numeric_limits<float>::infinity();
  // What PlaySe returns when it started nothing.
  static constexpr int kNoChannel = -2147483647;

  SoundManager();
  explicit SoundManager(const SoundManagerSettings& settings);
  ~SoundManager() override;

  // The single live manager, or null.
  static SoundManager* Instance();

  // Template fields: "seChannelCount", "masterVolume", "bgmVolume", "seVolume", "muted",
  // "assetRootPath", "silenceDb", "clipCacheSize", "autoUpdate".
  void BindFields(engine::FieldReader& fields) override;
  // Builds the channels and the clip manager. A root outside the assets folder is refused with
  // an error; every clip then fails to load.
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  bool Muted() const { return _muted; }
  void SetMuted(bool muted) { _muted = muted; }
  float MasterVolume() const { return _masterVolume; }
  void SetMasterVolume(float db) { _masterVolume = db; }
  float SeVolume() const { return _seVolume; }
  void SetSeVolume(float db) { _seVolume = db; }
  float BgmVolume() const { return _bgmVolume; }
  void SetBgmVolume(float db) { _bgmVolume = db; }
  float SilenceDb() const { return _silenceDb; }
  bool BgmPlaying() const;
  bool BgmLooping() const;
  // The current music track's clip name, or empty.
  std::string BgmName() const;
  bool BgmReserved() const { return _bgmReserved; }
  int NextBgmChannelIndex() const { return _nextBgmChannelIndex; }

  void PlayBgm(const std::string& name, float volume = 0.0f, bool loop = true, float fadeOutDuration = 0.5f,
               float fadeInDuration = 0.0f, float overlapDuration = 0.0f, bool ignoreSame = true);
  void ReserveBgm(const std::string& name, float volume = 0.0f, bool loop = true, float fadeInDuration = 0.0f,
                  bool ignoreSame = true);
  void StopBgm(float fadeDuration = 0.5f);
  // The effect channel used, or kNoChannel.
  int PlaySe(const std::string& name, float volume = 0.0f, bool loop = false, bool stopSame = true, float pitch = 1.0f,
             float delay = 0.0f, bool useNativeAudio = false);
  void SetSePitch(int channelIndex, float pitch);
  void SetSeVolume(int channelIndex, float volume);
  void StopSe(int channelIndex, float fadeDuration = 0.0f);
  void StopSe(const std::string& name, float fadeDuration = 0.0f);
  void StopAllLoopSe();
  void StopAllSe();
  void StopAll(bool immediately = false);

  void ManualUpdate(float deltaTime);

  void Preload(const std::string& name, bool useNativeAudio = false);
  void Preload(const std::vector<std::string>& names, bool useNativeAudio = false);
  void UnloadUnused();
  bool IsClipLoading(const std::string& name) const;
  bool IsAnyClipLoading(const std::vector<std::string>& names) const;

  static float ToDecibel(float linear);
  static float FromDecibel(float decibel);

  void Dispose();

  // Read access for tests and tools; null after Dispose.
  const std::vector<std::unique_ptr<Channel>>& SeChannels() const { return _seChannels; }
  const std::vector<std::unique_ptr<Channel>>& BgmChannels() const { return _bgmChannels; }
  ClipManager* Clips() const { return _clipManager.get(); }

  // Raised when a channel starts its source.
  engine::Event<const StartedSound&> OnSoundStarted;

 private:
  bool IsAudible(float categoryVolume, float volume) const;
  void PlayBgmUngated(const std::string& name, float volume, bool loop, float fadeOutDuration, float fadeInDuration,
                      float overlapDuration, bool ignoreSame);
  std::unique_ptr<Channel> MakeChannel(const std::string& name, bool isBgm);
  double Now() const;

  int _seChannelCount = 4;
  float _masterVolume = 0.0f;
  float _bgmVolume = 0.0f;
  float _seVolume = 0.0f;
  bool _muted = false;
  std::string _assetRootPath;
  float _silenceDb = -80.0f;
  int _clipCacheSize = 32;
  bool _autoUpdate = true;
  std::vector<std::unique_ptr<Channel>> _seChannels;
  std::vector<std::unique_ptr<Channel>> _bgmChannels;
  int _nextBgmChannelIndex = 0;
  std::unique_ptr<ClipManager> _clipManager;
  bool _bgmReserved = false;
};

}  // namespace Sound
