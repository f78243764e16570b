#pragma once

#include <cstdint>
#include <string>

#include "sound/SoundManager.h"

namespace engine {
class AudioSource;
class Scene;
class SceneObject;
}  // namespace engine

namespace Sound {

// One audio source on its own scene object, with what the manager needs around it: a delayed or
// paused start, a fade in decibels per second and the level last written to the source. Holding
// a clip counts one reference on it. Times are the manager's clock (seconds).
class SoundManager::Channel {
 public:
  // Adds a child object named `name` under `parent` with one audio source. `manager` is told
  // about starts and must outlive the channel.
  Channel(SoundManager& manager, engine::SceneObject& parent, const std::string& name, bool isBgm);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  bool Playing() const { return _playing; }
  Clip* CurrentClip() const { return _clip; }
  float BaseVolume() const { return _baseVolume; }
  float Volume() const { return _volume; }
  double EstimatedEndTime() const { return _estimatedEndTime; }
  bool Busy() const { return _playRequested || _playing; }
  // The clip's name, or empty without a clip.
  std::string ClipName() const;
  bool HasClip() const { return _clip != nullptr; }
  bool Looping() const;
  float FadeSpeed() const { return _fadeSpeed; }
  float FadedVolume() const { return _fadedVolume; }
  bool Paused() const { return _paused; }
  bool ActuallyStarted() const { return _actuallyStarted; }
  engine::AudioSource* Source() const { return _source; }
  const std::string& Name() const { return _name; }

  void RequestPlay(Clip& clip, float baseVolume, float volumeModifier, bool loop, float pitch, float delay,
                   float fadeDuration, bool startWithPaused, float silenceDb, bool useNativeAudio);
  void ManualUpdate(float deltaTime, float volumeModifier, float silenceDb);
  void StopImmediately();
  void Stop(float fadeDuration, float silenceDb);
  // Sets the fade directly (the music cross-fade starts the old track's fall this way).
  void SetFadeSpeed(float dbPerSecond) { _fadeSpeed = dbPerSecond; }
  void SetPitch(float pitch);
  void SetVolume(float volume) { _fadedVolume = volume; }
  void EndPause() { _paused = false; }
  void Dispose();

 private:
  void ReleaseClip();

  SoundManager& _manager;
  std::string _name;
  bool _isBgm;
  bool _playing = false;
  Clip* _clip = nullptr;
  float _baseVolume = 0.0f;
  float _volume = 0.0f;
  double _estimatedEndTime = 0.0;
  engine::Scene* _scene = nullptr;
  std::uint64_t _objectId = 0;
  engine::AudioSource* _source = nullptr;
  bool _playRequested = false;
  bool _actuallyStarted = false;
  float _delay = 0.0f;
  float _fadeSpeed = 0.0f;
  float _fadedVolume = 0.0f;
  bool _paused = false;
};

}  // namespace Sound
