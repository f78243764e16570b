#pragma once

#include <cstdint>
#include <glm/vec4.hpp>

namespace engine {
class Random;
}

namespace MineSytem {

// What a digger gains from breaking a block.
enum class MineBlockResourceType : std::int32_t { None = 0, Recovery = 1, Score = 2 };

// One kind of block as designers tune it. In the configuration every kind carries an appearance
// range; each container draws its own rate from that range (GenerateData), so the mix of kinds
// differs from container to container.
class MineBlockData {
 public:
  MineBlockResourceType ResourceType = MineBlockResourceType::None;
  // 1-based; selects the band of the colour atlas.
  int Level = 0;
  int HitPoint = 100;
  int Score = 1;
  int RecoveryHitPoint = 10;
  // Colour of the broken-block effect, RGBA in 0..1.
  glm::vec4 PrimaryColor{0.0f};

  // A copy of `data` with a freshly drawn rate (uniform in its [min, max]); the copy's own range
  // stays 0..0, since it is never drawn from again.
  static MineBlockData GenerateData(const MineBlockData& data, engine::Random& random);

  float BuildAppearanceRate(engine::Random& random) const;
  float AppearanceRate() const { return _appearanceRate; }
  void SetAppearanceRate(float rate) { _appearanceRate = rate; }
  float AppearanceMinRate() const { return _appearanceMinRate; }
  float AppearanceMaxRate() const { return _appearanceMaxRate; }
  void SetAppearanceRange(float minRate, float maxRate) {
    _appearanceMinRate = minRate;
    _appearanceMaxRate = maxRate;
  }

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("ResourceType", self.ResourceType);
    visit("Level", self.Level);
    visit("HitPoint", self.HitPoint);
    visit("Score", self.Score);
    visit("RecoveryHitPoint", self.RecoveryHitPoint);
    visit("PrimaryColor", self.PrimaryColor);
    visit("_appearanceRate", self._appearanceRate);
    visit("_appearanceMinRate", self._appearanceMinRate);
    visit("_appearanceMaxRate", self._appearanceMaxRate);
  }

 private:
  // The threshold of this kind in the random pick of a cell's kind.
  float _appearanceRate = 0.0f;
  float _appearanceMinRate = 0.0f;
  float _appearanceMaxRate = 0.0f;
};

}  // namespace MineSytem
