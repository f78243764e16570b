#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/scene/Component.h"

namespace Sound {

// A table of named sounds whose play requests are thinned by a random minimum gap per sound, for
// sounds that may be asked for many times a frame (blocks breaking). A request that passes plays
// the entry's clip (or one of its variants, at random) through the scene's SoundManager; a muted
// wrapper still thins but plays nothing.
//
// The gaps and variants are drawn from the wrapper's own generator (seeded by "_seed"), not the
// run's: how often a sound is heard must never shift the random sequence the match plays from.
class SoundWrapper final : public engine::Component {
 public:
  // Sound keys are plain integers: the game names its own.
  enum class SoundNames : std::int32_t {};

  struct SoundData {
    SoundNames SoundNameKey{};
    // The clip's name under the sound manager's root.
    std::string AudioClip;
    float RandomMinInterval = 0.5f;
    float RandomMaxInterval = 1.0f;
    // Further clips a passing request may play instead, drawn with equal chance with AudioClip.
    std::vector<std::string> Variants;
    // The level the clip is played at, dB.
    float Volume = 0.0f;

    float LastPlayedTime() const { return _lastPlayedTime; }
    float CurrentInterval() const { return _interval; }
    void Initialize(engine::Random& random);
    void UpdateLastPlayedTime(float now, engine::Random& random);

    template <class Self, class Visitor>
    static void Fields(Self& self, Visitor& visit) {
      visit("SoundNameKey", self.SoundNameKey);
      visit("AudioClip", self.AudioClip);
      visit("RandomMinInterval", self.RandomMinInterval);
      visit("RandomMaxInterval", self.RandomMaxInterval);
      visit("Variants", self.Variants);
      visit("Volume", self.Volume);
    }

   private:
    float _lastPlayedTime = -std::numeric_limits<float>::infinity();
    float _interval = 0.0f;
  };

  SoundWrapper() = default;
  explicit SoundWrapper(std::vector<SoundData> entries) : _soundDataList(std::move(entries)) {}

  // Template fields: "_soundDataList", the list of entries; "_seed" of the wrapper's generator.
  void BindFields(engine::FieldReader& fields) override;
  void Awake() override;

  // True when the request passed the entry's gap (and was played, unless muted or there is no
  // sound manager). An unknown key logs a warning and plays nothing.
  bool PlaySound(SoundNames key);
  bool PlaySound(std::int32_t key) { return PlaySound(static_cast<SoundNames>(key)); }
  void SetMuted(bool muted) { _muted = muted; }
  bool Muted() const { return _muted; }
  const std::vector<SoundData>& Entries() const { return _soundDataList; }

 private:
  std::vector<SoundData> _soundDataList;
  std::uint32_t _seed = 1;
  engine::Random _random;
  bool _muted = false;
};

}  // namespace Sound
