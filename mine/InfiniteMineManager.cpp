/*
 * Runs a mine field made of a fixed rectangle of containers. Initialize builds the containers,
 * their shared grid, mask, wall mesh and break effects, and has to come before the rest.
 * ManualUpdate then advances the containers that have work and gathers the blocks they broke. Once
 * an edge flag is up, ResetState moves the containers around the rectangle cyclically and queues
 * those that came round for fresh rock, which ManualUpdate hands out one at a time. Range queries,
 * edge limits and placement share one coordinate system, with the outer corner of container (0, 0)
 * at the origin and _containerSize as the unit.
 */
#include "mine/InfiniteMineManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <limits>
#include <stdexcept>

#include "engine/core/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/Texture2D.h"
#include "engine/render/assets/RenderAssetsSystem.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "foundation/InputController.h"
#include "foundation/ParticleController.h"
#include "mine/Geometry2D.h"
#include "mine/MineBlockAtlas.h"
#include "mine/MineContainer.h"
#include "mine/PendingContainers.h"

namespace MineSytem {

namespace {

std::string FormatVector(const glm::vec3& v) {
  return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z);
}
std::string FormatColor(const glm::vec4& c) {
  return fmt::format("RGBA({:.3f}, {:.3f}, {:.3f}, {:.3f})", c.r, c.g, c.b, c.a);
}
const char* FormatBool(bool b) {
  return b ? "True" : "False";
}

// A colour as the effect stores it: 8 bits a channel, rounded to the nearest with halves to even.
glm::vec4 QuantizeColor(const glm::vec4& color) {
  glm::vec4 q;
  // Clamping first keeps out-of-range channels at 0 or 1. For example 0.5 gives 127.5, which
  // rounds to the even 128 and comes back as 128/255, about 0.502.
  for (int i = 0; i < 4; ++i) q[i] = std::nearbyint(std::clamp(color[i], 0.0f, 1.0f) * 255.0f) / 255.0f;
  return q;
}

// Slab test of a ray against an axis-aligned box; an axis the ray runs parallel to constrains
// nothing when the origin lies within its slab and rules the hit out otherwise.
bool RayBox(const engine::Ray& ray, const glm::vec3& min, const glm::vec3& max, float& nearT) {
  // The stretch of the ray inside the box starts unbounded and each axis narrows it. nearT is
  // written on a hit and left as it was on a miss.
  float tNear = -std::numeric_limits<float>::infinity();
  float tFar = std::numeric_limits<float>::infinity();
  for (int axis = 0; axis < 3; ++axis) {
    const float o = ray.Origin[axis];
    const float d = ray.Direction[axis];
    if (d == 0.0f) {
      if (o < min[axis] || o > max[axis]) return false;
      continue;
    }
    float t1 = (min[axis] - o) / d;
    float t2 = (max[axis] - o) / d;
    // A ray running towards smaller coordinates enters a slab by its max face, so the two
    // distances come out in reverse order.
    if (t1 > t2) std::swap(t1, t2);
    tNear = std::max(tNear, t1);
    tFar = std::min(tFar, t2);
  }
  // The last slab entered must be entered no later than the first one is left; otherwise the ray
  // is never inside all three at once.
  if (!(tNear <= tFar)) return false;
  nearT = tNear;
  return true;
}

}  // namespace

// There is one entry per container the circle reached, so an entry whose block list is empty adds
// 0 here.
size_t MineBlocksInRange::BlockCount() const {
  size_t n = 0;
  for (const ExistsMineBlocks& e : *this) n += e.MineBlocks.size();
  return n;
}

InfiniteMineManager::InfiniteMineManager() = default;
InfiniteMineManager::~InfiniteMineManager() = default;

// The walls hang under _containerRootAnchor when that is set, so they need not go away with this
// object. They are looked up by id, and a null answer covers walls the scene no longer has.
void InfiniteMineManager::OnDestroy() {
  if (engine::SceneObject* walls = GetScene().Find(_fieldWallObject)) GetScene().Destroy(*walls);
}

