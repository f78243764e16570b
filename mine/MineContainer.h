#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "mine/Grid2D.h"
#include "mine/MineBlock.h"
#include "mine/MineBlockData.h"
#include "mine/MineBlockReports.h"

namespace engine {
class Material;
class Mesh;
class MeshFilter;
class MeshRenderer;
class SceneObject;
class Texture2D;
}  // namespace engine

namespace MineSytem {

class MineBlockColliderController;
class MineBlockScriptableObject;
class MineCoverController;
class PendingContainers;

// One rectangular patch of the mine (8 × 8 cells by default): its grid, the block in every cell,
// its rock face, the mesh of its exposed walls and their colliders.
//
// A container starts as solid rock in which only blocks on the outer border of the whole field are
// exposed. Diggers mark blocks through ApplyDamageMineBlock; the next ManualUpdate turns every
// marked block into an empty cell, cuts its hole in the face, exposes the buried blocks around it
// (in neighbouring containers too) and reports what broke.
//
// Invariants after every public call: every cell has exactly one occupant; a solid block is either
// exposed or buried; an exposed block has exactly one wall collider, other cells none.
//
// Ownership: the container owns its grid, blocks, wall mesh and (through its cover) the mask; the
// wall filter of its template shows the mesh and dies with the container. The
// configuration, the global grid, the atlas texture and the neighbours are observers owned by the
// mine manager, which outlives its containers. Block objects handed out (GetMineBlock, the views,
// range queries) stay valid until the end of the container's next ManualUpdate or ResetState.
//
// Template fields: "_mineBlockColliderController", "_mineCoverController",
// "_mineBlockEntityProxyMeshFilter", "_mineBlockEntityProxyMeshRenderer" (all required),
// "_debugMaskTextureObj", "_enabledDebugShowMaskTexture", "_enabledDrawGridsGizmos",
// "_gridCellNum".
class MineContainer final : public engine::Component, private IMineBlockBreakListener {
 public:
  enum class MineBlockType : std::int32_t { EntityProxy = 0, EntityVirtual = 1, Limit = 2 };

  // The containers around this one in the manager's grid; absent at the field's edges.
  struct NeighborMineContainers {
    MineContainer* Top = nullptr;
    MineContainer* Right = nullptr;
    MineContainer* Bottom = nullptr;
    MineContainer* Left = nullptr;
  };

  struct UpdateInfo {
    std::vector<BrokenMineInfo> BrokenMineInfos;
  };

  // The solid blocks of one kind of occupancy, in cell index order, without copying.
  class BlockView {
   public:
    class Iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = MineBlockEntity;
      using difference_type = std::ptrdiff_t;
      using pointer = MineBlockEntity*;
      using reference = MineBlockEntity&;

      Iterator() = default;
      Iterator(const MineContainer* owner, int index, std::uint8_t mask)
          : _owner(owner), _index(index), _mask(mask) {
        Skip();
      }
      MineBlockEntity& operator*() const;
      MineBlockEntity* operator->() const { return &**this; }
      Iterator& operator++() {
        ++_index;
        Skip();
        return *this;
      }
      Iterator operator++(int) {
        Iterator old = *this;
        ++*this;
        return old;
      }
      bool operator==(const Iterator& o) const { return _index == o._index; }

     private:
      void Skip();
      const MineContainer* _owner = nullptr;
      int _index = 0;
      std::uint8_t _mask = 0;
    };

    BlockView(const MineContainer& owner, std::uint8_t mask) : _owner(&owner), _mask(mask) {}
    Iterator begin() const { return Iterator(_owner, 0, _mask); }
    Iterator end() const { return Iterator(_owner, _owner->CellCount(), _mask); }
    int size() const;
    bool empty() const { return size() == 0; }

   private:
    const MineContainer* _owner;
    std::uint8_t _mask;
  };

  MineContainer();
  ~MineContainer() override;

