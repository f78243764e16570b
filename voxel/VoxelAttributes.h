#pragma once

// The shared vocabulary of destructible voxel models: the face and anchor enumerations, the voxel
// record the voxelizer attaches to every voxel object, the configuration records designers fill
// in per model, and the small records of the authoring step.
//
// Records that name scene pieces (bones, parts, particles, transforms, materials) hold them as
// observer pointers: the scene owns every one of them, and a record never outlives the model it
// configures. Those members are bound from templates as references; `Fields` visits only the
// plain values, for reading and writing designer data through the engine's JSON records.

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace engine {
class Transform;
class Material;
}  // namespace engine

namespace MeshVoxelization {

class DestructibleVoxel;
class DestructibleVoxelParts;
class DestructibleVoxelBone;
class DestructibleVoxelParticle;

// Stored scene data keeps these as their numbers; never renumber them.
enum class VoxelFaceDirection : std::int32_t {
  Front = 0,   // +z
  Back = 1,    // -z
  Left = 2,    // -x
  Right = 3,   // +x
  Top = 4,     // +y
  Bottom = 5,  // -y
};
inline constexpr int kVoxelFaceDirectionCount = 6;

enum class VoxelInnerFillMode : std::int32_t {
  GlobalAndLocal = 0,
  OnlyGlobal = 1,
};

// The index of a skinned mesh's anchor list is the anchor's number.
enum class WeaponAnchorTypes : std::int32_t {
  Spine = 0,
  LeftHand = 1,
  RightHand = 2,
  LeftFoot = 3,
  RightFoot = 4,
};

// The unit step from a voxel to its neighbour across the given face.
constexpr glm::ivec3 DirectionStep(VoxelFaceDirection direction) {
  switch (direction) {
    case VoxelFaceDirection::Front: return {0, 0, 1};
    case VoxelFaceDirection::Back: return {0, 0, -1};
    case VoxelFaceDirection::Left: return {-1, 0, 0};
    case VoxelFaceDirection::Right: return {1, 0, 0};
    case VoxelFaceDirection::Top: return {0, 1, 0};
    case VoxelFaceDirection::Bottom: return {0, -1, 0};
  }
  return {0, 0, 0};
}

// Strict weak order of grid coordinates (x, then y, then z), so they can key ordered maps and two
// runs of the authoring step walk voxels in the same order.
struct GridIndicesLess {
  bool operator()(const glm::ivec3& a, const glm::ivec3& b) const {
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
  }
};

template <class V>
using VoxelGridMap = std::map<glm::ivec3, V*, GridIndicesLess>;

// What the voxelizer attaches to each voxel object (`DestructibleVoxel._voxel`): the voxel's cell
// in the model's voxel grid and the texture coordinates of the source surface it was cut from
// (the first one picks its colour; a voxel from the inside of a closed mesh has the nearest
// surface's). In templates: {"GridIndices": [x, y, z], "UVs": [[u, v], ...]}.
struct Voxel {
  glm::ivec3 GridIndices{0};
  std::vector<glm::vec2> UVs;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("GridIndices", self.GridIndices);
    visit("UVs", self.UVs);
  }
};

// The neighbours of one voxel across one face. `LocalNeighbor` is looked for among the voxels the
// authoring step is working on (one part), `GlobalNeighbor` among all voxels of the model; either
// may be null. Templated on the voxel type only so the authoring tools can run the face generator
// on voxel objects of their own; the game's form is NeighborDestructibleVoxels.
template <class V>
struct NeighborVoxelsOf {
  NeighborVoxelsOf() = default;
  NeighborVoxelsOf(V* localNeighbor, V* globalNeighbor) : LocalNeighbor(localNeighbor), GlobalNeighbor(globalNeighbor) {}

  V* LocalNeighbor = nullptr;
  V* GlobalNeighbor = nullptr;
};
using NeighborDestructibleVoxels = NeighborVoxelsOf<DestructibleVoxel>;

// Where a voxel that breaks off is re-parented.
struct DestructibleVoxelAttributes {
  DestructibleVoxelAttributes() = default;
  explicit DestructibleVoxelAttributes(engine::Transform* physicsParent) : PhysicsParent(physicsParent) {}