void InfiniteMineManager::BindFields(engine::FieldReader& fields) {
  fields.Template("_mineContainerPrefab", _mineContainerPrefab);
  fields.Ref("_containerRootAnchor", _containerRootAnchor);
  fields.Asset("_mineBlockScriptableObject", _mineBlockScriptableObject);
  // Picks the break effect for the whole field: true plays pooled copies of
  // _brokenMineParticlePrefab, false emits from a single instance of
  // _brokenMineBlockParticlePrefab. Initialize does not instantiate the template of the other
  // choice.
  fields.Field("_enabledBrokenParticlePool", _enabledBrokenParticlePool);
  fields.Ref("_brokenMineParticleParent", _brokenMineParticleParent);
  fields.Template("_brokenMineParticlePrefab", _brokenMineParticlePrefab);
  fields.Field("_brokenMineParticlePoolNum", _brokenMineParticlePoolNum, 0, Utilities::kMaxPoolSize);
  fields.Template("_brokenRareMineParticlePrefab", _brokenRareMineParticlePrefab);
  fields.Field("_brokenRareMineParticlePoolNum", _brokenRareMineParticlePoolNum, 0, Utilities::kMaxPoolSize);
  fields.Template("_brokenMineBlockParticlePrefab", _brokenMineBlockParticlePrefab);
  fields.Field("_brokenMineBlockParticleMaxEmitCount", _brokenMineBlockParticleMaxEmitCount, 0,
               engine::kMaxParticleBudget);
  if (!_mineContainerPrefab.IsSet())
    fields.Fail("_mineContainerPrefab", "the container template is required");
  // A configuration given inline has not been through the asset store's check.
  try {
    _mineBlockScriptableObject.Validate("_mineBlockScriptableObject");
  } catch (const engine::AssetError& e) {
    // Turned into a field failure so that the message is tied to the setting it came from.
    fields.Fail("_mineBlockScriptableObject", e.what());
  }
}

