#pragma once

#include <string_view>

namespace engine {
class KeyValueStore;
}

namespace Sound {

class SoundManager;

// The player's sound settings, kept in the save store under a key of their own (not inside the
// game's save record): {"MusicVolume":-6.0,"EffectVolume":0.0,"Muted":false}, volumes in dB.
struct SoundSettings {
  static constexpr std::string_view kStoreKey = "SOUND_SETTINGS_KEY";

  // Music sits under the effects by default. Music levels are set here rather than per track:
  // a track that fades in always rises to the full level of its channel.
  float MusicVolume = -6.0f;
  float EffectVolume = 0.0f;
  bool Muted = false;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("MusicVolume", self.MusicVolume);
    visit("EffectVolume", self.EffectVolume);
    visit("Muted", self.Muted);
  }

  // The stored settings, or the defaults when there are none. A value that cannot be read is kept
  // aside under "SOUND_SETTINGS_KEY.unreadable-<time>" with a warning, and the defaults are used.
  static SoundSettings Load(engine::KeyValueStore& store);
  // Writes the settings and commits the store.
  void Save(engine::KeyValueStore& store) const;
  // Music and effect volumes and the mute flag onto a manager.
  void ApplyTo(SoundManager& manager) const;
};

}  // namespace Sound