  engine::Transform* PhysicsParent = nullptr;
};

// Configuration of one destructible mesh: when it dies, how its parts are flung then, its dust.
struct DestructibleVoxelMeshAttributesBase {
  virtual ~DestructibleVoxelMeshAttributesBase() = default;

  float VoxelHitPointPartsRate = 0.2f;
  std::int32_t CheckSameLineNumLimit = 5;
  bool AllowEmitParticleWhenDestructedParts = true;
  DestructibleVoxelParticle* Particle = nullptr;
  std::int32_t ParticlePoolCont = 5;
  float DeadParticleShapeRadius = 1.0f;
  engine::Transform* PhysicsParent = nullptr;
  float DeadDestructedForceBase = 1.0f;
  float DeadDestructedForceRandomMin = 10.0f;
  float DeadDestructedForceRandomMax = 20.0f;
  float DeadDestructedTorqueBase = 10.0f;
  float DeadDestructedTorqueRandomMin = 10.0f;
  float DeadDestructedTorqueRandomMax = 20.0f;
  float ReinforcementRate = 1.0f;

  // The plain values, in declaration order (Particle and PhysicsParent are references).
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("VoxelHitPointPartsRate", self.VoxelHitPointPartsRate);
    visit("CheckSameLineNumLimit", self.CheckSameLineNumLimit);
    visit("AllowEmitParticleWhenDestructedParts", self.AllowEmitParticleWhenDestructedParts);
    visit("ParticlePoolCont", self.ParticlePoolCont);
    visit("DeadParticleShapeRadius", self.DeadParticleShapeRadius);
    visit("DeadDestructedForceBase", self.DeadDestructedForceBase);
    visit("DeadDestructedForceRandomMin", self.DeadDestructedForceRandomMin);
    visit("DeadDestructedForceRandomMax", self.DeadDestructedForceRandomMax);
    visit("DeadDestructedTorqueBase", self.DeadDestructedTorqueBase);
    visit("DeadDestructedTorqueRandomMin", self.DeadDestructedTorqueRandomMin);
    visit("DeadDestructedTorqueRandomMax", self.DeadDestructedTorqueRandomMax);
    visit("ReinforcementRate", self.ReinforcementRate);
  }
};

struct DestructibleVoxelStaticMeshAttributes : DestructibleVoxelMeshAttributesBase {
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    DestructibleVoxelMeshAttributesBase::Fields(self, visit);
  }
};

struct DestructibleVoxelSkinnedMeshAttributes : DestructibleVoxelMeshAttributesBase {
  bool EnabledChainDestructibleChildBones = true;
  bool EnabledCricicalBones = false;
  std::vector<DestructibleVoxelBone*> CriticalBones;

  // The plain values (CriticalBones are references).
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    DestructibleVoxelMeshAttributesBase::Fields(self, visit);
    visit("EnabledChainDestructibleChildBones", self.EnabledChainDestructibleChildBones);
    visit("EnabledCricicalBones", self.EnabledCricicalBones);
  }
};

// Configuration shared by every part of one mesh.
struct DestructibleVoxelPartsAttributes {
  std::string TagName = "Untagged";
  std::int32_t LayerId = 0;
  float Mass = 1.0f;
  engine::Material* Material = nullptr;
  float HitPoint = 100.0f;
  bool EnabledAutoHiddenWhenDestructed = true;
  float AutoHiddenDurationWhenDestructed = 4.0f;
  float CheckableSameLineDuration = 1.0f;
  bool EnabledAutoDestructWhenEmptyNearestParts = true;
  float AutoDestructRateEmptyNearestParts = 0.0f;
  float AutoDestructIntervalWhenEmptyNearestParts = 0.1f;
  bool AllowReceiveDamage = true;
  bool EnabledAdsorption = false;
  float AdsorptionMinInterval = 0.8f;
  float AdsorptionMaxInterval = 1.5f;
  float AdsorptionMoveMinDuration = 0.8f;
  float AdsorptionMoveMaxDuration = 1.5f;
  float EnabledAdsorptionDistanceThreshold = 2.0f;
  bool HidePartsWhenAdsorpted = true;
  engine::Material* TrailMaterial = nullptr;
  float TrailStartWidth = 0.1f;
  float TrailEndWidth = 0.1f;
  float TrailAliveTime = 0.1f;
  float TrailMinVertexPosition = 1.0f;

