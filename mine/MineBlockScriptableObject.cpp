/*
 * Looks up block kinds, draws each container's rates and checks the configuration. Validate
 * establishes what the lookups depend on: a list that is not empty and whose entry i is the kind
 * of level i + 1. A container's kinds come from GenerateMineBlockData, and that list then goes to
 * GetMineBlockDataByAppearanceRateThreshold, which compares the drawn rates. The configured
 * entries themselves stay unchanged.
 */
#include "mine/MineBlockScriptableObject.h"

#include <fmt/format.h>

#include <stdexcept>

#include "engine/core/AssetStore.h"

namespace MineSytem {

const MineBlockData& MineBlockScriptableObject::GetMineBlockDataByLevel(int level) const {
  // Tested while still signed: level 0 would turn into a huge index after the cast. Level 3 reads
  // entry 2.
  if (level < 1 || level > static_cast<int>(_mineBlockDataOrder.size())) {
    throw std::out_of_range(fmt::format("MineBlockScriptableObject: no block kind of level {}", level));
  }
  return _mineBlockDataOrder[static_cast<size_t>(level - 1)];
}

std::vector<MineBlockData> MineBlockScriptableObject::GenerateMineBlockData(engine::Random& random) const {
  std::vector<MineBlockData> list;
  list.reserve(_mineBlockDataOrder.size());
  // One draw per kind in list order, so reordering or adding kinds changes what a given random
  // sequence produces.
  for (const MineBlockData& data : _mineBlockDataOrder)
    list.push_back(MineBlockData::GenerateData(data, random));
  return list;
}

// Returns a reference into `list`, so the list must outlive its use; a temporary list would leave
// it dangling.
const MineBlockData& MineBlockScriptableObject::GetMineBlockDataByAppearanceRateThreshold(
    const std::vector<MineBlockData>& list, float threshold) {
  if (list.empty()) throw std::invalid_argument("MineBlockScriptableObject: no block kinds to pick from");
  // With rates 1.0, 0.5 and 0.2, a threshold of 0.1 picks the third kind, 0.3 the second and 0.6
  // the first. A kind whose rate is no higher than a later kind's is never reached, unless it is
  // the first and serves as the fallback.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->AppearanceRate() > threshold) return *it;
  }
  return list.front();
}

