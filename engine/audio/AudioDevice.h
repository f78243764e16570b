#pragma once

#include <memory>
#include <string>
#include <vector>

#include <AL/alc.h>

namespace engine {

// The process's audio output: one OpenAL device with its context. OpenAL keeps its current
// context per process, so there is at most one live AudioDevice at a time and it is reachable
// through Current() (the way the log is process-wide). Sources and clip buffers made while a
// device is current belong to it; they must be destroyed before it is.
//
// Two backends behind this interface: the system's default device (a window; it plays on its own
// clock) and OpenAL Soft's loopback device (headless runs and tests; it renders the mix into
// memory only when told to, so sound advances exactly with the game's clock).
class AudioDevice {
 public:
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;
  virtual ~AudioDevice();

  // The live device, or null when the process runs silent.
  static AudioDevice* Current();

  int SampleRate() const { return _sampleRate; }
  // Moves the mix on by `seconds` of game time. The loopback device renders that many samples;
  // a hardware device plays in real time and ignores it.
  virtual void Advance(double seconds) = 0;
  virtual bool IsLoopback() const = 0;

 protected:
  AudioDevice(ALCdevice* device, ALCcontext* context, int sampleRate);
  ALCdevice* Device() const { return _device; }

 private:
  ALCdevice* _device;
  ALCcontext* _context;
  int _sampleRate;
};

// The system's default output device.
class DefaultAudioDevice final : public AudioDevice {
 public:
  // Null, with `error` saying why, when there is no device to open.
  static std::unique_ptr<DefaultAudioDevice> Open(std::string& error);
  void Advance(double) override {}
  bool IsLoopback() const override { return false; }

 private:
  using AudioDevice::AudioDevice;
};

// OpenAL Soft's loopback device (ALC_SOFT_loopback): stereo float samples at `sampleRate`, mixed
// on the calling thread by Render. No output limiter, so what tests measure is what was mixed.
class LoopbackAudioDevice final : public AudioDevice {
 public:
  static constexpr int kChannels = 2;

  // Null, with `error` saying why, when the extension or the format is not available.
  static std::unique_ptr<LoopbackAudioDevice> Open(int sampleRate, std::string& error);

  void Advance(double seconds) override;
  bool IsLoopback() const override { return true; }

  // Mixes `frames` sample frames now. They are appended to the capture while capturing and
  // dropped otherwise.
  void Render(int frames);
  // Capturing keeps every rendered frame (interleaved left, right) until cleared.
  void SetCapturing(bool capturing) { _capturing = capturing; }
  const std::vector<float>& Captured() const { return _captured; }
  void ClearCaptured() { _captured.clear(); }
  long long RenderedFrames() const { return _renderedFrames; }

 private:
  using RenderFunction = void (*)(ALCdevice*, ALCvoid*, ALCsizei);
  LoopbackAudioDevice(ALCdevice* device, ALCcontext* context, int sampleRate, RenderFunction render)
      : AudioDevice(device, context, sampleRate), _render(render) {}

  RenderFunction _render;
  bool _capturing = false;
  double _owedFrames = 0.0;
  long long _renderedFrames = 0;
  std::vector<float> _scratch;
  std::vector<float> _captured;
};

// Opens the output a run plays on: the loopback device headless, the default device in a window.
// When neither can be opened the game runs silent: this logs one warning saying so and returns
// null; it never fails the run.
//
// A headless run mixes so that its sources play, end and loop in step with the virtual clock (what
// a game asks of them, is-playing and positions, is what a listener would get), but nobody hears
// the mix: it is made at the lowest rate OpenAL takes, a sixth of the samples of 48 kHz.
std::unique_ptr<AudioDevice> OpenAudioOutput(bool headless);
constexpr int kHeadlessMixRate = 8000;

}  // namespace engine