  // The plain values, in declaration order (Material and TrailMaterial are references).
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("TagName", self.TagName);
    visit("LayerId", self.LayerId);
    visit("Mass", self.Mass);
    visit("HitPoint", self.HitPoint);
    visit("EnabledAutoHiddenWhenDestructed", self.EnabledAutoHiddenWhenDestructed);
    visit("AutoHiddenDurationWhenDestructed", self.AutoHiddenDurationWhenDestructed);
    visit("CheckableSameLineDuration", self.CheckableSameLineDuration);
    visit("EnabledAutoDestructWhenEmptyNearestParts", self.EnabledAutoDestructWhenEmptyNearestParts);
    visit("AutoDestructRateEmptyNearestParts", self.AutoDestructRateEmptyNearestParts);
    visit("AutoDestructIntervalWhenEmptyNearestParts", self.AutoDestructIntervalWhenEmptyNearestParts);
    visit("AllowReceiveDamage", self.AllowReceiveDamage);
    visit("EnabledAdsorption", self.EnabledAdsorption);
    visit("AdsorptionMinInterval", self.AdsorptionMinInterval);
    visit("AdsorptionMaxInterval", self.AdsorptionMaxInterval);
    visit("AdsorptionMoveMinDuration", self.AdsorptionMoveMinDuration);
    visit("AdsorptionMoveMaxDuration", self.AdsorptionMoveMaxDuration);
    visit("EnabledAdsorptionDistanceThreshold", self.EnabledAdsorptionDistanceThreshold);
    visit("HidePartsWhenAdsorpted", self.HidePartsWhenAdsorpted);
    visit("TrailStartWidth", self.TrailStartWidth);
    visit("TrailEndWidth", self.TrailEndWidth);
    visit("TrailAliveTime", self.TrailAliveTime);
    visit("TrailMinVertexPosition", self.TrailMinVertexPosition);
  }
};

struct DestructibleVoxelBoneAttributes {
  bool EnabledDestructBoneWithSingleParts = false;
  float AutoBreakRateByExistsPartsRate = 0.5f;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("EnabledDestructBoneWithSingleParts", self.EnabledDestructBoneWithSingleParts);
    visit("AutoBreakRateByExistsPartsRate", self.AutoBreakRateByExistsPartsRate);
  }
};

// Where a weapon of one anchor type is attached.
struct WeaponAnchorInfo {
  WeaponAnchorTypes WeaponAnchorType = WeaponAnchorTypes::Spine;
  engine::Transform* TargetTransform = nullptr;
};

// ---- records of the authoring step ----

struct VoxelGridElement {
  glm::ivec3 Coord{0};
  MeshVoxelization::DestructibleVoxel* Voxel = nullptr;
};

struct VoxelsBounds {
  glm::ivec3 CoordsMin{0};
  glm::ivec3 CoordsMax{0};
  glm::vec3 Center{0.0f};
};

// The voxels of one region split in two by a plane: those on its positive and its negative side.
struct SeparatedVoxelsBounds {
  VoxelGridMap<DestructibleVoxel> PositiveVoxels;
  VoxelGridMap<DestructibleVoxel> NegativeVoxels;

  // The non-empty sides, positive first.
  std::vector<VoxelGridMap<DestructibleVoxel>> GetValidList() const {
    std::vector<VoxelGridMap<DestructibleVoxel>> valid;
    if (!PositiveVoxels.empty()) valid.push_back(PositiveVoxels);
    if (!NegativeVoxels.empty()) valid.push_back(NegativeVoxels);
    return valid;
  }
};

struct BoundsMinMax {
  std::int32_t Min = 0;
  std::int32_t Max = 0;
};

struct ResultGridElementInfo {
  MeshVoxelization::DestructibleVoxelParts* DestructibleVoxelParts = nullptr;
  MeshVoxelization::DestructibleVoxel* DestructibleVoxel = nullptr;
};

}  // namespace MeshVoxelization
