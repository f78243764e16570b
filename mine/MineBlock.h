#pragma once

#include <glm/vec3.hpp>
#include <optional>

#include "mine/GridCell2D.h"
#include "mine/MineBlockData.h"
#include "mine/MineBlockReports.h"

namespace engine {
class Component;
}

namespace MineSytem {

class MineBlockEntity;

// Told when one of its blocks is marked for breaking, so that the owner (a container) finds its
// marked blocks without looking at every cell in every update.
class IMineBlockBreakListener {
 public:
  virtual void OnMineBlockNeedsBreak(const MineBlockEntity& block) = 0;

 protected:
  ~IMineBlockBreakListener() = default;
};

// What occupies one cell of a container. The cell is an observer: it belongs to the container's
// grid, which outlives every block the container makes.
//
//   MineBlockLimit         an empty cell: nothing left to break
//   MineBlockEntityProxy   a solid block that is exposed: drawn with walls, has a collider
//   MineBlockEntityVirtual a solid block buried in the rock: counted and breakable, not drawn
class MineBlockVirtualBase {
 public:
  explicit MineBlockVirtualBase(const GridData::GridCell2D& gridCell) : _gridCell2D(&gridCell) {}
  MineBlockVirtualBase(const MineBlockVirtualBase&) = default;
  MineBlockVirtualBase& operator=(const MineBlockVirtualBase&) = default;
  virtual ~MineBlockVirtualBase() = default;

  // Hook for kinds that need set-up after construction; none does in this game.
  virtual void Initialize() {}

  const GridData::GridCell2D& GridCell2D() const { return *_gridCell2D; }
  bool IsRare() const { return _isRare; }
  bool IsBroken() const { return _isBroken; }
  const std::optional<NeedsBreakCauser>& NeedsBreakCauserInfo() const { return _needsBreakCauserInfo; }
  int Score() const { return _score; }

  void SetRare(bool isRare) { _isRare = isRare; }
  // Broken for good; the causer is dropped.
  void Break() {
    _isBroken = true;
    _needsBreakCauserInfo.reset();
  }

 protected:
  bool _isBroken = false;
  std::optional<NeedsBreakCauser> _needsBreakCauserInfo;
  int _score = 1;
  bool _isRare = false;
  const GridData::GridCell2D* _gridCell2D;
};

class MineBlockLimit final : public MineBlockVirtualBase {
 public:
  using MineBlockVirtualBase::MineBlockVirtualBase;
};

// A solid block of one kind with its remaining hit points.
//
// Breaking is two-phase: damage that takes the hit points to 0 only marks the block (records the
// causer); its container turns marked blocks into empty cells in its next update and reports
// them then. Further damage to a marked or spent block changes nothing and logs a warning.
class MineBlockEntity : public MineBlockVirtualBase {
 public:
  MineBlockEntity(const GridData::GridCell2D& gridCell, const MineBlockData& blockData)
      : MineBlockVirtualBase(gridCell),
        _level(blockData.Level),
        _initialMineBlockData(blockData),
        _hitPoint(blockData.HitPoint) {}

  int Level() const { return _level; }
  int HitPoint() const { return _hitPoint; }
  const MineBlockData& InitialMineBlockData() const { return _initialMineBlockData; }
  bool IsNeedsBreak() const { return _needsBreakCauserInfo.has_value(); }
  bool CanBreak() const { return !_isBroken && _needsBreakCauserInfo.has_value(); }

  // Takes `value` off the hit points (saturating, so the largest integer is a safe "break now");
  // marks the block when they reach 0. A block already at 0 logs "hit point has been 0".
  DamagedMineBlockInfo ReceiveDamage(int value, const glm::vec3& position, engine::Component* causerObject);
  // Records the causer; the block breaks in its container's next update.
  void NeedsBreak(const glm::vec3& position, engine::Component* causerObject);

  // The owner told of marks; an observer that outlives the block (its container), or null.
  void SetBreakListener(IMineBlockBreakListener* listener) { _breakListener = listener; }

 private:
  int _level = 1;
  MineBlockData _initialMineBlockData;
  int _hitPoint = 0;
  IMineBlockBreakListener* _breakListener = nullptr;
};

class MineBlockEntityProxy final : public MineBlockEntity {
 public:
  using MineBlockEntity::MineBlockEntity;
};

class MineBlockEntityVirtual final : public MineBlockEntity {
 public:
  using MineBlockEntity::MineBlockEntity;
};

}  // namespace MineSytem
