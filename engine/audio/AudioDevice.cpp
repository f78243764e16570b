/*
 * Opens and closes OpenAL output and, for the loopback backend, turns elapsed seconds into
 * rendered samples. Both Open functions refuse while g_current is set, then acquire a device and a
 * context in turn, handing back null and a reason at the first step that fails. The base
 * constructor takes over both handles and sets g_current, and the destructor clears it, so a
 * second device can open once the first is destroyed. Advance feeds Render, which writes to the
 * capture or to a scratch buffer.
 */
#include "engine/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {
AudioDevice* g_current = nullptr;
}  // namespace

AudioDevice::AudioDevice(ALCdevice* device, ALCcontext* context, int sampleRate)
    : _device(device), _context(context), _sampleRate(sampleRate) {
  alcMakeContextCurrent(_context);
  g_current = this;
}

AudioDevice::~AudioDevice() {
  if (g_current == this) g_current = nullptr;
  // The order matters: a context has to stop being current before it is destroyed, and a device
  // can be closed once its contexts are gone.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(_context);
  alcCloseDevice(_device);
}

AudioDevice* AudioDevice::Current() { return g_current; }

std::unique_ptr<DefaultAudioDevice> DefaultAudioDevice::Open(std::string& error) {
  if (g_current) {
    error = "another audio device is open";
    return nullptr;
  }
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    error = "no default output device";
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context) {
    error = "the output device refused a context";
    // No AudioDevice owns the handle yet, so each failure after the device opens has to close it
    // by hand.
    alcCloseDevice(device);
    return nullptr;
  }
  ALCint rate = 0;
  alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
  // The rate starts at 0, so a query that writes nothing falls back to 48000. The constructor is
  // not public, which rules out std::make_unique here.
  return std::unique_ptr<DefaultAudioDevice>(new DefaultAudioDevice(device, context, rate > 0 ? rate : 48000));
}

std::unique_ptr<LoopbackAudioDevice> LoopbackAudioDevice::Open(int sampleRate, std::string& error) {
  if (g_current) {
    error = "another audio device is open";
    return nullptr;
  }
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    error = "OpenAL has no ALC_SOFT_loopback";
    return nullptr;
  }
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto supported =
      reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open || !supported || !render) {
    error = "OpenAL's loopback functions are missing";
    return nullptr;
  }
  ALCdevice* device = open(nullptr);
  if (!device) {
    error = "the loopback device did not open";
    return nullptr;
  }
  if (!supported(device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
    error = "the loopback device cannot render stereo float at " + std::to_string(sampleRate) + " Hz";
    alcCloseDevice(device);
    return nullptr;
  }
  std::vector<ALCint> attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                    ALC_FREQUENCY, sampleRate};
  // Without the limiter a mix is exactly the sum of its sources, which is what tests measure.
  if (alcIsExtensionPresent(device, "ALC_SOFT_output_limiter")) {
    attributes.insert(attributes.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
  }
  // OpenAL reads the attributes as key and value pairs up to a zero, so this has to come after the
  // optional limiter pair.
  attributes.push_back(0);
  ALCcontext* context = alcCreateContext(device, attributes.data());
  if (!context) {
    error = "the loopback device refused a context";
    alcCloseDevice(device);
    return nullptr;
  }
  return std::unique_ptr<LoopbackAudioDevice>(new LoopbackAudioDevice(device, context, sampleRate, render));
}

void LoopbackAudioDevice::Advance(double seconds) {
  if (seconds <= 0.0) return;
  // Whole frames only; the remainder is carried so that a run of 1/60 s frames renders exactly
  // the samples of its total time.
  _owedFrames += seconds * SampleRate();
  // At 8000 Hz a 1/60 s step owes 133.33 frames: the first call renders 133 and carries 0.33, the
  // second renders 133 and carries 0.67.
  const double whole = std::floor(_owedFrames);
  _owedFrames -= whole;
  if (whole >= 1.0) Render(static_cast<int>(whole));
}

void LoopbackAudioDevice::Render(int frames) {
  if (frames <= 0) return;
  if (_capturing) {
    const size_t start = _captured.size();
    // Resize before taking the pointer, since growth may move the storage. Sizes count floats
    // while the render call counts frames, so 133 frames add 266 floats.
    _captured.resize(start + static_cast<size_t>(frames) * kChannels);
    _render(Device(), _captured.data() + start, frames);
  } else {
    _scratch.resize(static_cast<size_t>(frames) * kChannels);
    _render(Device(), _scratch.data(), frames);
  }
  _renderedFrames += frames;
}

std::unique_ptr<AudioDevice> OpenAudioOutput(bool headless) {
  std::string error;
  std::unique_ptr<AudioDevice> device;
  if (headless) {
    device = LoopbackAudioDevice::Open(kHeadlessMixRate, error);
  } else {
    device = DefaultAudioDevice::Open(error);
  }
  // Null is passed on to the caller as a normal result, with the reason kept in the log.
  if (!device) Log::Warning("[Audio] no audio device (" + error + "): the game runs silent");
  return device;
}

}  // namespace engine
