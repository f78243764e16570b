#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "foundation/Timer.h"
#include "voxel/DamageData.h"
#include "voxel/VoxelAttributes.h"

namespace engine {
class BoxCollider;
class Collider;
class Material;
class MeshRenderer;
class Rigidbody;
class SceneObject;
class TrailRenderer;
class Transform;
}  // namespace engine

namespace MeshVoxelization {

class ActiveRagdollJoint;
class DestructibleVoxelBone;
class DestructibleVoxelMesh;
class DestructibleVoxelSkinnedMesh;

// The drawn geometry of one part as the authoring step writes it: the open faces of its voxels
// (VoxelMeshAttributes appended voxel after voxel). `Uvs2` marks every face as outer or inner
// (y 3/2 on outer faces, 1/0 on inner ones); meshes carry it in their vertex colours
// (x, y / 3, 0, 1), which the voxel shader (Shaders/Voxel/Parts) reads.
struct VoxelPartsMeshData {
  std::vector<glm::vec3> Vertices;
  std::vector<glm::vec2> Uvs;
  std::vector<glm::vec2> Uvs2;
  std::vector<std::uint32_t> Triangles;
  std::vector<glm::vec3> Normals;

  bool IsEmpty() const { return Vertices.empty(); }

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("Vertices", self.Vertices);
    visit("Uvs", self.Uvs);
    visit("Uvs2", self.Uvs2);
    visit("Triangles", self.Triangles);
    visit("Normals", self.Normals);
  }
};

// The unit of destruction: a cluster of voxels drawn as one mesh, hung under a bone of a character
// or directly under a prop. It takes damage and shows it ("_HitPointRate" on its own material
// copy), breaks off as a loose body that hides itself a few seconds later, breaks by itself shortly
// after its neighbours (or the parts it stands on) are gone, and can fly to another character and
// join its body.
//
// States: intact (no rigid body, trigger collider, tagged) → loose (rigid body, solid collider,
// untagged, with a motion trail until it hides) → optionally flying (no rigid body, moved towards a
// joint, trail still on) → joined (hidden, no trail, counted destructed for good) or back to loose
// without trail.
//
// The trail is a TrailRenderer on the object that breaks off (the proxy mesh object), set from the
// parts attributes' Trail… fields. An intact part needs none, so one already on the object is set up
// and switched off at Initialize, and otherwise the part adds one only when it first breaks off
// (and only when the attributes name a TrailMaterial, without which a trail draws nothing): a
// standing model of thousands of parts carries no trails. Hiding the part switches its trail off,
// which forgets the trail's points.
//
// Template fields (authored): "_proxyMeshObj" (the object carrying the drawn mesh; this object when
// left out), "_parentVoxelBone", "_collider", "_meshRenderer" (taken from the object when left
// out), "_sameLinePartsList", "_neighborPartsList", "_neighborBottomPartsList", "_voxelsCount",
// "_vertexCount", and "_mesh" (VoxelPartsMeshData; when given, the object's MeshFilter draws it).
// References point at other parts and bones of the same model: observers the scene keeps alive
// together with this part.
//
// The owning mesh calls Initialize once and listens to OnDestructed and OnDamaged; the engine calls
// Update every frame (the hide, self-break and flight timers advance there).
class DestructibleVoxelParts : public engine::Component {
 public:
  DestructibleVoxelParts();
  ~DestructibleVoxelParts() override;

  // The part on `obj` when the object carries `tagName`; weapons and blasts use it on what they
  // touch.
  static bool TryGetComponentWithTag(const engine::SceneObject& obj, std::string_view tagName,
                                     DestructibleVoxelParts*& destructibleVoxelParts);

  void Initialize(DestructibleVoxelMesh* voxelMesh,
                  const DestructibleVoxelMeshAttributesBase& destructibleVoxelMeshAttributesBase,
                  const DestructibleVoxelPartsAttributes& destructibleVoxelPartsAttributes);

  // Returns true when the hit broke the part (also for a part already loose: its push is applied
  // again).
  bool ApplyDamage(const DamageData& damageData);
  bool ApplyDamage(float damageValue);
  // Breaks the part off; `damageData` (may be null) pushes the loose body.
  void Destruct(const DamageData* damageData);

  // A negative rate shows the hit points left.
  void UpdateDamageView(float overrideRate);
  void EnabledPhysics(bool flag);
  void SetVisibility(bool flag);
  void ConvertColliderToBoxCollider();

  // Every part on this part's cut line is destructed (true for an empty line).
  bool IsSameLineDestructed() const;
  // The ragdoll joint of the nearest bone, among at most `iterateNum` going up the bone tree.
  ActiveRagdollJoint* FindParentJoint(int iterateNum) const;

  void SetVoxelBone(DestructibleVoxelBone* voxelBone) { _parentVoxelBone = voxelBone; }
  void SetSameLinePartsList(std::vector<DestructibleVoxelParts*> list) {
    _sameLinePartsList = std::move(list);
  }
  void SetNeighborPartsList(std::vector<DestructibleVoxelParts*> list,
                            std::vector<DestructibleVoxelParts*> bottomList);
  void SetOwnerVoxelMesh(DestructibleVoxelMesh* voxelMesh) { _ownerDestructibleVoxelMesh = voxelMesh; }

  // ---- flight to another body ----
  void StartBeginAdsorptionIntervalTimer();
  void StopBeginAdsorptionIntervalTimer();
  // Advances the waiting timer one fixed-step tick; whether it has completed.
  bool ManualUpdateAdsorptionIntervalTimer();
  void StartAdsorptionJoint(DestructibleVoxelSkinnedMesh* targetOwnerVoxelSkinnedMesh,
                            ActiveRagdollJoint* targetJoint);
  void StopAdsorption(ActiveRagdollJoint* targetJoint);