// The order matters: textures and grid first, then the containers, then what is read back from
// them (size, pending work, wall material). initialRareBlockNum is passed unchanged to each
// container.
void InfiniteMineManager::Initialize(int initialRareBlockNum) {
  if (_isInitialized) throw std::logic_error("InfiniteMineManager::Initialize: the field is built once");
  // Set before any work is done, so an attempt that threw halfway is refused a second run as well.
  _isInitialized = true;
  const MineBlockScriptableObject& config = _mineBlockScriptableObject;
  engine::Scene& scene = GetScene();

  if (config.MineBlockTexture().empty()) {
    // No atlas asset: plain bands in the kinds' colours.
    MineBlockAtlasDescription plain;
    // One band per kind, in the order the configuration lists them.
    for (const MineBlockData& kind : config.MineBlockDataOrder()) plain.Bands.push_back(kind.PrimaryColor);
    _plainMineBlockTexture = CreateMineBlockAtlas(plain, config.MineBlockMaxLevel());
    _mineBlockTexture = _plainMineBlockTexture.get();
  } else {
    // Point filtering: the bands sit side by side and must not bleed into each other. The scene's
    // cache owns the texture and dies after the containers that observe it.
    try {
      _mineBlockTexture = &engine::RenderAssetsSystem::Of(scene).GetTexture(
          config.MineBlockTexture(), {engine::FilterMode::Point, engine::WrapMode::Clamp});
    } catch (const engine::AssetError& e) {
      // Rethrown with the setting's name in front, since the loader's message cannot tell which
      // field asked for the texture.
      throw engine::AssetError(std::string("_mineBlockScriptableObject: _mineBlockTexture: ") + e.what());
    }
    // The faces split the atlas into equal bands, one per level; an image made for another level
    // count would show every level with a slice of its neighbour.
    if (_mineBlockTexture->Width() % config.MineBlockMaxLevel() != 0)
      throw engine::AssetError(
          fmt::format("{}: _mineBlockScriptableObject: _mineBlockTexture: {} px wide, not {} equal bands for "
                      "_mineBlockMaxLevel {}",
                      config.MineBlockTexture(), _mineBlockTexture->Width(), config.MineBlockMaxLevel(),
                      config.MineBlockMaxLevel()));
  }

  // Stays null when no back wall texture is configured, and the containers are handed that null.
  const engine::Texture2D* backWall = nullptr;
  if (!config.TunnelBackWallTexture().empty()) {
    // Repeated across every cell, and smooth: it is rock, not bands that must stay apart.
    try {
      backWall = &engine::RenderAssetsSystem::Of(scene).GetTexture(
          config.TunnelBackWallTexture(), {engine::FilterMode::Bilinear, engine::WrapMode::Repeat});
    } catch (const engine::AssetError& e) {
      throw engine::AssetError(std::string("_mineBlockScriptableObject: _tunnelBackWallTexture: ") +
                               e.what());
    }
  }

  const int c = config.ContainerColNum();
  const int r = config.ContainerRowNum();
  // One grid counts the cells of the whole field: 3 containers of 10 columns each make 30 columns.
  _globalGrid.Initialize(c * config.ContainerInsideColNum(), r * config.ContainerInsideRowNum());

  engine::Transform* anchor = _containerRootAnchor ? _containerRootAnchor : &GetTransform();
  // Three views of the same containers: _mineContainers keeps creation order, called the field's
  // order; _mineContainersGrid finds a container by coordinate slot; _fieldIndexGrid leads from a
  // slot back to the creation index. A shift rewrites the two slot maps together and leaves the
  // first alone.
  _mineContainers.reserve(static_cast<size_t>(c * r));
  _mineContainersGrid.assign(static_cast<size_t>(c * r), nullptr);
  _fieldIndexGrid.assign(static_cast<size_t>(c * r), -1);
  for (int y = 0; y < r; ++y) {
    for (int x = 0; x < c; ++x) {
      engine::SceneObject& object = scene.Instantiate(_mineContainerPrefab.Path, anchor);
      engine::Transform& t = object.GetTransform();
      // Clears whatever placement the template carries. The real position follows in
      // PlaceContainers, once the container size is known.
      t.SetLocalPosition(glm::vec3(0.0f));
      t.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
      t.SetLocalScale(glm::vec3(1.0f));
      auto* container = object.GetComponent<MineContainer>();
      if (!container) {
        // Removed at once so that the failed start leaves no stray instance under the anchor.
        scene.DestroyImmediate(object);
        throw engine::TemplateError(_mineContainerPrefab.Path +
                                    ": the container template has no MineContainer");
      }
      // The container itself holds its coordinate. UpdateCoordsAndNeighbors, PlaceContainers and
      // ResetState read it back from there, so it must be set before any of them runs.
      container->UpdateContainerCoord({x, y});
      _mineContainers.push_back(container);
      _mineContainersGrid[static_cast<size_t>(Slot({x, y}))] = container;
      _fieldIndexGrid[static_cast<size_t>(Slot({x, y}))] = static_cast<int>(_mineContainers.size() - 1);
    }
  }
  // Has to wait until the loops have filled every slot: a neighbour looked up earlier would come
  // back null although it is about to exist.
  UpdateCoordsAndNeighbors();
  // Container i keeps its place in the field's mask for good: shifts move containers, not texels.
  const int cols = config.ContainerInsideColNum();
  const int rows = config.ContainerInsideRowNum();
  // One texel for each cell of the field, shared by all containers.
  _fieldMaskTexture = std::make_unique<engine::Texture2D>(c * cols, r * rows);
  _fieldMaskTexture->SetName("MineFieldMask");
  // Smoothing would mix the texels of neighbouring cells along their border.
  _fieldMaskTexture->SetFilter(engine::FilterMode::Point);
  _fieldMaskTexture->SetWrap(engine::WrapMode::Clamp);
  for (size_t i = 0; i < _mineContainers.size(); ++i) {
    const int slot = static_cast<int>(i);
    // The loops above create containers row by row, so the index gives the starting coordinate.
    // With c = 3, cols = 10 and rows = 8, container 4 is at (4 % 3, 4 / 3) = (1, 1) and gets the
    // texel origin (10, 8).
    _mineContainers[i]->Initialize(config, _globalGrid, initialRareBlockNum, _mineBlockTexture,
                                   _fieldMaskTexture.get(), {(slot % c) * cols, (slot / c) * rows}, backWall);
  }
  // The containers share one configuration, so the first speaks for all. This needs a field of at
  // least one container, and it must precede PlaceContainers, which multiplies by it.
  _containerSize = _mineContainers.front()->ContainerSize();
  // The marks are sized before the containers learn where to report. Index i means the same
  // container in the marks, in _mineContainers and in the list ManualUpdate returns.
  _pendingContainers.Reset(_mineContainers.size());
  for (size_t i = 0; i < _mineContainers.size(); ++i)
    _mineContainers[i]->ReportPendingWorkTo(&_pendingContainers, static_cast<int>(i));
  // A pass visits each container at most once, so this capacity is enough and recording breaks
  // does not allocate during play.
  _reportedContainers.reserve(_mineContainers.size());

  if (_enabledBrokenParticlePool) {
    if (_brokenMineParticlePrefab.IsSet()) {
      // The scale is uniform and taken from the cell's width: a width of 0.5 with a multiplier of
      // 2 gives 1.
      const float scale = config.CellSize().x * config.BrokenParticleSizeMultiplier();
      _brokenMineParticlePool = std::make_unique<Utilities::GameObjectPool<Utilities::ParticleController>>(
          scene, _brokenMineParticlePrefab, _brokenMineParticlePoolNum, _brokenMineParticleParent,
          [scale](Utilities::ParticleController& effect) {
            effect.GetTransform().SetLocalScale(glm::vec3(scale));
          });
    }
  } else if (_brokenMineBlockParticlePrefab.IsSet()) {
    engine::SceneObject& object = scene.Instantiate(_brokenMineBlockParticlePrefab.Path, &GetTransform());
    engine::Transform& t = object.GetTransform();
    t.SetLocalScale(glm::vec3(1.0f));
    t.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    t.SetLocalPosition(glm::vec3(0.0f));
    _brokenMineBlockParticleInstance = object.GetComponentInChildren<Utilities::ParticleController>();
    // Logged and not thrown, unlike a missing MineContainer: the pointer stays null and
    // EmitBrokenMineBlockParticle then returns before emitting, so the field still works without
    // the effect.
    if (!_brokenMineBlockParticleInstance) {
      engine::Log::Error(
          "[InfiniteMineManager.Initialize] the emit effect template has no ParticleController");
    }
  }

  PlaceContainers();
  // Comes after the containers' Initialize because it copies the wall material in the state they
  // left it.
  CreateFieldWalls();
}

