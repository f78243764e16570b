/*
 * Carries one sound from request to end on its own audio source. RequestPlay takes hold of a clip
 * and records the delay, fade and pause; ManualUpdate then waits for the delay and the load,
 * starts the source, moves the fade and notices the end. Whatever ends a sound goes through
 * StopImmediately, which gives the clip back. Levels stay in decibels until they are written to
 * the source.
 */
#include "sound/SoundChannel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/audio/AudioSource.h"
#include "engine/scene/Scene.h"
#include "sound/SoundClip.h"

namespace Sound {

SoundManager::Channel::Channel(SoundManager& manager, engine::SceneObject& parent, const std::string& name, bool isBgm)
    : _manager(manager), _name(name), _isBgm(isBgm) {
  engine::SceneObject& object = parent.GetScene().CreateObject(name, &parent.GetTransform());
  _objectId = object.Id();
  _scene = &object.GetScene();
  _source = &object.AddComponent<engine::AudioSource>();
}

SoundManager::Channel::~Channel() { Dispose(); }

std::string SoundManager::Channel::ClipName() const { return _clip ? _clip->Name() : std::string(); }

bool SoundManager::Channel::Looping() const { return _source && _source->Loop(); }

void SoundManager::Channel::RequestPlay(Clip& clip, float baseVolume, float volumeModifier, bool loop, float pitch,
                                        float delay, float fadeDuration, bool startWithPaused, float silenceDb,
                                        bool /*useNativeAudio*/) {
  if (clip.Exception() || !_source) return;
  StopImmediately();
  _baseVolume = baseVolume;
  _volume = baseVolume;
  _source->SetLoop(loop);
  _source->SetPitch(pitch);
  _clip = &clip;
  clip.Refer();
  clip.Hold();
  _playRequested = true;
  if (fadeDuration == 0.0f) {
    _fadeSpeed = 0.0f;
    _fadedVolume = baseVolume;
  } else {
    // With a level of 0 dB, a floor of -80 and a 2 s fade, the sound begins at -80 and rises 40 dB
    // per second.
    _fadeSpeed = (baseVolume - silenceDb) / fadeDuration;
    _fadedVolume = silenceDb;
  }
  _source->SetVolume(SoundManager::FromDecibel(_fadedVolume + volumeModifier));
  _delay = delay;
  _paused = startWithPaused;
  // The zero step lets a loaded clip with no delay and no pause start within this call.
  ManualUpdate(0.0f, volumeModifier, silenceDb);
  _estimatedEndTime = loop ? std::numeric_limits<double>::max() : _manager.Now() + clip.Length();
}

void SoundManager::Channel::ManualUpdate(float deltaTime, float volumeModifier, float silenceDb) {
  if (_paused || !_source) return;
  if (_playRequested) {
    const float oldDelay = _delay;
    _delay -= deltaTime;
    // The delay is tested as it stood before this step: 0.5 s with steps of 0.3 s goes to 0.2,
    // then to -0.1, and the sound starts on the third update.
    if (oldDelay > 0.0f || (_clip && _clip->Loading())) return;
    _playRequested = false;
    if (_clip && _clip->AudioClip()) {
      _source->SetClip(_clip->AudioClip());
      _source->Play();
      _playing = true;
      _manager.OnSoundStarted.Invoke(StartedSound{_name, _clip->Name(), _baseVolume + volumeModifier, _isBgm});
    }
  }
  if (!_playing) return;
  if (_fadeSpeed != 0.0f) {
    // An infinite speed (a fade of 0 s) times a zero step is not a number: the level stays, and
    // the stop lands at the next update with a positive step.
    const float moved = _fadedVolume + _fadeSpeed * deltaTime;
    if (!std::isnan(moved)) _fadedVolume = std::clamp(moved, silenceDb, 0.0f);
    // Only a falling fade may end the sound, since a fade-in also begins at the floor.
    if (_fadeSpeed < 0.0f && _fadedVolume <= silenceDb) {
      StopImmediately();
      return;
    }
  }
  if (_source->IsPlaying()) {
    const float level = _fadedVolume + volumeModifier;
    if (level != _volume) {
      _volume = level;
      _source->SetVolume(SoundManager::FromDecibel(level));
    }
    // A silent source counts as finished only after its time has moved off zero, so one that has
    // yet to begin is not stopped.
    if (_source->Time() != 0.0f) _actuallyStarted = true;
  } else if (_actuallyStarted) {
    StopImmediately();
  }
}

void SoundManager::Channel::StopImmediately() {
  if (_source) _source->Stop();
  ReleaseClip();
  _playRequested = false;
  _actuallyStarted = false;
  _playing = false;
}

void SoundManager::Channel::Stop(float fadeDuration, float silenceDb) {
  // The speed is measured from the base level, not the current one: from 0 dB to -80 in 0.5 s is
  // -160 dB per second, and a sound already at -40 falls silent in half the time.
  _fadeSpeed = (silenceDb - _baseVolume) / fadeDuration;
}

void SoundManager::Channel::SetPitch(float pitch) {
  if (_source) _source->SetPitch(pitch);
}

void SoundManager::Channel::ReleaseClip() {
  if (!_clip) return;
  _clip->Release();
  _clip->Drop();
  _clip = nullptr;
}

void SoundManager::Channel::Dispose() {
  if (!_scene) return;
  // When the manager's object is destroyed its children (the channels' objects) go first, so the
  // object is looked up by id: a source that is already gone is not touched.
  engine::SceneObject* object = _scene->Find(_objectId);
  if (!object) _source = nullptr;
  // Runs even when the source is gone, because the clip's counts must still be given back.
  StopImmediately();
  if (_source) _source->SetClip(nullptr);
  _source = nullptr;
  if (object) _scene->DestroyImmediate(*object);
  _scene = nullptr;
}

}  // namespace Sound
