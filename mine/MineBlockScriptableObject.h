#pragma once

#include <glm/vec2.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "mine/MineBlockData.h"

namespace engine {
class Random;
}

namespace MineSytem {

// The mine's configuration asset (assets/Config/MineBlock.json): the size of the field, the size
// of a cell and the kinds of blocks. Members keep the code's defaults unless the file sets them.
//
// Read with engine::AssetStore::LoadRecord, which runs Validate: a configuration the mine cannot
// run on is rejected at load with an engine::AssetError naming the file and the field, rather than
// failing later in the middle of a match.
class MineBlockScriptableObject {
 public:
  int ContainerColNum() const { return _containerColNum; }
  int ContainerRowNum() const { return _containerRowNum; }
  int ContainerInsideColNum() const { return _containerInsideColNum; }
  int ContainerInsideRowNum() const { return _containerInsideRowNum; }
  glm::vec2 CellSize() const { return _cellSize; }
  int KeepContainerNum() const { return _keepContainerNum; }
  int LimitEdgeContainerNum() const { return _limitEdgeContainerNum; }
  float BrokenParticleSizeMultiplier() const { return _brokenParticleSizeMultiplier; }
  // Asset path of the block atlas image (a PNG, one band per level from left to right; ".png" may
  // be left out); empty for a plain atlas painted from the kinds' colours (see MineBlockAtlas).
  const std::string& MineBlockTexture() const { return _mineBlockTexture; }
  // The wall seen through the tunnels; empty: none, the camera's background shows.
  const std::string& TunnelBackWallTexture() const { return _tunnelBackWallTexture; }
  int MineBlockMaxLevel() const { return _mineBlockMaxLevel; }
  const std::vector<MineBlockData>& MineBlockDataOrder() const { return _mineBlockDataOrder; }

  // The kind of a level (entry level - 1). Throws std::out_of_range for a level the configuration
  // has no kind for; a validated configuration has one for every level its blocks carry.
  const MineBlockData& GetMineBlockDataByLevel(int level) const;
  // One freshly drawn copy of every kind, in order (each container calls it once).
  std::vector<MineBlockData> GenerateMineBlockData(engine::Random& random) const;
  // From the last kind to the first, the first whose drawn rate exceeds `threshold`; the first
  // kind when none does. Throws std::invalid_argument for an empty list.
  static const MineBlockData& GetMineBlockDataByAppearanceRateThreshold(
      const std::vector<MineBlockData>& list, float threshold);

  // Throws engine::AssetError, naming `source` and the field, for a configuration the mine cannot
  // run on: sizes below 1, a kind list that is empty or out of level order, a level outside
  // 1 .. _mineBlockMaxLevel, or edge margins that leave no calm zone or no shift.
  // Upper bounds are kMaxContainersPerSide, kMaxCellsPerContainerSide, kMaxFieldCells in all and
  // kMaxMineBlockLevel.
  void Validate(std::string_view source) const;
  static constexpr int kMaxContainersPerSide = 64;
  static constexpr int kMaxCellsPerContainerSide = 128;
  static constexpr long long kMaxFieldCells = 65536;
  static constexpr int kMaxMineBlockLevel = 1000;
  void OnLoaded(const std::string& file) const { Validate(file); }

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("_containerColNum", self._containerColNum);
    visit("_containerRowNum", self._containerRowNum);
    visit("_containerInsideColNum", self._containerInsideColNum);
    visit("_containerInsideRowNum", self._containerInsideRowNum);
    visit("_cellSize", self._cellSize);
    visit("_keepContainerNum", self._keepContainerNum);
    visit("_limitEdgeContainerNum", self._limitEdgeContainerNum);
    visit("_brokenParticleSizeMultiplier", self._brokenParticleSizeMultiplier);
    visit("_mineBlockTexture", self._mineBlockTexture);
    visit("_tunnelBackWallTexture", self._tunnelBackWallTexture);
    visit("_mineBlockMaxLevel", self._mineBlockMaxLevel);
    visit("_mineBlockDataOrder", self._mineBlockDataOrder);
  }

 private:
  int _containerColNum = 4;
  int _containerRowNum = 4;
  int _containerInsideColNum = 8;
  int _containerInsideRowNum = 8;
  glm::vec2 _cellSize{1.0f, 1.0f};
  // Containers kept in place beyond the edge margin when the field shifts.
  int _keepContainerNum = 1;
  // Width of the edge margin, in containers, whose crossing shifts the field.
  int _limitEdgeContainerNum = 2;
  float _brokenParticleSizeMultiplier = 1.0f;
  std::string _mineBlockTexture;
  std::string _tunnelBackWallTexture;
  int _mineBlockMaxLevel = 1;
  std::vector<MineBlockData> _mineBlockDataOrder;
};

}  // namespace MineSytem