// Replaces the containers' separate walls by one object whose mesh UpdateFieldWalls joins from
// theirs.
void InfiniteMineManager::CreateFieldWalls() {
  const engine::MeshRenderer* wallRenderer = _mineContainers.front()->WallRenderer();
  const engine::Material* wallMaterial = wallRenderer ? wallRenderer->SharedMaterial(0) : nullptr;
  // Without a wall material there is nothing to copy. _fieldWallMesh then stays null, which turns
  // UpdateFieldWalls into a no-op, and the containers are not told to leave their walls to the
  // field.
  if (!wallMaterial) return;
  engine::Transform* anchor = _containerRootAnchor ? _containerRootAnchor : &GetTransform();
  engine::SceneObject& object = GetScene().CreateObject("FieldWalls", anchor);
  _fieldWallObject = object.Id();
  _fieldWallMesh = std::make_unique<engine::Mesh>();
  object.AddComponent<engine::MeshFilter>().SetSharedMesh(_fieldWallMesh.get());
  // The containers' wall material as they set it up: atlas, the field's mask, tiling and bands.
  _fieldWallMaterial = std::make_unique<engine::Material>(*wallMaterial);
  auto& renderer = object.AddComponent<engine::MeshRenderer>();
  renderer.SetSharedMaterial(_fieldWallMaterial.get());
  renderer.SetCastShadows(wallRenderer->CastShadows());
  renderer.SetReceiveShadows(wallRenderer->ReceiveShadows());
  renderer.SetSortingOrder(wallRenderer->SortingOrder());
  for (MineContainer* container : _mineContainers) {
    container->DrawWallsElsewhere();
  }
  // Forces the first join, even if the sum of wall revisions happens to equal the starting value
  // of _joinedWallRevisions.
  _fieldWallsMoved = true;
  // Joining just before the draw means several wall changes in one frame cost a single rebuild.
  // The lambda holds a bare this, so the subscription must not outlast the manager.
  _beforeDrawSubscription =
      engine::RenderRegistry::Of(GetScene()).SubscribeBeforeDraw([this] { UpdateFieldWalls(); });
}

const engine::Mesh* InfiniteMineManager::FieldWallMesh() const {
  // Brings the mesh up to date first, so a caller between two draws sees the current walls. The
  // result is null when CreateFieldWalls found no material.
  UpdateFieldWalls();
  return _fieldWallMesh.get();
}

// Rebuilds the joined mesh from scratch, but only when a wall revision or a container's place has
// changed since the last join. It is const because what it changes is a cache of the containers'
// walls.
void InfiniteMineManager::UpdateFieldWalls() const {
  if (!_fieldWallMesh) return;
  std::uint64_t revisions = 0;
  // One sum replaces a comparison per container. It reveals a change as long as revisions only
  // count upwards; if one could fall while another rose, the two might cancel out.
  for (const MineContainer* container : _mineContainers) revisions += container->WallRevision();
  if (!_fieldWallsMoved && revisions == _joinedWallRevisions) return;
  _joinedWallRevisions = revisions;
  _fieldWallsMoved = false;

  // Each container's walls carried from its own space into the anchor's, where the field's hang.
  const engine::Transform* anchor = _containerRootAnchor ? _containerRootAnchor : &GetTransform();
  // Vertices go from wall space to world space and from there into the anchor's space. Skipping
  // the inverse would apply the anchor's own transform twice, since the field's walls are its
  // child.
  const glm::mat4 toAnchor = glm::inverse(anchor->LocalToWorldMatrix());
  _fieldVertices.clear();
  _fieldNormals.clear();
  _fieldUVs.clear();
  _fieldTriangles.clear();
  for (const MineContainer* container : _mineContainers) {
    const engine::Mesh* mesh = container->WallMesh();
    // A container without walls contributes nothing and its matrices need not be computed.
    if (!mesh || mesh->VertexCount() == 0) continue;
    const glm::mat4 m = toAnchor * container->WallRenderer()->GetTransform().LocalToWorldMatrix();
    // Normals are directions, so they take the 3×3 part and leave the translation out.
    const glm::mat3 turn(m);
    // Each mesh counts its vertices from 0. If 8 vertices are already joined, index 2 of the next
    // mesh becomes 10. The value must be taken before this mesh's vertices are appended.
    const auto base = static_cast<std::uint32_t>(_fieldVertices.size());
    for (const glm::vec3& v : mesh->Vertices()) _fieldVertices.push_back(glm::vec3(m * glm::vec4(v, 1.0f)));
    for (const glm::vec3& n : mesh->Normals()) _fieldNormals.push_back(turn * n);
    _fieldUVs.insert(_fieldUVs.end(), mesh->UVs().begin(), mesh->UVs().end());
    for (std::uint32_t i : mesh->Triangles(-1)) _fieldTriangles.push_back(base + i);
  }
  engine::Mesh& field = *_fieldWallMesh;
  field.Clear();
  field.SetVertices(_fieldVertices);
  field.SetNormals(_fieldNormals);
  field.SetUVs(_fieldUVs);
  field.SetTriangles(_fieldTriangles);
  ++_fieldWallRebuildCount;
}