  // Once, by the manager, after the container is created and its neighbours are known. Throws
  // std::logic_error when the template lacks a required part or on a second call. `mineBlockTexture`
  // is the block atlas (may be null in tests that draw nothing). With `sharedMask` the face's mask
  // is the region of it from `maskOrigin`, the field's mask the manager owns (see
  // MineCoverController). `backWallMap` (may be null) is the tunnels' back wall, drawn just behind
  // the walls' back edge.
  void Initialize(const MineBlockScriptableObject& mineBlockScriptableObject,
                  const GridData::Grid2D& globalGrid, int initialRareBlockNum,
                  const engine::Texture2D* mineBlockTexture = nullptr,
                  engine::Texture2D* sharedMask = nullptr, glm::ivec2 maskOrigin = glm::ivec2(0),
                  const engine::Texture2D* backWallMap = nullptr);
  // Regenerates every cell as fresh rock. `isFirst` changes nothing.
  void ResetState(bool isFirst);
  // Breaks the marked blocks, redraws the mask. The result is the container's own record, valid
  // until its next ManualUpdate. The wall mesh is not rebuilt here (see WallMesh).
  const UpdateInfo& ManualUpdate();
  // Whether ManualUpdate has anything to do: a block marked to break, texels of the mask queued,
  // or replaced blocks to recycle. An update without any leaves everything as it was.
  bool HasPendingWork() const;
  // For the field's owner: from now on the container marks its index in `pending` whenever it
  // gets work for its next update (see PendingContainers). Null stops the reports.
  void ReportPendingWorkTo(PendingContainers* pending, int fieldIndex) {
    _pendingContainers = pending;
    _fieldIndex = fieldIndex;
  }

  // Damages the solid block (exposed or buried) of one of this container's cells; none for an
  // empty cell or a cell of another container.
  std::optional<DamagedMineBlockInfo> ApplyDamageMineBlock(const GridData::GridCell2D& gridCell,
                                                           int damageValue, const glm::vec3& causerPosition,
                                                           engine::Component* causerObject);
  // Replaces the occupant of one of this container's cells. An empty cell stays empty (warning
  // "mine block has been limit type."); a type outside the enumeration throws
  // std::invalid_argument and changes nothing; a cell of another container is ignored.
  void SetGridCellToMineBlock(MineBlockType newMineBlockType, const GridData::GridCell2D& gridCell,
                              const MineBlockData& blockData);
  // False for a cell of another container. Otherwise true, and a buried block there becomes an
  // exposed one: a new block with the full hit points of its level's kind. A pending break is kept,
  // so a block marked in this frame still breaks when it comes into view first.
  bool TryReplaceNearestBlock(const GridData::GridCell2D& nearestGridCell);

  // Centre of a block in the space of the containers' common parent.
  // Inline: the autoplay's aim weighs every block of its wide range query by it, every frame.
  glm::vec3 GetMineBlockCenterWorldPosition(const MineBlockVirtualBase& mineBlock) const {
    const GridData::GridCell2D& cell = mineBlock.GridCell2D();
    return {_containerWidth * static_cast<float>(_containerCoord.x) +
                _cellSize.x * static_cast<float>(cell.X) + _cellSizeHalf.x,
            _containerHeight * static_cast<float>(_containerCoord.y) +
                _cellSize.y * static_cast<float>(cell.Y) + _cellSizeHalf.y,
            0.0f};
  }
  glm::vec2 GetGridCellLocalPosition(const GridData::GridCell2D& gridCell, bool useOffset) const {
    return GetGridCellLocalPosition(gridCell.X, gridCell.Y, useOffset);
  }
  glm::vec2 GetGridCellLocalPosition(int xi, int yi, bool useOffset) const;

  // Stores the coordinate and renames the object "MineContainer - x: {x}, y: {y}".
  void UpdateContainerCoord(glm::ivec2 coord);
  void SetNeighborMinieContainers(const NeighborMineContainers& neighborMineContainers) {
    _neighborMineContainers = neighborMineContainers;
  }

