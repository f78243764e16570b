#include "tools/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tools {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kSoundSampleRate;

// A small fixed generator (xorshift32): the sounds must not depend on a library's distributions.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : _state(seed ? seed : 1u) {}
  // Uniform in [-1, 1].
  double Next() {
    _state ^= _state << 13;
    _state ^= _state >> 17;
    _state ^= _state << 5;
    return static_cast<double>(_state) / 2147483647.5 - 1.0;
  }

 private:
  std::uint32_t _state;
};

std::vector<float> Silence(double seconds) { return std::vector<float>(static_cast<size_t>(seconds * kRate), 0.0f); }

double MidiToHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Adds a tone starting at `start` seconds: a sine with a few harmonics under an attack-decay
// envelope.
void AddTone(std::vector<float>& out, double start, double length, double hz, double gain, double attack = 0.005,
             double brightness = 0.3) {
  const auto first = static_cast<size_t>(start * kRate);
  const auto count = static_cast<size_t>(length * kRate);
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double envelope = std::min(1.0, t / attack) * std::exp(-4.0 * t / length) * (1.0 - t / length);
    const double phase = 2.0 * kPi * hz * t;
    const double wave = std::sin(phase) + brightness * std::sin(2.0 * phase) + brightness * 0.5 * std::sin(3.0 * phase);
    out[first + i] += static_cast<float>(gain * envelope * wave);
  }
}

// Adds low-passed noise under a fast decay: the body of crunches, hits and the shatter.
void AddNoiseBurst(std::vector<float>& out, double start, double length, double gain, double cutoff, Noise& noise) {
  const auto first = static_cast<size_t>(start * kRate);
  const auto count = static_cast<size_t>(length * kRate);
  const double alpha = 1.0 - std::exp(-2.0 * kPi * cutoff / kRate);
  double low = 0.0;
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    low += alpha * (noise.Next() - low);
    const double envelope = std::min(1.0, t / 0.002) * std::exp(-6.0 * t / length);
    out[first + i] += static_cast<float>(gain * envelope * low);
  }
}

// A pitch sweep from `fromHz` to `toHz`, for thumps and blips.
void AddSweep(std::vector<float>& out, double start, double length, double fromHz, double toHz, double gain) {
  const auto first = static_cast<size_t>(start * kRate);
  const auto count = static_cast<size_t>(length * kRate);
  double phase = 0.0;
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double hz = fromHz + (toHz - fromHz) * (t / length);
    phase += 2.0 * kPi * hz / kRate;
    const double envelope = std::min(1.0, t / 0.002) * std::exp(-5.0 * t / length);
    out[first + i] += static_cast<float>(gain * envelope * std::sin(phase));
  }
}

// Scales the peak to `peak` so every sound sits at a known level.
std::vector<float> Normalised(std::vector<float> samples, float peak = 0.8f) {
  float top = 0.0f;
  for (float s : samples) top = std::max(top, std::fabs(s));
  if (top > 0.0f) {
    for (float& s : samples) s *= peak / top;
  }
  return samples;
}

std::vector<float> Crunch(int variant) {
  Noise noise(0x9e3779b9u + static_cast<std::uint32_t>(variant) * 7919u);
  std::vector<float> out = Silence(0.14 + 0.02 * variant);
  AddNoiseBurst(out, 0.0, 0.12 + 0.02 * variant, 1.0, 1800.0 + 700.0 * variant, noise);
  AddNoiseBurst(out, 0.015 * (variant + 1), 0.06, 0.6, 4000.0, noise);
  AddSweep(out, 0.0, 0.08, 220.0 - 30.0 * variant, 90.0, 0.5);
  return Normalised(std::move(out), 0.7f);
}

std::vector<float> Hit() {
  Noise noise(0x51ed2701u);
  std::vector<float> out = Silence(0.22);
  AddSweep(out, 0.0, 0.2, 180.0, 55.0, 1.0);
  AddNoiseBurst(out, 0.0, 0.05, 0.7, 6000.0, noise);
  return Normalised(std::move(out));
}

std::vector<float> Shatter() {
  Noise noise(0x2545f491u);
  std::vector<float> out = Silence(0.8);
  AddNoiseBurst(out, 0.0, 0.5, 1.0, 5000.0, noise);
  AddSweep(out, 0.0, 0.3, 150.0, 40.0, 0.8);
  // Glassy fragments: short bright tones scattered over the first half second.
  for (int i = 0; i < 14; ++i) {
    const double at = 0.02 + 0.035 * i + 0.01 * noise.Next();
    AddTone(out, std::max(0.0, at), 0.12, 1800.0 + 900.0 * (noise.Next() + 1.0), 0.25, 0.001, 0.1);
  }
  return Normalised(std::move(out));
}

