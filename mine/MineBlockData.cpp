/*
 * Makes a container's own copy of a block kind, with an appearance rate drawn from the configured
 * range.
 */
#include "mine/MineBlockData.h"

#include "engine/core/Random.h"

namespace MineSytem {

MineBlockData MineBlockData::GenerateData(const MineBlockData& data, engine::Random& random) {
  // Members are copied one by one, so a member added to the class keeps its default in the copy
  // until it is added here.
  MineBlockData generated;
  generated.ResourceType = data.ResourceType;
  generated.Level = data.Level;
  generated.HitPoint = data.HitPoint;
  generated.Score = data.Score;
  generated.RecoveryHitPoint = data.RecoveryHitPoint;
  generated.PrimaryColor = data.PrimaryColor;
  // Drawn from the source, as the new copy's range is still 0..0.
  generated._appearanceRate = data.BuildAppearanceRate(random);
  return generated;
}

float MineBlockData::BuildAppearanceRate(engine::Random& random) const {
  return random.Range(_appearanceMinRate, _appearanceMaxRate);
}

}  // namespace MineSytem
