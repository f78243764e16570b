/*
 * Decodes sound files into 16-bit samples and hands them to OpenAL the first time a buffer is
 * asked for. Decode makes no OpenAL calls, which lets the loader run it on its worker thread,
 * while Buffer and the destructor need the thread that owns the context. The clip also lists the
 * sources using it, so that its destructor can detach them before deleting the buffer.
 */
#include "engine/audio/AudioClip.h"

#include <AL/al.h>
#include <sndfile.h>

#include <algorithm>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"

namespace engine {

// Channels and rate are raised to at least 1 because FrameCount and Length divide by them.
AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::vector<std::int16_t> samples)
    : _name(std::move(name)), _channels(channels < 1 ? 1 : channels), _sampleRate(sampleRate < 1 ? 1 : sampleRate),
      _samples(std::move(samples)) {}

// The loop ends only because SetClip(nullptr) is expected to take the source off `_users` through
// RemoveUser; a change there that skips this would hang the destructor.
AudioClip::~AudioClip() {
  // Detach from every source first: OpenAL refuses to delete a buffer a source still holds.
  while (!_users.empty()) _users.back()->SetClip(nullptr);
  if (_buffer != 0 && AudioDevice::Current() == _bufferDevice) alDeleteBuffers(1, &_buffer);
}

std::unique_ptr<AudioClip> AudioClip::Decode(const std::filesystem::path& file, std::string name, std::string& error) {
  SF_INFO info{};
  SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
  if (!sf) {
    error = sf_strerror(nullptr);
    return nullptr;
  }
  if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames < 0) {
    error = std::to_string(info.channels) + " channels at " + std::to_string(info.samplerate) +
            " Hz (mono or stereo only)";
    sf_close(sf);
    return nullptr;
  }
  // Vorbis decodes to float; scaled reads clip it into 16 bits instead of wrapping.
  sf_command(sf, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
  std::vector<std::int16_t> samples(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t read = sf_readf_short(sf, samples.data(), info.frames);
  const int code = sf_error(sf);
  // The message is copied while the handle is still open; after sf_close it can no longer be asked
  // for.
  const std::string reason = code != 0 ? sf_strerror(sf) : "";
  sf_close(sf);
  if (code != 0 || read <= 0) {
    error = code != 0 ? reason : "no samples";
    return nullptr;
  }
  // The header's frame count may exceed what was read: 900 stereo frames out of 1000 announced
  // leave 1800 samples, not 2000 with a silent tail.
  samples.resize(static_cast<size_t>(read) * static_cast<size_t>(info.channels));
  return std::make_unique<AudioClip>(std::move(name), info.channels, info.samplerate, std::move(samples));
}

unsigned AudioClip::Buffer() {
  if (_buffer != 0 || !AudioDevice::Current()) return _buffer;
  alGenBuffers(1, &_buffer);
  _bufferDevice = AudioDevice::Current();
  alBufferData(_buffer, _channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, _samples.data(),
               static_cast<ALsizei>(_samples.size() * sizeof(std::int16_t)), _sampleRate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &_buffer);
    // Back to 0, so callers see no buffer and the next call tries again.
    _buffer = 0;
  }
  return _buffer;
}

void AudioClip::AddUser(AudioSource* source) {
  if (std::find(_users.begin(), _users.end(), source) == _users.end()) _users.push_back(source);
}

void AudioClip::RemoveUser(AudioSource* source) {
  _users.erase(std::remove(_users.begin(), _users.end(), source), _users.end());
}

}  // namespace engine
