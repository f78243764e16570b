#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <span>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldReader.h"
#include "foundation/GameObjectPool.h"
#include "mine/Grid2D.h"
#include "mine/MineBlockReports.h"
#include "mine/MineBlockScriptableObject.h"
#include "mine/PendingContainers.h"

namespace engine {
class Material;
class Texture2D;
class Transform;
}  // namespace engine

namespace Utilities {
class InputController;
class ParticleController;
}  // namespace Utilities

namespace MineSytem {

class MineBlockEntity;
class MineContainer;

// The blocks in range inside one container.
struct ExistsMineBlocks {
  ::MineSytem::MineContainer* MineContainer = nullptr;
  std::vector<MineBlockEntity*> MineBlocks;
};

struct ContainerBrokenMineBlockInfo {
  std::vector<BrokenMineInfo> BrokenMineInfoList;
};

// What broke in one frame, one entry per container in the field's order.
struct ManualUpdateInfo {
  std::vector<ContainerBrokenMineBlockInfo> ContainerBrokenMineInfoList;
};

struct ManualFixedUpdateInfo {
  bool PressedContainer = false;
  glm::vec3 PointerPositionOnContainer{0.0f};
};

// The answer of a range query, kept by the caller between queries: its lists keep their storage,
// so a query into a warm result allocates nothing. Entries are the containers the circle reaches,
// in the field's order (a reached container with no block in range has an empty list).
class MineBlocksInRange {
 public:
  std::span<const ExistsMineBlocks> Containers() const { return {_items.data(), _count}; }
  const ExistsMineBlocks* begin() const { return _items.data(); }
  const ExistsMineBlocks* end() const { return _items.data() + _count; }
  size_t size() const { return _count; }
  bool empty() const { return _count == 0; }
  const ExistsMineBlocks& operator[](size_t i) const { return _items[i]; }
  // Blocks over all containers.
  size_t BlockCount() const;

 private:
  friend class InfiniteMineManager;
  // Inline: taken once for every container that every digger's query reaches, every frame.
  ExistsMineBlocks& Next() {
    if (_count == _items.size()) _items.emplace_back();
    ExistsMineBlocks& item = _items[_count++];
    item.MineContainer = nullptr;
    item.MineBlocks.clear();
    return item;
  }
  void Clear() { _count = 0; }

  std::vector<ExistsMineBlocks> _items;
  size_t _count = 0;
};

// A finite field of containers that behaves like an endless mine. It lays out C × R containers,
// updates them every frame and plays the effects of what broke, answers which blocks lie within a
// digger's reach, and keeps the player away from the edges: when the owner reports the player's
// bounds over an edge margin (Check…), ResetState re-keys the containers cyclically so the far
// side wraps to the near side and returns the offset by which the owner moves everything else;
// the wrapped containers are regenerated as fresh rock, one per frame.
//
// Driven by its owner (the level), once per frame and in this order: ManualUpdate, the four
// edge checks, ResetState when IsNeedsReset; once per fixed step ManualFixedUpdate.
//
// Drawing: the containers' faces read their masks from one texture of the whole field (container
// i's cells at its place in the field of creation), so every face in view is one instanced draw;
// the walls of every container are joined into one mesh for the whole field, drawn by an object
// "FieldWalls" the manager makes under the anchor, and the containers' own wall renderers are
// turned off. The field's mesh is only ever drawn, so it is joined when it is read (before a frame
// is drawn, or through FieldWallMesh) after a container's walls changed or the containers moved
// (ResetState): a run that draws nothing never joins it.
//
// Ownership: the containers are scene objects under "_containerRootAnchor", made by Initialize;
// the manager observes them and owns the configuration and the global grid they observe, so it
// must outlive them (they are destroyed with the level, as the manager is). The block atlas read
// from "_mineBlockTexture" belongs to the scene's RenderAssetsSystem, which outlives every object;
// the plain atlas of a configuration naming none is the manager's. Block
// pointers in query results stay valid until the next ManualUpdate or ResetState.
//
// Template fields: "_mineContainerPrefab" (template, required), "_containerRootAnchor",
// "_mineBlockScriptableObject" (configuration asset), "_enabledBrokenParticlePool",
// "_brokenMineParticleParent", "_brokenMineParticlePrefab", "_brokenMineParticlePoolNum",
// "_brokenRareMineParticlePrefab", "_brokenRareMineParticlePoolNum" (not used: no rare blocks),
// "_brokenMineBlockParticlePrefab", "_brokenMineBlockParticleMaxEmitCount".
class InfiniteMineManager final : public engine::Component {
 public:
  InfiniteMineManager();
  ~InfiniteMineManager() override;