  // ---- neighbour watch ----
  void OnDestructedNearestParts(DestructibleVoxelParts& destructedNearestParts, const DamageData* damageData);
  void BeginAutoDestructTimerWhenEmptyNearestParts(const DamageData* damageData);
  void OnCompletedAutoDestructTimer();

  // ---- properties ----
  DestructibleVoxelMesh* OwnerDestructibleVoxelMesh() const { return _ownerDestructibleVoxelMesh; }
  int VoxelsCount() const { return _voxelsCount; }
  int VertexCount() const { return _vertexCount; }
  const glm::vec3& InitialLocalPosition() const { return _initialLocalPosition; }
  engine::Rigidbody* Rigidbody() const { return _rigidbody; }
  DestructibleVoxelBone* ParentVoxelBone() const { return _parentVoxelBone; }
  bool IsDestructed() const { return _isDestructed; }
  engine::Collider* Collider() const { return _collider; }
  float LastDestructedTime() const { return _lastDestructedTime; }
  glm::vec3 WorldCenterPosition() const;
  bool CheckableSameLine() const;
  bool AllowReceiveDamage() const { return _destructibleVoxelPartsAttributes.AllowReceiveDamage; }
  bool IsCompletedAdsorptionIntervalTimer() const;
  float HitPoint() const { return _hitPoint; }
  float MaxHitPoint() const { return _maxHitPoint; }
  bool IsVisible() const;
  bool IsFlying() const { return _adsorptionMoveTimer != nullptr; }
  engine::SceneObject& ProxyMeshObj() const;
  const std::vector<DestructibleVoxelParts*>& SameLinePartsList() const { return _sameLinePartsList; }
  const std::vector<DestructibleVoxelParts*>& NeighborPartsList() const { return _neighborPartsList; }
  const std::vector<DestructibleVoxelParts*>& NeighborBottomPartsList() const {
    return _neighborBottomPartsList;
  }
  engine::MeshRenderer* MeshRenderer() const { return _meshRenderer; }
  // Null until the part has a trail (see above).
  engine::TrailRenderer* TrailRenderer() const { return _trailRenderer; }

  // A hit that did not break the part (the record is null for a plain amount).
  engine::Event<DestructibleVoxelParts&, const DamageData*> OnDamaged;
  // The part broke off.
  engine::Event<DestructibleVoxelParts&, const DamageData*> OnDestructed;

  void Awake() override;
  void Update() override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  // Timers whose own callback ends them are parked here until the next frame, since a timer may
  // not be destroyed while it runs its handlers.
  void Retire(std::unique_ptr<Utilities::Timer>& timer);
  // Finds its components and builds its mesh; once, from Awake or from Initialize if that comes
  // first.
  void SetUp();
  void MoveTo(const glm::vec3& position);
  void FallAsDebris();
  // The trail of a part breaking off: the object's own, or a new one when a material is set.
  void PrepareTrail();
  void ApplyTrailSettings();
  void SetTrailEnabled(bool flag);

  engine::SceneObject* _proxyMeshObj = nullptr;
  DestructibleVoxelBone* _parentVoxelBone = nullptr;
  engine::Collider* _collider = nullptr;
  engine::Rigidbody* _rigidbody = nullptr;
  engine::MeshRenderer* _meshRenderer = nullptr;
  std::vector<DestructibleVoxelParts*> _sameLinePartsList;
  std::vector<DestructibleVoxelParts*> _neighborPartsList;
  std::vector<DestructibleVoxelParts*> _neighborBottomPartsList;
  int _voxelsCount = 0;
  int _vertexCount = 0;
  bool _isDestructed = false;
  float _checkableSameLineDuration = 1.0f;
  float _hitPoint = 0.0f;
  float _maxHitPoint = 0.0f;
  DestructibleVoxelPartsAttributes _destructibleVoxelPartsAttributes;
  engine::Transform* _physicsParent = nullptr;
  float _checkSameLineStartedTime = -std::numeric_limits<float>::infinity();
  std::unique_ptr<Utilities::Timer> _autoHiddenTimer;
  float _currentNeighborPartsCount = 0.0f;
  float _currentNeighborBottomPartsCount = 0.0f;
  bool _hasNeighborBottomParts = false;
  std::unique_ptr<Utilities::Timer> _autoDestructTimerWhenEmptyNearestParts;
  std::string _defaultTagName = "Untagged";
  float _autoHiddenDurationWhenDestructed = 4.0f;
  std::optional<DamageData> _cachedDamageData;
  DestructibleVoxelMesh* _ownerDestructibleVoxelMesh = nullptr;
  std::unique_ptr<Utilities::Timer> _adsorptionIntervalTimer;
  std::unique_ptr<Utilities::Timer> _adsorptionMoveTimer;
  glm::vec3 _initialLocalPosition{0.0f};
  engine::TrailRenderer* _trailRenderer = nullptr;
  engine::Material* _materialInstance = nullptr;
  float _lastDestructedTime = -std::numeric_limits<float>::infinity();

  VoxelPartsMeshData _mesh;
  std::vector<engine::EventSubscription> _neighborSubscriptions;
  std::vector<std::unique_ptr<Utilities::Timer>> _retiredTimers;
  bool _initialized = false;
  bool _setUp = false;
};

}  // namespace MeshVoxelization