void InfiniteMineManager::UpdateCoordsAndNeighbors() {
  // The field does not wrap for neighbours: containers on the edges have none on that side.
  for (MineContainer* container : _mineContainers) {
    const glm::ivec2 p = container->ContainerCoord();
    container->UpdateContainerCoord(p);
    MineContainer::NeighborMineContainers n;
    // Y grows upwards: the top neighbour is in row y + 1.
    n.Top = GetMineContainer({p.x, p.y + 1});
    n.Right = GetMineContainer({p.x + 1, p.y});
    n.Bottom = GetMineContainer({p.x, p.y - 1});
    n.Left = GetMineContainer({p.x - 1, p.y});
    container->SetNeighborMinieContainers(n);
  }
}

// Positions are relative to the containers' parent and depend on the coordinate alone. With a size
// of (4, 3), container (2, 1) goes to (8, 3, 0). It must run again whenever coordinates change.
void InfiniteMineManager::PlaceContainers() {
  for (MineContainer* container : _mineContainers) {
    const glm::ivec2 p = container->ContainerCoord();
    container->GetTransform().SetLocalPosition(
        {_containerSize.x * static_cast<float>(p.x), _containerSize.y * static_cast<float>(p.y), 0.0f});
  }
}

MineContainer* InfiniteMineManager::GetMineContainer(glm::ivec2 coord) const {
  const int c = _mineBlockScriptableObject.ContainerColNum();
  const int r = _mineBlockScriptableObject.ContainerRowNum();
  // Coordinates off the field are valid input and give null, which is what edge containers rely on
  // for their missing neighbours. The empty check covers calls made before Initialize.
  if (coord.x < 0 || coord.y < 0 || coord.x >= c || coord.y >= r || _mineContainersGrid.empty())
    return nullptr;
  return _mineContainersGrid[static_cast<size_t>(Slot(coord))];
}

// Runs one frame: clears the frame's flags, regenerates at most one queued container, updates the
// containers with pending work and starts an effect for each broken block. The returned reference
// points to a member that the next call overwrites.
const ManualUpdateInfo& InfiniteMineManager::ManualUpdate() {
  ++_updateCount;
  // These flags describe one frame. Edge flags raised later in the frame have to be used by
  // ResetState before the next call wipes them.
  _isResetFrame = false;
  _isOverEdgeLimitMinX = _isOverEdgeLimitMaxX = _isOverEdgeLimitMinY = _isOverEdgeLimitMaxY = false;

  // One regeneration per frame at most: a shift queues several, and doing them all at once would
  // stall the frame.
  if (!_needsDelayResetMineContainers.empty()) {
    MineContainer* container = _needsDelayResetMineContainers.front();
    // Oldest first. ResetState empties the queue before refilling it, so it holds at most one
    // entry per container and erasing at the front stays cheap.
    _needsDelayResetMineContainers.erase(_needsDelayResetMineContainers.begin());
    container->ResetState(false);
    ++_delayedRegenerationCount;
  }

  std::vector<ContainerBrokenMineBlockInfo>& list = _manualUpdateInfo.ContainerBrokenMineInfoList;
  list.resize(_mineContainers.size());
  // Only the lists filled by the previous pass can hold anything, so clearing those is enough. It
  // has to happen before _reportedContainers forgets which they were.
  for (int i : _reportedContainers) list[static_cast<size_t>(i)].BrokenMineInfoList.clear();
  _reportedContainers.clear();
  // Only the containers with work, in the field's order; one that gets work from an earlier one's
  // breaks in this pass is still reached (NextFrom reads the marks afresh). A container keeps its
  // mark while work is left for the next frame.
  for (int i = _pendingContainers.NextFrom(0); i >= 0; i = _pendingContainers.NextFrom(i + 1)) {
    MineContainer& container = *_mineContainers[static_cast<size_t>(i)];
    const MineContainer::UpdateInfo& info = container.ManualUpdate();
    if (!container.HasPendingWork()) _pendingContainers.Clear(i);
    // Keeps _reportedContainers to exactly the containers with a filled list, which the clearing
    // above and the effects loop below both depend on.
    if (info.BrokenMineInfos.empty()) continue;
    list[static_cast<size_t>(i)].BrokenMineInfoList.assign(info.BrokenMineInfos.begin(),
                                                           info.BrokenMineInfos.end());
    _reportedContainers.push_back(i);
  }

  for (int i : _reportedContainers) {
    for (const BrokenMineInfo& broken : list[static_cast<size_t>(i)].BrokenMineInfoList) {
      const glm::vec4& color = broken.InitialMineBlockData.PrimaryColor;
      if (_enabledBrokenParticlePool) {
        if (!_brokenMineParticlePool) continue;
        // The pool may have nothing to give; that break then goes without an effect.
        if (Utilities::ParticleController* effect = _brokenMineParticlePool->PickObject()) {
          effect->SetStartColor(color);
          effect->Play(broken.WorldPosition);
        }
      } else {
        EmitBrokenMineBlockParticle(broken.WorldPosition, color);
      }
    }
  }
  return _manualUpdateInfo;
}