// Stops at the first problem found, so each check may rely on the ones above it.
void MineBlockScriptableObject::Validate(std::string_view source) const {
  // Throws on every call, so code after a failed check does not run.
  auto fail = [source](std::string_view field, const std::string& what) {
    throw engine::AssetError(fmt::format("{}: {}: {}", source, field, what));
  };
  auto atLeastOne = [&fail](std::string_view field, int value) {
    if (value < 1) fail(field, fmt::format("must be at least 1, found {}", value));
  };
  atLeastOne("_containerColNum", _containerColNum);
  atLeastOne("_containerRowNum", _containerRowNum);
  atLeastOne("_containerInsideColNum", _containerInsideColNum);
  atLeastOne("_containerInsideRowNum", _containerInsideRowNum);
  // Every cell of the field is a live block with its own object: the field's size is what the
  // game allocates at load, so it is bounded here rather than discovered by running out of memory.
  auto atMost = [&fail](std::string_view field, int value, int limit) {
    if (value > limit) fail(field, fmt::format("must be at most {}, found {}", limit, value));
  };
  atMost("_containerColNum", _containerColNum, kMaxContainersPerSide);
  atMost("_containerRowNum", _containerRowNum, kMaxContainersPerSide);
  atMost("_containerInsideColNum", _containerInsideColNum, kMaxCellsPerContainerSide);
  atMost("_containerInsideRowNum", _containerInsideRowNum, kMaxCellsPerContainerSide);
  // The cast comes first so the whole product is computed in long long. The limits per side alone
  // would allow 64 * 64 * 128 * 128 = 67108864 cells, hence the separate limit on the total; 8x8
  // containers of 32x32 cells give exactly 65536 and pass.
  const long long cells = static_cast<long long>(_containerColNum) * _containerRowNum * _containerInsideColNum *
                          _containerInsideRowNum;
  if (cells > kMaxFieldCells) {
    fail("_containerInsideColNum",
         fmt::format("the field of {}x{} containers of {}x{} cells has {} cells; at most {} are allowed",
                     _containerColNum, _containerRowNum, _containerInsideColNum, _containerInsideRowNum, cells,
                     kMaxFieldCells));
  }
  atMost("_mineBlockMaxLevel", _mineBlockMaxLevel, kMaxMineBlockLevel);
  // Written as a negated comparison so that NaN, which compares false with everything, is rejected
  // too.
  if (!(_cellSize.x > 0.0f) || !(_cellSize.y > 0.0f)) {
    fail("_cellSize", fmt::format("both sides must be positive, found [{}, {}]", _cellSize.x, _cellSize.y));
  }
  // Negative margins are ruled out before the formulas below, where -1 would make the limits
  // looser instead of failing.
  if (_keepContainerNum < 0)
    fail("_keepContainerNum", fmt::format("must not be negative, found {}", _keepContainerNum));
  if (_limitEdgeContainerNum < 0) {
    fail("_limitEdgeContainerNum", fmt::format("must not be negative, found {}", _limitEdgeContainerNum));
  }
  // The two thresholds of an axis lie at L and C - L containers; when they meet or cross, the
  // player stands over one of them wherever it is and the field shifts every frame.
  const int l = _limitEdgeContainerNum;
  // With L = 2, 5 columns put the thresholds at 2 and 3 and leave one column between them; with 4
  // columns both fall on 2, which is rejected.
  if (_containerColNum <= 2 * l) {
    fail("_limitEdgeContainerNum",
         fmt::format("_containerColNum ({}) must be greater than twice _limitEdgeContainerNum ({}), else no "
                     "column of the field is free of an edge shift",
                     _containerColNum, l));
  }
  if (_containerRowNum <= 2 * l) {
    fail("_limitEdgeContainerNum",
         fmt::format("_containerRowNum ({}) must be greater than twice _limitEdgeContainerNum ({}), else no "
                     "row of the field is free of an edge shift",
                     _containerRowNum, l));
  }
  // A shift moves C - (K + L) containers; none or fewer would leave the player at the edge.
  const int k = _keepContainerNum;
  // With C = 5 and L = 2, K = 1 moves 5 - 3 = 2 containers, while K = 3 moves none and is
  // rejected. Both axes share K and L, so the shorter side decides.
  if (_containerColNum - (k + l) < 1 || _containerRowNum - (k + l) < 1) {
    fail("_keepContainerNum",
         fmt::format(
             "_keepContainerNum ({}) + _limitEdgeContainerNum ({}) must be less than both _containerColNum "
             "({}) and _containerRowNum ({}), else a shift moves nothing",
             k, l, _containerColNum, _containerRowNum));
  }
  atLeastOne("_mineBlockMaxLevel", _mineBlockMaxLevel);
  if (_mineBlockDataOrder.empty()) fail("_mineBlockDataOrder", "needs at least one block kind, found none");
  for (size_t i = 0; i < _mineBlockDataOrder.size(); ++i) {
    const MineBlockData& data = _mineBlockDataOrder[i];
    const std::string field = fmt::format("_mineBlockDataOrder[{}]", i);
    const int level = data.Level;
    // The list may be shorter than _mineBlockMaxLevel, but no entry may exceed it.
    if (level < 1 || level > _mineBlockMaxLevel) {
      fail(field + ".Level",
           fmt::format("must lie in 1 .. _mineBlockMaxLevel ({}), found {}", _mineBlockMaxLevel, level));
    }
    // Ties position to level, as GetMineBlockDataByLevel indexes with level - 1; this also
    // excludes gaps and duplicates. Entry 2 must have level 3.
    if (level != static_cast<int>(i) + 1) {
      fail(field + ".Level", fmt::format("entry {} must be the kind of level {}, found level {}", i,
                                         static_cast<int>(i) + 1, level));
    }
    // An enum with a fixed underlying type can hold any number of that type, so the range is
    // tested on the integer. A new enumerator needs this bound raised.
    const auto type = static_cast<int>(data.ResourceType);
    if (type < 0 || type > 2) {
      fail(field + ".ResourceType",
           fmt::format("must be 0 (None), 1 (Recovery) or 2 (Score), found {}", type));
    }
    // A block starting at 0 would take the early return in MineBlockEntity::ReceiveDamage on every
    // hit and never be marked.
    if (data.HitPoint < 1) {
      fail(field + ".HitPoint",
           fmt::format("must be at least 1, else the block never breaks; found {}", data.HitPoint));
    }
  }
}

}  // namespace MineSytem
