/*
 * Wraps one OpenAL source and ties its lifetime to a clip's buffer. SetClip attaches the buffer
 * and registers this object with the clip, and the destructor goes through it to undo both.
 * Outside the constructor an id of 0 means there is no OpenAL source, so OpenAL calls are skipped
 * while clip, loop, pitch and volume are still stored. Play state and position are not stored but
 * asked of OpenAL on each call.
 */
#include "engine/audio/AudioSource.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"

namespace engine {

AudioSource::AudioSource() {
  if (!AudioDevice::Current()) return;
  alGenSources(1, &_source);
  // On failure the id goes back to 0, which puts the object in the same inert state as having no
  // device.
  if (alGetError() != AL_NO_ERROR) {
    _source = 0;
    return;
  }
  // Non-positional: the listener is ignored and a stereo clip keeps its channels.
  alSourcei(_source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(_source, AL_ROLLOFF_FACTOR, 0.0f);
  if (alIsExtensionPresent("AL_SOFT_direct_channels")) alSourcei(_source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
}

AudioSource::~AudioSource() {
  // Must come first: it detaches the buffer and takes this object off the clip's users while the
  // source still exists.
  SetClip(nullptr);
  if (_source != 0 && AudioDevice::Current()) alDeleteSources(1, &_source);
}

void AudioSource::SetClip(AudioClip* clip) {
  // Setting the same clip again neither interrupts playback nor registers this object twice.
  if (clip == _clip) return;
  if (_source != 0) {
    // OpenAL refuses to change the buffer of a playing or paused source, so the stop has to
    // precede the detach.
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, 0);
  }
  if (_clip) _clip->RemoveUser(this);
  _clip = clip;
  if (!_clip) return;
  _clip->AddUser(this);
  if (_source != 0) alSourcei(_source, AL_BUFFER, static_cast<ALint>(_clip->Buffer()));
}

void AudioSource::SetLoop(bool loop) {
  _loop = loop;
  if (_source != 0) alSourcei(_source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void AudioSource::SetPitch(float pitch) {
  // OpenAL takes no pitch at or below 0; the smallest positive one stands in.
  _pitch = pitch;
  // Only the value sent is raised: for 0, OpenAL gets 0.0001 while Pitch() still returns 0.
  if (_source != 0) alSourcef(_source, AL_PITCH, std::max(pitch, 1e-4f));
}

void AudioSource::SetVolume(float volume) {
  // Unlike pitch, the stored value is the limited one: 1.5 is kept and reported as 1.
  _volume = std::clamp(volume, 0.0f, 1.0f);
  if (_source != 0) alSourcef(_source, AL_GAIN, _volume);
}

void AudioSource::Play() {
  // On a source that is already playing, OpenAL starts again from the beginning.
  if (_source != 0 && _clip) alSourcePlay(_source);
}

void AudioSource::Stop() {
  if (_source != 0) alSourceStop(_source);
}

void AudioSource::Pause() {
  if (_source != 0) alSourcePause(_source);
}

bool AudioSource::IsPlaying() const {
  if (_source == 0) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(_source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

bool AudioSource::IsPaused() const {
  if (_source == 0) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(_source, AL_SOURCE_STATE, &state);
  return state == AL_PAUSED;
}

float AudioSource::Time() const {
  if (_source == 0) return 0.0f;
  ALfloat seconds = 0.0f;
  alGetSourcef(_source, AL_SEC_OFFSET, &seconds);
  return seconds;
}

void AudioSource::SetTime(float seconds) {
  if (_source != 0 && _clip) alSourcef(_source, AL_SEC_OFFSET, std::max(seconds, 0.0f));
}

}  // namespace engine
