#pragma once

#include "engine/scene/Component.h"

namespace engine {

class AudioClip;

// Plays one clip on an OpenAL source of the current audio device: loop, pitch, linear volume,
// play, stop, pause, is-playing and the playback position. Non-positional: the clip's channels go
// straight to the output's (a stereo clip's left stays left), which is what music and interface
// sounds want.
//
// Without an audio device the source is inert: it keeps its settings, never plays, and
// IsPlaying is false. The clip is observed; a clip that dies first detaches itself.
class AudioSource final : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  AudioClip* Clip() const { return _clip; }
  // Stops the source if the clip changes.
  void SetClip(AudioClip* clip);
  bool Loop() const { return _loop; }
  void SetLoop(bool loop);
  float Pitch() const { return _pitch; }
  void SetPitch(float pitch);
  // Linear gain, 0 = silent, 1 = as recorded.
  float Volume() const { return _volume; }
  void SetVolume(float volume);

  // Plays from the paused position, or from the start.
  void Play();
  void Stop();
  void Pause();
  bool IsPlaying() const;
  bool IsPaused() const;
  // Playback position in seconds from the clip's start.
  float Time() const;
  void SetTime(float seconds);

 private:
  unsigned _source = 0;
  AudioClip* _clip = nullptr;
  bool _loop = false;
  float _pitch = 1.0f;
  float _volume = 1.0f;
};

}  // namespace engine