void InfiniteMineManager::EmitBrokenMineBlockParticle(const glm::vec3& p, const glm::vec4& color) {
  engine::Log::Info(fmt::format("[InfiniteMineManager.EmitBrokenMineBlockParticle] p: {}, color: {}",
                                FormatVector(p), FormatColor(color)));
  if (!_brokenMineBlockParticleInstance) return;
  // The emitter itself is put at the origin and the place of the break travels in params.Position,
  // so one instance serves breaks anywhere in the field.
  _brokenMineBlockParticleInstance->SetPosition(glm::vec3(0.0f));
  engine::EmitParams params;
  params.Position = p;
  params.StartColor = QuantizeColor(color);
  params.ApplyShapeToPosition = true;
  _brokenMineBlockParticleInstance->Emit(params, _brokenMineBlockParticleMaxEmitCount);
}

// Turns a held press into a point on the field. With no press, no containers or no main camera the
// info comes back in its default state, so PressedContainer must be checked before the position is
// used.
ManualFixedUpdateInfo InfiniteMineManager::ManualFixedUpdate(
    const Utilities::InputController& inputController) {
  ManualFixedUpdateInfo info;
  if (!inputController.IsPressed() || _mineContainers.empty()) return info;
  const engine::Camera* camera = engine::Camera::Main(GetScene());
  if (!camera) return info;
  const glm::vec3 screen = inputController.InputPosition();
  const engine::Ray ray = camera->ScreenPointToRay({screen.x, screen.y});
  float nearT = 0.0f;
  // The field is treated as a thin plate between z = 0 and z = 0.02. A ray from z = -10 with
  // direction (0, 0, 1) is inside it for t from 10 to 10.02, so nearT = 10 and the point lies on z
  // = 0. The plate is not cut to the field's size, so a press beside the containers counts too.
  if (RayBox(ray, {-10000.0f, -10000.0f, 0.0f}, {10000.0f, 10000.0f, 0.02f}, nearT)) {
    info.PressedContainer = true;
    info.PointerPositionOnContainer = ray.Origin + ray.Direction * nearT;
  }
  return info;
}

std::vector<ExistsMineBlocks> InfiniteMineManager::GetMineBlockEntitiesInRange(const glm::vec3& position,
                                                                               float range,
                                                                               bool allEntity) const {
  MineBlocksInRange result;
  GetMineBlockEntitiesInRange(position, range, allEntity, result);
  // The lists are copied into the returned vector; nothing points into the local.
  // cppcheck-suppress returnDanglingLifetime
  return {result.begin(), result.end()};
}

