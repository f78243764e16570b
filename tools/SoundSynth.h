#pragma once

#include <string>
#include <vector>

namespace tools {

inline constexpr int kSoundSampleRate = 48000;

// One synthesised sound: its path under the assets folder (Sounds/…, without the extension the
// file gets) and its mono samples at kSoundSampleRate.
struct SynthesisedSound {
  std::string Name;
  std::vector<float> Samples;
};

// The game's sounds, made from code: block crunches in three variants, the digger hit, the
// shatter, level-up, the score pop, the last-seconds tick, the clear and fail stingers, and the
// two music loops (match and result screens) of 30 s each whose ends join their starts.
// Deterministic: the noise comes from a fixed generator.
std::vector<SynthesisedSound> SynthesiseGameSounds();

}  // namespace tools