std::vector<float> LevelUp() {
  std::vector<float> out = Silence(0.7);
  const int notes[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) AddTone(out, 0.08 * i, 0.4, MidiToHz(notes[i]), 0.6, 0.004, 0.5);
  return Normalised(std::move(out));
}

std::vector<float> ScorePop() {
  std::vector<float> out = Silence(0.1);
  AddSweep(out, 0.0, 0.09, 880.0, 1320.0, 1.0);
  return Normalised(std::move(out), 0.6f);
}

std::vector<float> Tick() {
  std::vector<float> out = Silence(0.05);
  AddTone(out, 0.0, 0.04, 1500.0, 1.0, 0.0005, 0.2);
  return Normalised(std::move(out), 0.6f);
}

std::vector<float> ClearStinger() {
  std::vector<float> out = Silence(1.8);
  const int run[] = {67, 72, 76, 79};
  for (int i = 0; i < 4; ++i) AddTone(out, 0.11 * i, 0.5, MidiToHz(run[i]), 0.5, 0.004, 0.5);
  for (int note : {72, 76, 79, 84}) AddTone(out, 0.45, 1.3, MidiToHz(note), 0.35, 0.01, 0.4);
  return Normalised(std::move(out));
}

std::vector<float> FailStinger() {
  std::vector<float> out = Silence(1.8);
  const int fall[] = {67, 66, 65, 63};
  for (int i = 0; i < 4; ++i) AddTone(out, 0.3 * i, i == 3 ? 1.0 : 0.35, MidiToHz(fall[i]), 0.6, 0.01, 0.6);
  return Normalised(std::move(out));
}

// A loop of `bars` bars of four beats at `bpm`. Every note ends before the loop point, so the end
// joins the start without a click. `chords` gives each bar's root (MIDI note) in turn.
std::vector<float> MusicLoop(double bpm, int bars, const std::vector<int>& chords, bool driving, std::uint32_t seed) {
  const double beat = 60.0 / bpm;
  std::vector<float> out = Silence(beat * 4.0 * bars);
  Noise noise(seed);
  for (int bar = 0; bar < bars; ++bar) {
    const int root = chords[static_cast<size_t>(bar) % chords.size()];
    const double barStart = bar * 4.0 * beat;
    // Pad: the chord held over the bar.
    for (int interval : {0, 4, 7}) AddTone(out, barStart, 4.0 * beat * 0.98, MidiToHz(root + 12 + interval), 0.12, 0.08, 0.2);
    for (int step = 0; step < 8; ++step) {
      const double at = barStart + step * beat / 2.0;
      if (driving) {
        // Bass on every eighth, kick on the beats, a hat between them.
        AddTone(out, at, beat / 2.0 * 0.9, MidiToHz(root - 12 + (step % 4 == 3 ? 7 : 0)), 0.35, 0.003, 0.6);
        if (step % 2 == 0) AddSweep(out, at, 0.16, 140.0, 45.0, 0.7);
        else AddNoiseBurst(out, at, 0.05, 0.15, 9000.0, noise);
      } else if (step % 2 == 0) {
        // Calm: a bell arpeggio over the pad, a soft bass on the first beat.
        const int arpeggio[] = {0, 7, 12, 16};
        AddTone(out, at, beat * 0.95, MidiToHz(root + 24 + arpeggio[(step / 2 + bar) % 4]), 0.18, 0.004, 0.1);
        if (step == 0) AddTone(out, at, beat * 3.5, MidiToHz(root - 12), 0.3, 0.02, 0.3);
      }
    }
  }
  return Normalised(std::move(out), 0.7f);
}

}  // namespace

std::vector<SynthesisedSound> SynthesiseGameSounds() {
  std::vector<SynthesisedSound> sounds;
  for (int variant = 0; variant < 3; ++variant) sounds.push_back({"Sounds/Se/Crunch" + std::to_string(variant), Crunch(variant)});
  sounds.push_back({"Sounds/Se/Hit", Hit()});
  sounds.push_back({"Sounds/Se/Shatter", Shatter()});
  sounds.push_back({"Sounds/Se/LevelUp", LevelUp()});
  sounds.push_back({"Sounds/Se/ScorePop", ScorePop()});
  sounds.push_back({"Sounds/Se/Tick", Tick()});
  sounds.push_back({"Sounds/Se/Clear", ClearStinger()});
  sounds.push_back({"Sounds/Se/Fail", FailStinger()});
  // 120 bpm, 15 bars: 30 s. 80 bpm, 10 bars: 30 s.
  sounds.push_back({"Sounds/Bgm/Match", MusicLoop(120.0, 15, {57, 53, 48, 55, 57, 53, 55, 52}, true, 0x6d2b79f5u)});
  sounds.push_back({"Sounds/Bgm/Result", MusicLoop(80.0, 10, {60, 57, 53, 55, 60}, false, 0x1b873593u)});
  return sounds;
}

}  // namespace tools
