#include "mine/MineContainer.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderRegistry.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "mine/MineBlockColliderController.h"
#include "mine/MineBlockScriptableObject.h"
#include "mine/MineCoverController.h"
#include "mine/PendingContainers.h"

namespace MineSytem {

namespace {

constexpr std::uint8_t MaskOf(MineContainer::MineBlockType type) {
  return static_cast<std::uint8_t>(1u << static_cast<int>(type));
}

bool IsValidType(MineContainer::MineBlockType type) {
  switch (type) {
    case MineContainer::MineBlockType::EntityProxy:
    case MineContainer::MineBlockType::EntityVirtual:
    case MineContainer::MineBlockType::Limit:
      return true;
  }
  return false;
}

// A block object from the free list of its kind, or a new one.
template <class T>
std::unique_ptr<MineBlockVirtualBase> Reuse(std::vector<std::unique_ptr<MineBlockVirtualBase>>& free,
                                            T&& fresh) {
  if (free.empty()) return std::make_unique<std::decay_t<T>>(std::forward<T>(fresh));
  std::unique_ptr<MineBlockVirtualBase> block = std::move(free.back());
  free.pop_back();
  static_cast<std::decay_t<T>&>(*block) = std::forward<T>(fresh);
  return block;
}

}  // namespace

// ---- BlockView ----

MineBlockEntity& MineContainer::BlockView::Iterator::operator*() const {
  return *_owner->EntityAt(_index);
}

void MineContainer::BlockView::Iterator::Skip() {
  const int count = _owner->CellCount();
  while (_index < count && (MaskOf(_owner->_cellTypes[static_cast<size_t>(_index)]) & _mask) == 0) ++_index;
}

int MineContainer::BlockView::size() const {
  int n = 0;
  if (_mask & kProxyMask) n += _owner->_proxyCount;
  if (_mask & kVirtualMask) n += _owner->_virtualCount;
  return n;
}

// ---- MineContainer ----

MineContainer::MineContainer() = default;
MineContainer::~MineContainer() = default;

void MineContainer::BindFields(engine::FieldReader& fields) {
  fields.Ref("_mineBlockColliderController", _mineBlockColliderController);
  fields.Ref("_mineCoverController", _mineCoverController);
  fields.Ref("_mineBlockEntityProxyMeshFilter", _mineBlockEntityProxyMeshFilter);
  fields.Ref("_mineBlockEntityProxyMeshRenderer", _mineBlockEntityProxyMeshRenderer);
  fields.Ref("_debugMaskTextureObj", _debugMaskTextureObj);
  fields.Field("_gridCellNum", _gridCellNum);
  fields.Field("_enabledDrawGridsGizmos", _enabledDrawGridsGizmos);
  fields.Field("_enabledDebugShowMaskTexture", _enabledDebugShowMaskTexture);
  if (!_mineBlockColliderController)
    fields.Fail("_mineBlockColliderController", "the wall colliders are required");
  if (!_mineCoverController) fields.Fail("_mineCoverController", "the rock face is required");
  if (!_mineBlockEntityProxyMeshFilter)
    fields.Fail("_mineBlockEntityProxyMeshFilter", "the wall mesh filter is required");
  if (!_mineBlockEntityProxyMeshRenderer) {
    fields.Fail("_mineBlockEntityProxyMeshRenderer", "the wall mesh renderer is required");
  }
}

void MineContainer::Awake() {
  if (_debugMaskTextureObj) _debugMaskTextureObj->SetActive(_enabledDebugShowMaskTexture);
}

void MineContainer::Initialize(const MineBlockScriptableObject& config, const GridData::Grid2D& globalGrid,
                               int initialRareBlockNum, const engine::Texture2D* mineBlockTexture,
                               engine::Texture2D* sharedMask, glm::ivec2 maskOrigin,
                               const engine::Texture2D* backWallMap) {
  if (_isInitialized) throw std::logic_error("MineContainer::Initialize: a container is initialised once");
  if (!_mineBlockColliderController || !_mineCoverController || !_mineBlockEntityProxyMeshFilter ||
      !_mineBlockEntityProxyMeshRenderer) {
    throw std::logic_error("MineContainer::Initialize: the container lacks its colliders, face or wall mesh");
  }
  _isInitialized = true;

  _mineBlockScriptableObject = &config;
  _globalGrid = &globalGrid;
  _cellSize = config.CellSize();
  _cellSizeHalf = _cellSize * 0.5f;
  _mineBlockMaxLevel = config.MineBlockMaxLevel();
  _mineBlockDataList = config.GenerateMineBlockData(GetRuntime().Rng);

  const int cols = config.ContainerInsideColNum();
  const int rows = config.ContainerInsideRowNum();
  _grid2D.Initialize(cols, rows);
  const auto cells = static_cast<size_t>(_grid2D.GridCellCount());
  _mineBlockGrids.resize(cells);
  _cellTypes.assign(cells, MineBlockType::Limit);
  _proxyRows.assign(cols <= 64 ? static_cast<size_t>(rows) : 0, 0);
  _virtualRows.assign(_proxyRows.size(), 0);
  _needsBreakIndices.reserve(cells);
  _breakList.reserve(cells);
  // A break replaces at most five blocks (the hole and four neighbours); a regeneration all of them.
  _retiredBlocks.reserve(cells + 8);
  _updateInfo.BrokenMineInfos.reserve(cells);

  _mineBlockColliderController->Initialize(_grid2D);

  _containerWidth = _cellSize.x * static_cast<float>(cols);
  _containerHeight = _cellSize.y * static_cast<float>(rows);

  // The face sits just in front of the walls' front edge, scaled from its unit quad to the container;
  // the back wall as far behind their back edge, so that the walls meet it with no gap showing.
  const float faceZ = -0.01f - _cellSizeHalf.x;
  const float backWallZ = 0.01f + _cellSizeHalf.y;
  _mineCoverController->Initialize(cols, rows, mineBlockTexture, _mineBlockMaxLevel, sharedMask, maskOrigin,
                                   backWallMap, backWallZ - faceZ);
  engine::Transform& face = _mineCoverController->GetTransform();
  face.SetLocalPosition({0.0f, 0.0f, faceZ});
  face.SetLocalScale({_containerWidth, _containerHeight, 1.0f});

  _blockEntityProxyMesh = std::make_unique<engine::Mesh>();
  _mineBlockEntityProxyMeshFilter->SetSharedMesh(_blockEntityProxyMesh.get());
  // Drawn by the container's own renderer (unless the manager joins the walls), so it must be
  // current whenever a frame is drawn.
  _beforeDrawSubscription =
      engine::RenderRegistry::Of(GetScene()).SubscribeBeforeDraw([this] { WallMesh(); });
  _blockEntityProxyMaterialInstance = &_mineBlockEntityProxyMeshRenderer->GetMaterial();
  _blockEntityProxyMaterialInstance->SetTexture("_BaseMap", mineBlockTexture);
  _blockEntityProxyMaterialInstance->SetTexture("_MaskMap", _mineCoverController->MaskTexture());
  _blockEntityProxyMaterialInstance->SetVector(
      "_TilingScale", glm::vec4(static_cast<float>(cols), static_cast<float>(rows), 0.0f, 0.0f));
  _blockEntityProxyMaterialInstance->SetInt("_AtlasNum", _mineBlockMaxLevel);

  // Rare blocks are dormant in this game: the count is kept, nothing spawns them.
  _initialRareBlockNum = initialRareBlockNum;

  ResetState(true);
}

void MineContainer::ResetState(bool /*isFirst*/) {
  if (!_isInitialized) return;
  MarkPendingWork();
  if (_pendingContainers) _pendingContainers->CountRegeneration();
  for (int i = 0; i < CellCount(); ++i) RetireOccupant(i);
  RecycleRetired();
  _mineBlockColliderController->ResetStates();
  _mineCoverController->ResetState();
  // Holes queued for the old rock must not be cut into the new.
  _mineCoverController->DiscardPendingHoles();
  _needsBreakIndices.clear();

  const int cols = _grid2D.ColNum();
  const int rows = _grid2D.RowNum();
  engine::Random& random = GetRuntime().Rng;
  for (const GridData::GridCell2D& cell : _grid2D.GridCells()) {
    const int gx = cell.X + cols * _containerCoord.x;
    const int gy = cell.Y + rows * _containerCoord.y;
    const bool isBorder = _globalGrid->IsApertureTop(gx, gy) || _globalGrid->IsApertureRight(gx, gy) ||
                          _globalGrid->IsApertureBottom(gx, gy) || _globalGrid->IsApertureLeft(gx, gy);
    const MineBlockType type = isBorder ? MineBlockType::EntityProxy : MineBlockType::EntityVirtual;
    const MineBlockData& kind = MineBlockScriptableObject::GetMineBlockDataByAppearanceRateThreshold(
        _mineBlockDataList, random.Range(0.0f, 1.0f));
    SetGridCellToMineBlock(type, cell, kind);
  }
  // Fresh rock has walls of its own, whether or not any cell of the old rock was exposed.
  MarkWallsChanged();
  ++_regenerationCount;
}

const MineContainer::UpdateInfo& MineContainer::ManualUpdate() {
  _updateInfo.BrokenMineInfos.clear();
  if (!_isInitialized) return _updateInfo;
  ProcessNeedsBreakableMineBlocks(_updateInfo.BrokenMineInfos);
  _mineCoverController->Draw();
  RecycleRetired();
  return _updateInfo;
}

bool MineContainer::HasPendingWork() const {
  return !_needsBreakIndices.empty() || !_retiredBlocks.empty() ||
         (_mineCoverController && _mineCoverController->HasPendingWrites());
}

void MineContainer::MarkPendingWork() {
  if (_pendingContainers) _pendingContainers->Mark(_fieldIndex);
}

void MineContainer::OnMineBlockNeedsBreak(const MineBlockEntity& block) {
  const int index = _grid2D.IndexOf(block.GridCell2D());
  if (index < 0) return;
  _needsBreakIndices.push_back(index);
  MarkPendingWork();
}

void MineContainer::ProcessNeedsBreakableMineBlocks(std::vector<BrokenMineInfo>& brokenMineInfos) {
  if (_needsBreakIndices.empty()) return;
  // The list is taken whole before anything breaks, in cell order: a block marked now breaks now
  // even when an earlier break of the list has replaced it by a fresh exposed block meanwhile.
  std::sort(_needsBreakIndices.begin(), _needsBreakIndices.end());
  _needsBreakIndices.erase(std::unique(_needsBreakIndices.begin(), _needsBreakIndices.end()),
                           _needsBreakIndices.end());
  _breakList.clear();
  for (int index : _needsBreakIndices) {
    MineBlockEntity* entity = EntityAt(index);
    if (entity && entity->NeedsBreakCauserInfo()) _breakList.push_back(entity);
  }
  _needsBreakIndices.clear();
  if (_breakList.empty()) return;

  for (MineBlockEntity* block : _breakList) {
    BrokenMineInfo& info = brokenMineInfos.emplace_back();
    info.WorldPosition = GetMineBlockCenterWorldPosition(*block);
    info.InitialMineBlockData = block->InitialMineBlockData();
    info.Score = block->Score();
    info.IsRare = block->IsRare();
    info.NeedsBreakCauser = *block->NeedsBreakCauserInfo();
    const int level = block->Level();
    block->Break();
    SetGridCellToMineBlock(MineBlockType::Limit, block->GridCell2D(),
                           _mineBlockScriptableObject->GetMineBlockDataByLevel(level));
  }
}

std::optional<DamagedMineBlockInfo> MineContainer::ApplyDamageMineBlock(const GridData::GridCell2D& gridCell,
                                                                        int damageValue,
                                                                        const glm::vec3& causerPosition,
                                                                        engine::Component* causerObject) {
  const int index = _grid2D.IndexOf(gridCell);
  if (index < 0) return std::nullopt;
  MineBlockEntity* entity = EntityAt(index);
  if (!entity) return std::nullopt;
  return entity->ReceiveDamage(damageValue, causerPosition, causerObject);
}

void MineContainer::SetGridCellToMineBlock(MineBlockType newType, const GridData::GridCell2D& gridCell,
                                           const MineBlockData& blockData) {
  if (!IsValidType(newType)) {
    throw std::invalid_argument(fmt::format("MineContainer::SetGridCellToMineBlock: invalid block type {}",
                                            static_cast<int>(newType)));
  }
  const int index = _grid2D.IndexOf(gridCell);
  if (index < 0) return;
  const auto slot = static_cast<size_t>(index);
  // A replaced occupant is recycled, and the mask written, by the next update.
  MarkPendingWork();

  bool wasExposed = false;
  if (_mineBlockGrids[slot]) {
    if (_cellTypes[slot] == MineBlockType::Limit) {
      engine::Log::Warning("mine block has been limit type.");
      return;
    }
    wasExposed = _cellTypes[slot] == MineBlockType::EntityProxy;
    RetireOccupant(index);
  }

  _mineBlockGrids[slot] = MakeBlock(newType, gridCell, blockData);
  SetCellType(slot, newType);
  if (newType != MineBlockType::Limit) {
    auto& entity = static_cast<MineBlockEntity&>(*_mineBlockGrids[slot]);
    entity.SetBreakListener(this);
    _mineCoverController->SetBlockLevel(gridCell, blockData.Level);
    (newType == MineBlockType::EntityProxy ? _proxyCount : _virtualCount) += 1;
  }

  // The walls are those of the exposed blocks: they change when one comes or goes.
  if (wasExposed || newType == MineBlockType::EntityProxy) MarkWallsChanged();

  switch (newType) {
    case MineBlockType::EntityProxy:
      // No cell is rare in this game.
      _mineBlockGrids[slot]->SetRare(false);
      _mineBlockColliderController->AddCollider(gridCell, GetGridCellLocalPosition(gridCell, true),
                                                _cellSize);
      break;
    case MineBlockType::EntityVirtual:
      // A buried block has no wall: one replacing an exposed block takes its collider away.
      if (wasExposed) _mineBlockColliderController->RemoveCollider(gridCell);
      break;
    case MineBlockType::Limit:
      _mineBlockColliderController->RemoveCollider(gridCell);
      _mineCoverController->AddMaskPoint(gridCell);
      ExposeNeighbors(gridCell);
      break;
  }
}

void MineContainer::ExposeNeighbors(const GridData::GridCell2D& gridCell) {
  const GridData::Grid2D::NeighborCells cells = _grid2D.GetNeighborGridCells(gridCell, NeighborGrids());
  const GridData::GridCell2D* sides[] = {cells.Top, cells.Right, cells.Bottom, cells.Left};
  MineContainer* containers[] = {_neighborMineContainers.Top, _neighborMineContainers.Right,
                                 _neighborMineContainers.Bottom, _neighborMineContainers.Left};
  for (int i = 0; i < 4; ++i) {
    if (!sides[i]) continue;
    if (!TryReplaceNearestBlock(*sides[i]) && containers[i]) containers[i]->TryReplaceNearestBlock(*sides[i]);
  }
}

bool MineContainer::TryReplaceNearestBlock(const GridData::GridCell2D& nearestGridCell) {
  const int index = _grid2D.IndexOf(nearestGridCell);
  if (index < 0) return false;
  if (_cellTypes[static_cast<size_t>(index)] != MineBlockType::EntityVirtual) return true;
  const MineBlockEntity& buried = *EntityAt(index);
  // Copied before the buried block is replaced.
  const std::optional<NeedsBreakCauser> pendingBreak = buried.NeedsBreakCauserInfo();
  SetGridCellToMineBlock(MineBlockType::EntityProxy, nearestGridCell,
                         _mineBlockScriptableObject->GetMineBlockDataByLevel(buried.Level()));
  // The digger that marked it has been paid already; losing the mark would leave the block standing
  // (and pay again for it). This matters when a neighbouring container updated first.
  if (pendingBreak) EntityAt(index)->NeedsBreak(pendingBreak->WorldPosition, pendingBreak->CauserObject);
  return true;
}

void MineContainer::RetireOccupant(int index) {
  const auto slot = static_cast<size_t>(index);
  if (!_mineBlockGrids[slot]) return;
  const MineBlockType type = _cellTypes[slot];
  if (type == MineBlockType::EntityProxy) --_proxyCount;
  if (type == MineBlockType::EntityVirtual) --_virtualCount;
  if (type != MineBlockType::Limit)
    static_cast<MineBlockEntity&>(*_mineBlockGrids[slot]).SetBreakListener(nullptr);
  _retiredBlocks.push_back({type, std::move(_mineBlockGrids[slot])});
  SetCellType(slot, MineBlockType::Limit);
}

void MineContainer::SetCellType(size_t slot, MineBlockType type) {
  _cellTypes[slot] = type;
  if (_proxyRows.empty()) return;
  // In 32 bits: a container has far fewer cells, and the narrower division is the cheaper one.
  const auto cols = static_cast<std::uint32_t>(_grid2D.ColNum());
  const auto cell = static_cast<std::uint32_t>(slot);
  const std::uint32_t row = cell / cols;
  const std::uint64_t bit = std::uint64_t{1} << (cell - row * cols);
  std::uint64_t& proxies = _proxyRows[row];
  std::uint64_t& buried = _virtualRows[row];
  proxies &= ~bit;
  buried &= ~bit;
  if (type == MineBlockType::EntityProxy) proxies |= bit;
  if (type == MineBlockType::EntityVirtual) buried |= bit;
}

void MineContainer::RecycleRetired() {
  for (RetiredBlock& retired : _retiredBlocks) {
    switch (retired.Type) {
      case MineBlockType::EntityProxy:
        _freeProxies.push_back(std::move(retired.Block));
        break;
      case MineBlockType::EntityVirtual:
        _freeVirtuals.push_back(std::move(retired.Block));
        break;
      case MineBlockType::Limit:
        _freeLimits.push_back(std::move(retired.Block));
        break;
    }
  }
  _retiredBlocks.clear();
}

std::unique_ptr<MineBlockVirtualBase> MineContainer::MakeBlock(MineBlockType type,
                                                               const GridData::GridCell2D& cell,
                                                               const MineBlockData& data) {
  switch (type) {
    case MineBlockType::EntityProxy:
      return Reuse(_freeProxies, MineBlockEntityProxy(cell, data));
    case MineBlockType::EntityVirtual:
      return Reuse(_freeVirtuals, MineBlockEntityVirtual(cell, data));
    case MineBlockType::Limit:
      break;
  }
  return Reuse(_freeLimits, MineBlockLimit(cell));
}

MineBlockEntity* MineContainer::EntityAt(int index) const {
  const auto slot = static_cast<size_t>(index);
  if (_cellTypes[slot] == MineBlockType::Limit) return nullptr;
  return static_cast<MineBlockEntity*>(_mineBlockGrids[slot].get());
}

MineBlockVirtualBase* MineContainer::GetMineBlock(const GridData::GridCell2D& gridCell) const {
  const int index = _grid2D.IndexOf(gridCell);
  return index < 0 ? nullptr : _mineBlockGrids[static_cast<size_t>(index)].get();
}

std::optional<MineContainer::MineBlockType> MineContainer::GetMineBlockType(
    const GridData::GridCell2D& gridCell) const {
  const int index = _grid2D.IndexOf(gridCell);
  if (index < 0) return std::nullopt;
  return _cellTypes[static_cast<size_t>(index)];
}

GridData::Grid2D::NeighborGrids MineContainer::NeighborGrids() const {
  GridData::Grid2D::NeighborGrids grids;
  if (_neighborMineContainers.Top) grids.Top = &_neighborMineContainers.Top->_grid2D;
  if (_neighborMineContainers.Right) grids.Right = &_neighborMineContainers.Right->_grid2D;
  if (_neighborMineContainers.Bottom) grids.Bottom = &_neighborMineContainers.Bottom->_grid2D;
  if (_neighborMineContainers.Left) grids.Left = &_neighborMineContainers.Left->_grid2D;
  return grids;
}

glm::vec2 MineContainer::GetGridCellLocalPosition(int xi, int yi, bool useOffset) const {
  glm::vec2 p = _cellSize * glm::vec2(static_cast<float>(xi), static_cast<float>(yi));
  if (useOffset) p += _cellSizeHalf;
  return p;
}

glm::vec3 MineContainer::ContainerWorldPosition() const {
  return {_containerWidth * static_cast<float>(_containerCoord.x),
          _containerHeight * static_cast<float>(_containerCoord.y), 0.0f};
}

void MineContainer::UpdateContainerCoord(glm::ivec2 coord) {
  _containerCoord = coord;
  Object().SetName(fmt::format("MineContainer - x: {}, y: {}", coord.x, coord.y));
}

void MineContainer::CollectMineBlockEntitiesInRange(const glm::vec3& position, float range, bool allEntity,
                                                    std::vector<MineBlockEntity*>& out) const {
  if (!(range > 0.0f) || CellCount() == 0) return;
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return;
  const float originX = _containerWidth * static_cast<float>(_containerCoord.x) + _cellSizeHalf.x;
  const float originY = _containerHeight * static_cast<float>(_containerCoord.y) + _cellSizeHalf.y;
  const int cols = _grid2D.ColNum();
  const int rows = _grid2D.RowNum();
  // Only the columns and rows whose centres can lie within the range: floor and ceil of the
  // circle's extent in cells, which leave a cell of margin on each side against rounding (far more
  // than the rounding of container-local coordinates). Computed without the library's rounding
  // calls: after the clamp, the conversion truncates toward zero and one step corrects it.
  const float spanX = range / _cellSize.x;
  const float spanY = range / _cellSize.y;
  const float cx = (position.x - originX) / _cellSize.x;
  const float cy = (position.y - originY) / _cellSize.y;
  const auto lowIndex = [](float v, int count) {
    v = std::clamp(v, -1.0f, static_cast<float>(count));
    const int i = static_cast<int>(v);
    return static_cast<float>(i) > v ? i - 1 : i;
  };
  const auto highIndex = [](float v, int count) {
    v = std::clamp(v, -1.0f, static_cast<float>(count));
    const int i = static_cast<int>(v);
    return static_cast<float>(i) < v ? i + 1 : i;
  };
  const int x0 = std::max(lowIndex(cx - spanX, cols), 0);
  const int x1 = std::min(highIndex(cx + spanX, cols), cols - 1);
  const int y0 = std::max(lowIndex(cy - spanY, rows), 0);
  const int y1 = std::min(highIndex(cy + spanY, rows), rows - 1);
  if (x0 > x1 || y0 > y1) return;

  const std::uint8_t mask = allEntity ? kSolidMask : kProxyMask;
  const float rangeSq = range * range;
  const float dz = position.z;
  if (!_proxyRows.empty()) {
    // The same cells in the same order (rows up, columns left to right), taken from the row bits.
    //
    // The test of a cell, fl(fl(dx * dx) + dyzSq) < rangeSq, only grows as dx moves away from
    // zero (rounding keeps order), and dx only grows with x: in every row the columns that pass
    // are one run, and so are the rows that can hold one (those with dyzSq < rangeSq). So the
    // widened bounds are first trimmed to the columns whose dx alone is short enough and the rows
    // that pass, and in a row only the solid cells at the two ends of the run are tested: the
    // first that pass from either end bound the run, and every solid cell between them is in.
    const auto dxOf = [&](int x) { return originX + _cellSize.x * static_cast<float>(x) - position.x; };
    const auto dyzSqOf = [&](int y) {
      const float dy = originY + _cellSize.y * static_cast<float>(y) - position.y;
      return dy * dy + dz * dz;
    };
    int left = x0;
    int right = x1;
    while (left <= right && !(dxOf(left) * dxOf(left) < rangeSq)) ++left;
    while (right > left && !(dxOf(right) * dxOf(right) < rangeSq)) --right;
    int bottom = y0;
    int top = y1;
    while (bottom <= top && !(dyzSqOf(bottom) < rangeSq)) ++bottom;
    while (top > bottom && !(dyzSqOf(top) < rangeSq)) --top;
    if (left > right || bottom > top) return;
    const int width = right - left + 1;
    const std::uint64_t columns = (width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1) << left;
    for (int y = bottom; y <= top; ++y) {
      const auto row = static_cast<size_t>(y);
      std::uint64_t bits = (_proxyRows[row] | (allEntity ? _virtualRows[row] : 0)) & columns;
      if (bits == 0) continue;
      const float dyzSq = dyzSqOf(y);
      const auto inRange = [&](int x) {
        const float dx = dxOf(x);
        return dx * dx + dyzSq < rangeSq;
      };
      while (bits != 0 && !inRange(std::countr_zero(bits))) bits &= bits - 1;
      if (bits == 0) continue;
      // The lowest bit left passes, so this stops at it at the latest.
      for (int x = 63 - std::countl_zero(bits); !inRange(x); x = 63 - std::countl_zero(bits))
        bits &= ~(std::uint64_t{1} << x);
      const std::unique_ptr<MineBlockVirtualBase>* cells =
          _mineBlockGrids.data() + row * static_cast<size_t>(cols);
      for (; bits != 0; bits &= bits - 1)
        out.push_back(static_cast<MineBlockEntity*>(cells[std::countr_zero(bits)].get()));
    }
    return;
  }
  for (int y = y0; y <= y1; ++y) {
    const float dy = originY + _cellSize.y * static_cast<float>(y) - position.y;
    const float dyzSq = dy * dy + dz * dz;
    if (!(dyzSq < rangeSq)) continue;
    for (int x = x0; x <= x1; ++x) {
      const auto slot = static_cast<size_t>(x + y * cols);
      if ((MaskOf(_cellTypes[slot]) & mask) == 0) continue;
      const float dx = originX + _cellSize.x * static_cast<float>(x) - position.x;
      if (dx * dx + dyzSq < rangeSq)
        out.push_back(static_cast<MineBlockEntity*>(_mineBlockGrids[slot].get()));
    }
  }
}

namespace {
// How much of a block's band, from the edge inward, its side walls show.
constexpr float kWallSideStrip = 0.125f;
}  // namespace

void MineContainer::MarkWallsChanged() {
  // One revision per change of a picture that was up to date: a burst of changes before the next
  // read costs one rebuild.
  if (_isWallMeshStale) return;
  _isWallMeshStale = true;
  ++_wallRevision;
}

void MineContainer::DrawWallsElsewhere() {
  if (_mineBlockEntityProxyMeshRenderer) _mineBlockEntityProxyMeshRenderer->SetEnabled(false);
  _beforeDrawSubscription.Reset();
}

const engine::Mesh* MineContainer::WallMesh() const {
  if (_isWallMeshStale && _blockEntityProxyMesh) UpdateBlockEntityProxyMesh();
  return _blockEntityProxyMesh.get();
}

void MineContainer::UpdateBlockEntityProxyMesh() const {
  _isWallMeshStale = false;
  // Sized once and written in place: the lists keep their storage between rebuilds.
  const auto blocks = static_cast<size_t>(_proxyCount);
  _meshVertices.resize(blocks * 16);
  _meshNormals.resize(blocks * 16);
  _meshUVs.resize(blocks * 16);
  _meshTriangles.resize(blocks * 24);

  const float hx = _cellSizeHalf.x;
  const float hy = _cellSizeHalf.y;
  const float atlas = static_cast<float>(std::max(_mineBlockMaxLevel, 1));
  static constexpr glm::vec3 kNormals[4] = {
      {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}};  // left, top, bottom, right
  glm::vec3* vertex = _meshVertices.data();
  glm::vec3* normal = _meshNormals.data();
  glm::vec2* uv = _meshUVs.data();
  std::uint32_t* index = _meshTriangles.data();
  std::uint32_t first = 0;
  for (const MineBlockEntity& block : CurrentMineBlockEntityProxies()) {
    const GridData::GridCell2D& cell = block.GridCell2D();
    const glm::vec2 c = GetGridCellLocalPosition(cell, true);
    // A point a across the block's band (0..1) in atlas u.
    const float band = static_cast<float>(block.Level() - 1);
    const auto u = [&](float a) { return (band + a) / atlas; };
    // Walls reach from -hy to +hy in depth, as deep as a cell is high.
    const float l = c.x - hx, r = c.x + hx, b = c.y - hy, t = c.y + hy, n = -hy, f = hy;
    const glm::vec3 faces[16] = {
        {l, b, f}, {l, t, f}, {l, b, n}, {l, t, n},  // left
        {l, t, n}, {l, t, f}, {r, t, n}, {r, t, f},  // top
        {l, b, f}, {l, b, n}, {r, b, f}, {r, b, n},  // bottom
        {r, b, n}, {r, t, n}, {r, b, f}, {r, t, f},  // right
    };
    for (int face = 0; face < 4; ++face) {
      for (int v = 0; v < 4; ++v) {
        *vertex++ = faces[face * 4 + v];
        *normal++ = kNormals[face];
      }
      // Each level samples its own vertical band of the atlas, and of it only the rim along the edge
      // the side shares with the face, drawn from that edge (where it meets the face's own texels)
      // back across the depth. The whole picture squeezed onto a side the camera sees edge-on
      // smeared the ore into streaks; the rim is the block's plain rock.
      const float s = kWallSideStrip;
      const glm::vec2 sides[16] = {
          {u(s), 0}, {u(s), 1},     {u(0), 0},     {u(0), 1},      // left: from the face's left edge
          {u(0), 1}, {u(0), 1 - s}, {u(1), 1},     {u(1), 1 - s},  // top: from its top edge
          {u(0), s}, {u(0), 0},     {u(1), s},     {u(1), 0},      // bottom: from its bottom edge
          {u(1), 0}, {u(1), 1},     {u(1 - s), 0}, {u(1 - s), 1},  // right: from its right edge
      };
      for (int v = 0; v < 4; ++v) *uv++ = sides[face * 4 + v];
      *index++ = first;
      *index++ = first + 1;
      *index++ = first + 2;
      *index++ = first + 1;
      *index++ = first + 3;
      *index++ = first + 2;
      first += 4;
    }
  }

  engine::Mesh& mesh = *_blockEntityProxyMesh;
  mesh.Clear();
  mesh.SetVertices(_meshVertices);
  mesh.SetNormals(_meshNormals);
  mesh.SetUVs(_meshUVs);
  mesh.SetTriangles(_meshTriangles);
  ++_wallMeshRebuildCount;
}

}  // namespace MineSytem