// Picks candidate containers by arithmetic on the circle's bounding square, tests each box
// exactly, sorts the hits into field order and lets each container collect its own blocks. The
// position is measured from the outer corner of container (0, 0), not through the anchor's
// transform.
void InfiniteMineManager::GetMineBlockEntitiesInRange(const glm::vec3& position, float range, bool allEntity,
                                                      MineBlocksInRange& result) const {
  // Comes before the input checks, so rejected input leaves an empty result and not the previous
  // answer.
  result.Clear();
  const GridData::Sphere2D circle(position.x, position.y, range);
  const float w = _containerSize.x;
  const float h = _containerSize.y;
  const int cols = _mineBlockScriptableObject.ContainerColNum();
  const int rows = _mineBlockScriptableObject.ContainerRowNum();
  // Nothing is in reach of a negative range or of a position or range that is not a number.
  if (_mineContainers.empty() || !(range >= 0.0f) || std::isnan(position.x) || std::isnan(position.y) ||
      !(w > 0.0f) || !(h > 0.0f))
    return;
  // The columns and rows the circle's bounding square covers, widened by a thousandth of a
  // container on each side so that a box the rounding of its corners puts just inside is still
  // tested (rounding is far below that at any place of the field); the test below is exact.
  const auto span = [](float lo, float hi, float size, int count) {
    const float margin = size * 1e-3f;
    // floor of a clamped value by a truncating conversion and one correction step (no library call).
    const auto cell = [count](float v) {
      // The clamp keeps huge or infinite values inside the range an int can hold; converting them
      // directly would be undefined. The ends -1 and count still mark "before the first" and "past
      // the last".
      v = std::clamp(v, -1.0f, static_cast<float>(count));
      const int i = static_cast<int>(v);
      // The conversion cuts towards zero, which is wrong for negative fractions: -0.5 becomes 0,
      // which is greater than -0.5, so it is corrected to -1.
      return static_cast<float>(i) > v ? i - 1 : i;
    };
    // A circle wholly off the field gives an empty span: to the left the pair is (0, -1), to the
    // right (count, count - 1), and the loops below do not run.
    return std::pair<int, int>(std::max(cell((lo - margin) / size), 0),
                               std::min(cell((hi + margin) / size), count - 1));
  };
  // With w = 4, position.x = 9 and range = 2 the square covers 7 to 11, or about 1.75 to 2.75
  // containers, so columns 1 to 2 are tested.
  const auto [x0, x1] = span(position.x - range, position.x + range, w, cols);
  const auto [y0, y1] = span(position.y - range, position.y + range, h, rows);
  _rangeScratch.clear();
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const GridData::Box2D box({w * 0.5f + w * static_cast<float>(x), h * 0.5f + h * static_cast<float>(y)},
                                {w, h});
      if (!GridData::Intersection2D::IsIntersection(box, circle)) continue;
      const size_t slot = static_cast<size_t>(Slot({x, y}));
      if (MineContainer* container = _mineContainersGrid[slot])
        _rangeScratch.emplace_back(_fieldIndexGrid[slot], container);
    }
  }
  // Answers come in the field's order, which an origin shift makes differ from the grid's. A circle
  // reaches a handful of containers, mostly in order already: an insertion sort (indices are unique).
  for (size_t i = 1; i < _rangeScratch.size(); ++i) {
    // After a shift of 3 in a row of 5, the first row holds creation indices 2, 3, 4, 0, 1. A
    // circle over columns 2 and 3 collects 4 and 0, and this turns them into 0 and 4.
    const std::pair<int, MineContainer*> item = _rangeScratch[i];
    size_t j = i;
    for (; j > 0 && item.first < _rangeScratch[j - 1].first; --j) _rangeScratch[j] = _rangeScratch[j - 1];
    _rangeScratch[j] = item;
  }
  for (const auto& [index, container] : _rangeScratch) {
    // A container gets its entry because the circle reaches its box, even if it then finds no
    // block in range.
    ExistsMineBlocks& entry = result.Next();
    entry.MineContainer = container;
    container->CollectMineBlockEntitiesInRange(position, range, allEntity, entry.MineBlocks);
  }
}

// With containers 4 wide and a limit of 1, x = 3.9 is over the limit and x = 4 is not.
bool InfiniteMineManager::IsOverEdgeLimitMinX(float x) const {
  return x < _containerSize.x * static_cast<float>(_mineBlockScriptableObject.LimitEdgeContainerNum());
}
bool InfiniteMineManager::IsOverEdgeLimitMinY(float y) const {
  return y < _containerSize.y * static_cast<float>(_mineBlockScriptableObject.LimitEdgeContainerNum());
}
// Counts from the far side: 5 columns of width 4 with a limit of 1 put the border at 4 * (5 - 1) =
// 16, and x must be greater than that.
bool InfiniteMineManager::IsOverEdgeLimitMaxX(float x) const {
  const auto& c = _mineBlockScriptableObject;
  return x > _containerSize.x * static_cast<float>(c.ContainerColNum() - c.LimitEdgeContainerNum());
}
bool InfiniteMineManager::IsOverEdgeLimitMaxY(float y) const {
  const auto& c = _mineBlockScriptableObject;
  return y > _containerSize.y * static_cast<float>(c.ContainerRowNum() - c.LimitEdgeContainerNum());
}

glm::vec2 InfiniteMineManager::AllContainerSize() const {
  return {_containerSize.x * static_cast<float>(_mineBlockScriptableObject.ContainerColNum()),
          _containerSize.y * static_cast<float>(_mineBlockScriptableObject.ContainerRowNum())};
}

// Spans from (0, 0, 0) to the full field size, flat in z. Extents are half sizes, which is why
// they equal the centre. The anchor's transform is not included.
engine::Bounds InfiniteMineManager::Bounds() const {
  const glm::vec2 all = AllContainerSize();
  engine::Bounds b;
  b.Center = glm::vec3(all * 0.5f, 0.0f);
  b.Extents = glm::vec3(all * 0.5f, 0.0f);
  return b;
}

// After a shift another container may stand in slot (0, 0), but PlaceContainers puts it at the
// same spot. The zero vector is returned before the field is built.
glm::vec3 InfiniteMineManager::FirstContainerWorldPosition() const {
  MineContainer* first = GetMineContainer({0, 0});
  return first ? first->GetTransform().Position() : glm::vec3(0.0f);
}

