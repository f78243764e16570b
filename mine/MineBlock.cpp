/*
 * Takes damage off a block and, once its hit points run out, records the causer and notifies the
 * listener, if one is set.
 */
#include "mine/MineBlock.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/core/Log.h"

namespace MineSytem {

DamagedMineBlockInfo MineBlockEntity::ReceiveDamage(int value, const glm::vec3& position,
                                                    engine::Component* causerObject) {
  DamagedMineBlockInfo info;
  info.IsNeedsBreak = false;
  // Filled before the early return, so a hit on a spent block still reports its kind.
  info.InitialMineBlockData = _initialMineBlockData;
  if (_hitPoint <= 0) {
    engine::Log::Warning("hit point has been 0");
    return info;
  }
  // Diggers force a break with the largest integer; wide arithmetic keeps any value from
  // overflowing the hit points.
  const std::int64_t remaining = static_cast<std::int64_t>(_hitPoint) - value;
  // Hit points are at least 1 here, so the largest hit fits: 30 - 2147483647 = -2147483617. The
  // upper bound serves negative values, which add hit points.
  _hitPoint = static_cast<int>(
      std::clamp<std::int64_t>(remaining, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  if (_hitPoint <= 0) {
    NeedsBreak(position, causerObject);
    info.IsNeedsBreak = true;
  }
  return info;
}

void MineBlockEntity::NeedsBreak(const glm::vec3& position, engine::Component* causerObject) {
  _needsBreakCauserInfo = NeedsBreakCauser{position, causerObject};
  // The causer is stored first, so IsNeedsBreak() is already true inside the callback.
  if (_breakListener) _breakListener->OnMineBlockNeedsBreak(*this);
}

}  // namespace MineSytem