  // Appends to `out` every solid block (only exposed ones unless `allEntity`) whose centre lies at
  // a distance strictly below `range` from `position`; only cells near the circle are looked at.
  void CollectMineBlockEntitiesInRange(const glm::vec3& position, float range, bool allEntity,
                                       std::vector<MineBlockEntity*>& out) const;

  glm::vec2 ContainerSize() const { return {_containerWidth, _containerHeight}; }
  float ContainerWidth() const { return _containerWidth; }
  float ContainerHeight() const { return _containerHeight; }
  const GridData::Grid2D& Grid2D() const { return _grid2D; }
  glm::ivec2 ContainerCoord() const { return _containerCoord; }
  glm::vec2 CellSize() const { return _cellSize; }
  glm::vec3 ContainerWorldPosition() const;
  const NeighborMineContainers& Neighbors() const { return _neighborMineContainers; }
  BlockView CurrentMineBlockEntities() const { return BlockView(*this, kSolidMask); }
  BlockView CurrentMineBlockEntityProxies() const { return BlockView(*this, kProxyMask); }
  BlockView CurrentMineBlockEntityVirtuals() const { return BlockView(*this, kVirtualMask); }

  // The occupant of one of this container's cells, or null for a cell of another container.
  MineBlockVirtualBase* GetMineBlock(const GridData::GridCell2D& gridCell) const;
  std::optional<MineBlockType> GetMineBlockType(const GridData::GridCell2D& gridCell) const;
  int CellCount() const { return _grid2D.GridCellCount(); }

  // Counters of the expensive operations, for tests and frame statistics.
  std::uint64_t WallMeshRebuildCount() const { return _wallMeshRebuildCount; }
  std::uint64_t RegenerationCount() const { return _regenerationCount; }
  // Bumped whenever the exposed blocks change (a break, an exposure, a regeneration), so whoever
  // copies the walls knows to copy them again.
  std::uint64_t WallRevision() const { return _wallRevision; }

  // The walls of the exposed blocks as they stand now. The mesh is only drawn, never simulated
  // with, so it is rebuilt when it is read after a change (here, or before a frame is drawn), at
  // most once per revision: a run that draws nothing never builds it. Null before Initialize.
  const engine::Mesh* WallMesh() const;
  // The renderer that draws WallMesh(); turned off by DrawWallsElsewhere.
  engine::MeshRenderer* WallRenderer() const { return _mineBlockEntityProxyMeshRenderer; }
  // For an owner that draws these walls in a mesh of its own (the manager joins the field's): the
  // container's renderer is turned off, and the container no longer brings its mesh up to date
  // before each drawn frame (the owner reads WallMesh() when it joins).
  void DrawWallsElsewhere();
  MineCoverController& Cover() const { return *_mineCoverController; }
  MineBlockColliderController& Colliders() const { return *_mineBlockColliderController; }

  void BindFields(engine::FieldReader& fields) override;
  void Awake() override;

 private:
  static constexpr std::uint8_t kProxyMask = 1u << static_cast<int>(MineBlockType::EntityProxy);
  static constexpr std::uint8_t kVirtualMask = 1u << static_cast<int>(MineBlockType::EntityVirtual);
  static constexpr std::uint8_t kSolidMask = kProxyMask | kVirtualMask;

  // A replaced block, kept alive until the end of the update (the break list may still name it).
  struct RetiredBlock {
    MineBlockType Type;
    std::unique_ptr<MineBlockVirtualBase> Block;
  };

  void OnMineBlockNeedsBreak(const MineBlockEntity& block) override;
  void MarkPendingWork();
  void ProcessNeedsBreakableMineBlocks(std::vector<BrokenMineInfo>& brokenMineInfos);
  // Rebuilds the wall mesh from the cells (logically const: the mesh is a picture of them).
  void UpdateBlockEntityProxyMesh() const;
  void MarkWallsChanged();
  void ExposeNeighbors(const GridData::GridCell2D& gridCell);
  // Takes the cell's occupant out of every map and keeps it among the retired blocks.
  void RetireOccupant(int index);
  void SetCellType(std::size_t slot, MineBlockType type);
  // Moves the retired blocks to the free lists, so later blocks reuse them.
  void RecycleRetired();
  std::unique_ptr<MineBlockVirtualBase> MakeBlock(MineBlockType type, const GridData::GridCell2D& cell,
                                                  const MineBlockData& data);
  MineBlockEntity* EntityAt(int index) const;
  GridData::Grid2D::NeighborGrids NeighborGrids() const;