// Shifts the field according to the edge flags. The returned offset is how far the containers that
// did not come round have moved; whatever else stands in the field must move by it to stay beside
// the same rock.
glm::vec3 InfiniteMineManager::ResetState() {
  engine::Log::Info("[InfiniteMineManager.ResetState]");
  engine::Log::Info(fmt::format("[InfiniteMineManager.ResetState] is over edge limit min x: {}",
                                FormatBool(_isOverEdgeLimitMinX)));
  engine::Log::Info(fmt::format("[InfiniteMineManager.ResetState] is over edge limit max x: {}",
                                FormatBool(_isOverEdgeLimitMaxX)));
  engine::Log::Info(fmt::format("[InfiniteMineManager.ResetState] is over edge limit min y: {}",
                                FormatBool(_isOverEdgeLimitMinY)));
  engine::Log::Info(fmt::format("[InfiniteMineManager.ResetState] is over edge limit max Y: {}",
                                FormatBool(_isOverEdgeLimitMaxY)));

  // A shift before the last one's regeneration finished: the waiting containers must be fresh rock
  // before they move again, or they would carry old holes to their new place.
  for (MineContainer* container : _needsDelayResetMineContainers) container->ResetState(false);
  _needsDelayResetMineContainers.clear();

  const auto& config = _mineBlockScriptableObject;
  const int c = config.ContainerColNum();
  const int r = config.ContainerRowNum();
  // With 5 columns, one to keep and a limit of 1 the shift is 3. For width 4, a point at x = 3,
  // over the min border at 4, moves by 12 to x = 15, still short of the max border at 16, so the
  // shift does not call for one straight back.
  const int sx = c - (config.KeepContainerNum() + config.LimitEdgeContainerNum());
  const int sy = r - (config.KeepContainerNum() + config.LimitEdgeContainerNum());
  engine::Log::Info(fmt::format("[InfiniteMineManager.ResetState] shift x: {}, shift y: {}", sx, sy));

  glm::vec3 offset(0.0f);
  const float w = _containerSize.x;
  const float h = _containerSize.y;
  if (_isOverEdgeLimitMinX) offset.x += w * static_cast<float>(sx);
  if (_isOverEdgeLimitMaxX) offset.x -= w * static_cast<float>(sx);
  if (_isOverEdgeLimitMinY) offset.y += h * static_cast<float>(sy);
  if (_isOverEdgeLimitMaxY) offset.y -= h * static_cast<float>(sy);

  // The new map is filled by walking the old one in creation order, so that order never changes.
  _shiftScratch.assign(_mineContainersGrid.size(), nullptr);
  std::vector<MineContainer*> wrapped;
  for (size_t index = 0; index < _mineContainers.size(); ++index) {
    MineContainer* container = _mineContainers[index];
    const glm::ivec2 old = container->ContainerCoord();
    glm::ivec2 next = old;
    bool wraps = false;
    if (_isOverEdgeLimitMinX) {
      // For c = 5 and sx = 3, columns 0 to 4 become 3, 4, 0, 1, 2. Those from c - sx = 2 on pass
      // the edge and come round to the other side, so their rock no longer fits its surroundings
      // and must be made anew.
      next.x = std::abs(next.x + sx) % c;
      wraps = wraps || old.x >= c - sx;
    }
    if (_isOverEdgeLimitMaxX) {
      // In C++ the remainder keeps the sign of the dividend: (0 - 3) % 5 is -3, and adding c
      // before the second remainder brings it to 2. Columns below sx are the ones that come round
      // here.
      next.x = (c + (next.x - sx) % c) % c;
      wraps = wraps || old.x < sx;
    }
    if (_isOverEdgeLimitMinY) {
      next.y = std::abs(next.y + sy) % r;
      wraps = wraps || old.y >= r - sy;
    }
    if (_isOverEdgeLimitMaxY) {
      next.y = (r + (next.y - sy) % r) % r;
      wraps = wraps || old.y < sy;
    }
    container->UpdateContainerCoord(next);
    _shiftScratch[static_cast<size_t>(Slot(next))] = container;
    // Written together with the container map, or range queries would sort their hits by outdated
    // indices.
    _fieldIndexGrid[static_cast<size_t>(Slot(next))] = static_cast<int>(index);
    if (wraps) wrapped.push_back(container);
  }
  engine::Log::Info(fmt::format("[InfiniteMineManager.ResetState] needs reset count: {}", wrapped.size()));
  engine::Log::Info(
      fmt::format("[InfiniteMineManager.ResetState] offset position: {}", FormatVector(offset)));

  _mineContainersGrid.swap(_shiftScratch);
  // Neighbours are looked up through _mineContainersGrid, so the swap has to come first.
  UpdateCoordsAndNeighbors();
  _needsDelayResetMineContainers.insert(_needsDelayResetMineContainers.end(), wrapped.begin(), wrapped.end());
  PlaceContainers();

  if (_brokenMineParticlePool) {
    // Effects already playing move along with the rock they came from.
    for (Utilities::ParticleController* effect : _brokenMineParticlePool->PoolObjects())
      effect->OffsetPosition(offset);
  }
  // A move changes no wall revision, so UpdateFieldWalls has to be told that the joined mesh is
  // out of date.
  _fieldWallsMoved = true;
  _isResetFrame = true;
  return offset;
}

}  // namespace MineSytem
