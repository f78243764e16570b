#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioSource;

// Anything the asynchronous loader can hand back. The type name is what a caller that expected
// another kind reports.
class LoadedAsset {
 public:
  LoadedAsset() = default;
  LoadedAsset(const LoadedAsset&) = delete;
  LoadedAsset& operator=(const LoadedAsset&) = delete;
  virtual ~LoadedAsset() = default;
  virtual std::string_view TypeName() const = 0;
};

// A file under the asset root that is not a sound: its bytes.
class TextAsset final : public LoadedAsset {
 public:
  explicit TextAsset(std::string text) : _text(std::move(text)) {}
  std::string_view TypeName() const override { return "TextAsset"; }
  const std::string& Text() const { return _text; }

 private:
  std::string _text;
};

// A decoded sound: 16-bit interleaved samples, mono or stereo. The OpenAL buffer is made from
// them on first use on the frame thread, and only while an audio device is current; without one
// the clip still knows its length.
//
// Sources that play the clip are observers: a clip destroyed while a source still holds it
// detaches itself from that source first, so unloading can never leave a source on a dead buffer.
class AudioClip final : public LoadedAsset {
 public:
  AudioClip(std::string name, int channels, int sampleRate, std::vector<std::int16_t> samples);
  ~AudioClip() override;

  // Decodes a WAV, FLAC or Ogg Vorbis file through libsndfile; null with `error` set when the
  // file cannot be read or holds more than two channels.
  static std::unique_ptr<AudioClip> Decode(const std::filesystem::path& file, std::string name, std::string& error);

  std::string_view TypeName() const override { return "AudioClip"; }
  const std::string& Name() const { return _name; }
  int Channels() const { return _channels; }
  int SampleRate() const { return _sampleRate; }
  std::int64_t FrameCount() const { return static_cast<std::int64_t>(_samples.size()) / _channels; }
  // Seconds.
  float Length() const { return static_cast<float>(static_cast<double>(FrameCount()) / _sampleRate); }
  const std::vector<std::int16_t>& Samples() const { return _samples; }

  // The OpenAL buffer holding the samples; 0 without a current audio device.
  unsigned Buffer();

 private:
  friend class AudioSource;
  void AddUser(AudioSource* source);
  void RemoveUser(AudioSource* source);

  std::string _name;
  int _channels;
  int _sampleRate;
  std::vector<std::int16_t> _samples;
  unsigned _buffer = 0;
  // The device the buffer was made on; a buffer outlived by its device died with it.
  const void* _bufferDevice = nullptr;
  std::vector<AudioSource*> _users;
};

}  // namespace engine