  // Builds the field; once per manager (a second call throws std::logic_error). Throws
  // engine::AssetError / engine::TemplateError for a missing atlas or container template.
  void Initialize(int initialRareBlockNum);

  // Regenerates at most one waiting container, updates every container and plays the effects of
  // what broke. The result is the manager's own record, valid until the next ManualUpdate.
  const ManualUpdateInfo& ManualUpdate();
  // Casts the press ray of a press that began in this step against the mine's plane.
  ManualFixedUpdateInfo ManualFixedUpdate(const Utilities::InputController& inputController);

  // The containers the circle (position x, y; `range`) reaches, each with its solid blocks (only
  // exposed ones unless `allEntity`) whose centre lies strictly within `range` of `position`.
  std::vector<ExistsMineBlocks> GetMineBlockEntitiesInRange(const glm::vec3& position, float range,
                                                            bool allEntity) const;
  // The same into a result the caller keeps, so that a warm query allocates nothing.
  void GetMineBlockEntitiesInRange(const glm::vec3& position, float range, bool allEntity,
                                   MineBlocksInRange& result) const;

  void CheckIsOverEdgeLimitMinX(float x) { _isOverEdgeLimitMinX = IsOverEdgeLimitMinX(x); }
  void CheckIsOverEdgeLimitMinY(float y) { _isOverEdgeLimitMinY = IsOverEdgeLimitMinY(y); }
  void CheckIsOverEdgeLimitMaxX(float x) { _isOverEdgeLimitMaxX = IsOverEdgeLimitMaxX(x); }
  void CheckIsOverEdgeLimitMaxY(float y) { _isOverEdgeLimitMaxY = IsOverEdgeLimitMaxY(y); }
  bool IsOverEdgeLimitMinX(float x) const;
  bool IsOverEdgeLimitMinY(float y) const;
  bool IsOverEdgeLimitMaxX(float x) const;
  bool IsOverEdgeLimitMaxY(float y) const;

  // The shift: see the class comment. Returns the offset the owner moves the diggers (and, after
  // the frame, the camera) by.
  glm::vec3 ResetState();

  glm::vec2 ContainerSize() const { return _containerSize; }
  glm::vec2 AllContainerSize() const;
  // From (0, 0, 0) to the far corner of the field.
  engine::Bounds Bounds() const;
  glm::vec3 FirstContainerWorldPosition() const;
  bool IsNeedsReset() const {
    return _isOverEdgeLimitMinX || _isOverEdgeLimitMaxX || _isOverEdgeLimitMinY || _isOverEdgeLimitMaxY;
  }
  bool IsResetFrame() const { return _isResetFrame; }

  const MineBlockScriptableObject& Configuration() const { return _mineBlockScriptableObject; }
  const GridData::Grid2D& GlobalGrid() const { return _globalGrid; }
  const engine::Texture2D* MineBlockTexture() const { return _mineBlockTexture; }
  // The container at a field coordinate, or null outside the field.
  MineContainer* GetMineContainer(glm::ivec2 coord) const;
  // Every container in the field's order (the order of creation).
  const std::vector<MineContainer*>& MineContainers() const { return _mineContainers; }
  // Wrapped containers still waiting for regeneration, in order.
  const std::vector<MineContainer*>& NeedsDelayResetMineContainers() const {
    return _needsDelayResetMineContainers;
  }
  Utilities::GameObjectPool<Utilities::ParticleController>* BrokenMineParticlePool() const {
    return _brokenMineParticlePool.get();
  }
  Utilities::ParticleController* BrokenMineBlockParticleInstance() const {
    return _brokenMineBlockParticleInstance;
  }
  // The mask of every container's face, and the walls of the whole field (null before Initialize).
  const engine::Texture2D* FieldMaskTexture() const { return _fieldMaskTexture.get(); }
  // The field's walls as they stand now (joined first when they changed since the last read).
  const engine::Mesh* FieldWallMesh() const;
  std::uint64_t FieldWallRebuildCount() const { return _fieldWallRebuildCount; }