  // ---- set in the template ----
  MineBlockColliderController* _mineBlockColliderController = nullptr;
  MineCoverController* _mineCoverController = nullptr;
  engine::MeshFilter* _mineBlockEntityProxyMeshFilter = nullptr;
  engine::MeshRenderer* _mineBlockEntityProxyMeshRenderer = nullptr;
  engine::SceneObject* _debugMaskTextureObj = nullptr;
  int _gridCellNum = 0;
  bool _enabledDrawGridsGizmos = true;
  bool _enabledDebugShowMaskTexture = false;

  // ---- set by Initialize and the manager ----
  std::vector<MineBlockData> _mineBlockDataList;
  NeighborMineContainers _neighborMineContainers;
  glm::ivec2 _containerCoord{0};
  float _containerWidth = 0.0f;
  float _containerHeight = 0.0f;
  int _mineBlockMaxLevel = 1;
  const MineBlockScriptableObject* _mineBlockScriptableObject = nullptr;
  const GridData::Grid2D* _globalGrid = nullptr;
  glm::vec2 _cellSize{1.0f};
  glm::vec2 _cellSizeHalf{0.5f};
  GridData::Grid2D _grid2D;
  int _initialRareBlockNum = 0;
  bool _isInitialized = false;

  // Where the container reports that it has work for its next update (see ReportPendingWorkTo).
  PendingContainers* _pendingContainers = nullptr;
  int _fieldIndex = -1;

  // ---- cells, by grid index ----
  std::vector<std::unique_ptr<MineBlockVirtualBase>> _mineBlockGrids;
  std::vector<MineBlockType> _cellTypes;
  // The same by row, as bits (bit x of row y: the cell at column x is of that kind), for the range
  // queries: every digger asks every frame, mostly inside its own tunnel, and a row with nothing
  // solid in reach costs one test. Empty when a row is wider than 64 cells (the types are read).
  std::vector<std::uint64_t> _proxyRows;
  std::vector<std::uint64_t> _virtualRows;
  int _proxyCount = 0;
  int _virtualCount = 0;
  // Cells whose block was marked since the last update (may repeat; sorted when taken).
  std::vector<int> _needsBreakIndices;
  std::vector<MineBlockEntity*> _breakList;
  std::vector<RetiredBlock> _retiredBlocks;
  std::vector<std::unique_ptr<MineBlockVirtualBase>> _freeLimits;
  std::vector<std::unique_ptr<MineBlockVirtualBase>> _freeProxies;
  std::vector<std::unique_ptr<MineBlockVirtualBase>> _freeVirtuals;

  // Set when the exposed blocks changed since the wall mesh was built.
  mutable bool _isWallMeshStale = false;
  std::uint64_t _wallRevision = 0;
  engine::EventSubscription _beforeDrawSubscription;
  std::unique_ptr<engine::Mesh> _blockEntityProxyMesh;
  engine::Material* _blockEntityProxyMaterialInstance = nullptr;
  UpdateInfo _updateInfo;

  // Scratch lists of the wall mesh, kept so rebuilding allocates nothing once warm.
  mutable std::vector<glm::vec3> _meshVertices;
  mutable std::vector<glm::vec3> _meshNormals;
  mutable std::vector<glm::vec2> _meshUVs;
  mutable std::vector<std::uint32_t> _meshTriangles;

  mutable std::uint64_t _wallMeshRebuildCount = 0;
  std::uint64_t _regenerationCount = 0;
};

}  // namespace MineSytem