  // Containers regenerated by ManualUpdate so far (at most one per call).
  std::uint64_t DelayedRegenerationCount() const { return _delayedRegenerationCount; }
  // ManualUpdate calls so far, and regenerations of the field's containers so far (by the update,
  // a shift, or a container's own ResetState). Solid cells only ever appear by a regeneration, so
  // a circle whose solid blocks were all marked to break before an update holds none after it
  // until the next regeneration.
  std::uint64_t UpdateCount() const { return _updateCount; }
  std::uint64_t RegenerationCount() const { return _pendingContainers.Regenerations(); }

  void BindFields(engine::FieldReader& fields) override;
  // Takes the field's walls with it when they hang under an anchor that outlives the manager.
  void OnDestroy() override;

 private:
  void EmitBrokenMineBlockParticle(const glm::vec3& p, const glm::vec4& color);
  void UpdateCoordsAndNeighbors();
  void PlaceContainers();
  void CreateFieldWalls();
  // Joins the containers' wall meshes into the field's, when one changed or the containers moved
  // since the last join (logically const: the mesh is a picture of the containers).
  void UpdateFieldWalls() const;
  int Slot(glm::ivec2 coord) const {
    return coord.x + coord.y * _mineBlockScriptableObject.ContainerColNum();
  }

  // ---- set in the template ----
  engine::TemplateRef _mineContainerPrefab;
  engine::Transform* _containerRootAnchor = nullptr;
  MineBlockScriptableObject _mineBlockScriptableObject;
  bool _enabledBrokenParticlePool = true;
  engine::Transform* _brokenMineParticleParent = nullptr;
  engine::TemplateRef _brokenMineParticlePrefab;
  int _brokenMineParticlePoolNum = 0;
  engine::TemplateRef _brokenRareMineParticlePrefab;
  int _brokenRareMineParticlePoolNum = 0;
  engine::TemplateRef _brokenMineBlockParticlePrefab;
  int _brokenMineBlockParticleMaxEmitCount = 2;

  // ---- state ----
  bool _isResetFrame = false;
  glm::vec2 _containerSize{0.0f};
  Utilities::ParticleController* _brokenMineBlockParticleInstance = nullptr;
  // The field: containers in creation order, and by coordinate (x + y × C) for lookups.
  std::vector<MineContainer*> _mineContainers;
  std::vector<MineContainer*> _mineContainersGrid;
  // For each slot of _mineContainersGrid, the index in _mineContainers of the container there.
  std::vector<int> _fieldIndexGrid;
  // The containers a range query reaches, with their field index (kept so queries allocate nothing).
  mutable std::vector<std::pair<int, MineContainer*>> _rangeScratch;
  std::vector<MineContainer*> _shiftScratch;
  bool _isOverEdgeLimitMinX = false;
  bool _isOverEdgeLimitMaxX = false;
  bool _isOverEdgeLimitMinY = false;
  bool _isOverEdgeLimitMaxY = false;
  std::unique_ptr<Utilities::GameObjectPool<Utilities::ParticleController>> _brokenMineParticlePool;
  std::vector<MineContainer*> _needsDelayResetMineContainers;
  // The containers with work for their next update (they mark themselves), and those whose entry
  // of _manualUpdateInfo the last update filled.
  PendingContainers _pendingContainers;
  std::vector<int> _reportedContainers;

  GridData::Grid2D _globalGrid;
  // The atlas the containers draw: the configured image, owned by the scene's render asset cache,
  // or the plain bands painted for a configuration that names none (owned here).
  const engine::Texture2D* _mineBlockTexture = nullptr;
  std::unique_ptr<engine::Texture2D> _plainMineBlockTexture;
  ManualUpdateInfo _manualUpdateInfo;
  std::unique_ptr<engine::Texture2D> _fieldMaskTexture;
  std::unique_ptr<engine::Mesh> _fieldWallMesh;
  std::unique_ptr<engine::Material> _fieldWallMaterial;
  engine::ObjectId _fieldWallObject = 0;
  // The sum of the containers' wall revisions the field's mesh last joined, and whether they moved
  // since.
  mutable std::uint64_t _joinedWallRevisions = 0;
  mutable bool _fieldWallsMoved = true;
  mutable std::uint64_t _fieldWallRebuildCount = 0;
  mutable std::vector<glm::vec3> _fieldVertices;
  mutable std::vector<glm::vec3> _fieldNormals;
  mutable std::vector<glm::vec2> _fieldUVs;
  mutable std::vector<std::uint32_t> _fieldTriangles;
  engine::EventSubscription _beforeDrawSubscription;
  bool _isInitialized = false;
  std::uint64_t _delayedRegenerationCount = 0;
  std::uint64_t _updateCount = 0;
};

}  // namespace MineSytem
