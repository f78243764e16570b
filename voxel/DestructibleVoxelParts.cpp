/*
 * Carries one piece of a model from attached, through breaking off, to loose debris that may fly
 * to another body and join it. Initialize must run before the piece takes damage, since it sets
 * the hit points, collider and neighbour subscriptions. ApplyDamage leads to Destruct, which frees
 * the piece, gives it a rigid body and raises OnDestructed; neighbours hear that event and may
 * start a countdown to their own break. StartAdsorptionJoint begins the flight and StopAdsorption
 * ends it. Update drives the hide, auto-break and flight timers, whereas the adsorption interval
 * timer waits for its caller.
 */
#include "voxel/DestructibleVoxelParts.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/physics3d/BoxCollider.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "foundation/ServiceLocator.h"
#include "game/PhysicsRoot.h"
#include "voxel/ActiveRagdollJoint.h"
#include "voxel/DestructibleVoxelBone.h"
#include "voxel/DestructibleVoxelMesh.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"

namespace MeshVoxelization {

DestructibleVoxelParts::DestructibleVoxelParts() = default;
DestructibleVoxelParts::~DestructibleVoxelParts() = default;

bool DestructibleVoxelParts::TryGetComponentWithTag(const engine::SceneObject& obj, std::string_view tagName,
                                                    DestructibleVoxelParts*& destructibleVoxelParts) {
  // Cleared first, so a false return leaves null. Destruct changes the proxy's tag, so a broken
  // part is no longer found by its old one until StopAdsorption restores it.
  destructibleVoxelParts = nullptr;
  if (obj.CompareTag(tagName)) destructibleVoxelParts = obj.GetComponent<DestructibleVoxelParts>();
  return destructibleVoxelParts != nullptr;
}

engine::SceneObject& DestructibleVoxelParts::ProxyMeshObj() const {
  return _proxyMeshObj ? *_proxyMeshObj : Object();
}

void DestructibleVoxelParts::Awake() {
  SetUp();
}

void DestructibleVoxelParts::SetUp() {
  // Awake and Initialize both come here and either may be first, so the first call does the work.
  // References bound from the template win; the gaps are filled from the proxy object.
  if (_setUp) return;
  _setUp = true;
  if (!_proxyMeshObj) _proxyMeshObj = &Object();
  if (!_meshRenderer) _meshRenderer = _proxyMeshObj->GetComponent<engine::MeshRenderer>();
  if (!_collider) _collider = _proxyMeshObj->GetComponent<engine::Collider>();
  if (!_mesh.IsEmpty()) {
    engine::MeshFilter* filter = _proxyMeshObj->GetComponent<engine::MeshFilter>();
    if (!filter) filter = &_proxyMeshObj->AddComponent<engine::MeshFilter>();
    auto mesh = std::make_unique<engine::Mesh>();
    mesh->SetVertices(_mesh.Vertices);
    if (_mesh.Normals.size() == _mesh.Vertices.size()) mesh->SetNormals(_mesh.Normals);
    if (_mesh.Uvs.size() == _mesh.Vertices.size()) mesh->SetUVs(_mesh.Uvs);
    if (_mesh.Uvs2.size() == _mesh.Vertices.size()) {
      // The face marks ride in the vertex colours, the one spare per-vertex channel meshes have.
      std::vector<glm::vec4> marks;
      marks.reserve(_mesh.Uvs2.size());
      // y is divided by 3 so it stays within a colour's 0..1 (outer marks 3 and 2, inner 1 and 0).
      for (const glm::vec2& m : _mesh.Uvs2) marks.emplace_back(m.x, m.y / 3.0f, 0.0f, 1.0f);
      mesh->SetColors(marks);
    }
    mesh->SetTriangles(_mesh.Triangles);
    // Normals are computed from the triangles, so this has to wait until those are set; stored
    // normals are kept when there is one per vertex.
    if (_mesh.Normals.size() != _mesh.Vertices.size()) mesh->RecalculateNormals();
    filter->SetMesh(std::move(mesh));
    // The geometry now lives in the mesh; the record is not needed twice.
    _mesh = {};
  }
}

void DestructibleVoxelParts::BindFields(engine::FieldReader& fields) {
  fields.Ref("_proxyMeshObj", _proxyMeshObj);
  fields.Ref("_parentVoxelBone", _parentVoxelBone);
  fields.Ref("_collider", _collider);
  fields.Ref("_meshRenderer", _meshRenderer);
  fields.RefList("_sameLinePartsList", _sameLinePartsList);
  fields.RefList("_neighborPartsList", _neighborPartsList);
  fields.RefList("_neighborBottomPartsList", _neighborBottomPartsList);
  fields.Field("_voxelsCount", _voxelsCount, 0, 1 << 24);
  fields.Field("_vertexCount", _vertexCount, 0, 1 << 26);
  fields.Field("_mesh", _mesh);
  const size_t n = _mesh.Vertices.size();
  if ((!_mesh.Uvs.empty() && _mesh.Uvs.size() != n) || (!_mesh.Uvs2.empty() && _mesh.Uvs2.size() != n) ||
      (!_mesh.Normals.empty() && _mesh.Normals.size() != n)) {
    fields.Fail("_mesh", "Uvs, Uvs2 and Normals must have one entry per vertex (" + std::to_string(n) + ")");
  }
  if (_mesh.Triangles.size() % 3 != 0) fields.Fail("_mesh", "Triangles must hold three indices per triangle");
  // With 8 vertices the valid indices are 0 to 7; with none, the first index already fails.
  for (std::uint32_t index : _mesh.Triangles) {
    if (index >= n) fields.Fail("_mesh", "triangle index " + std::to_string(index) + " has no vertex");
  }
}

void DestructibleVoxelParts::Initialize(
    DestructibleVoxelMesh* voxelMesh,
    const DestructibleVoxelMeshAttributesBase& destructibleVoxelMeshAttributesBase,
    const DestructibleVoxelPartsAttributes& destructibleVoxelPartsAttributes) {
  // The owner may be woken before its parts (it sits above them in the tree).
  SetUp();
  engine::Random& rng = GetRuntime().Rng;
  _ownerDestructibleVoxelMesh = voxelMesh;
  _destructibleVoxelPartsAttributes = destructibleVoxelPartsAttributes;
  _physicsParent = destructibleVoxelMeshAttributesBase.PhysicsParent;

  _defaultTagName = _destructibleVoxelPartsAttributes.TagName;
  ProxyMeshObj().SetTag(_defaultTagName);
  ProxyMeshObj().SetLayer(_destructibleVoxelPartsAttributes.LayerId);

  // A positive value on the bone replaces the general hit points. With a bone at 0, 50 general
  // points and a reinforcement rate of 1.5, the part starts at 75.
  const float baseHitPoint = _parentVoxelBone && _parentVoxelBone->InitialPartsHitPoint() > 0.0f
                                 ? _parentVoxelBone->InitialPartsHitPoint()
                                 : _destructibleVoxelPartsAttributes.HitPoint;
  _hitPoint = _maxHitPoint = baseHitPoint * destructibleVoxelMeshAttributesBase.ReinforcementRate;

  if (_destructibleVoxelPartsAttributes.Material && _meshRenderer) {
    _meshRenderer->SetSharedMaterial(_destructibleVoxelPartsAttributes.Material);
    // The cached instance belongs to the material just replaced; dropping it makes
    // UpdateDamageView fetch the new one.
    _materialInstance = nullptr;
  }
  UpdateDamageView(1.0f);
  // Must come before EnabledPhysics(false) below, which turns _collider into a trigger: a box
  // added later would miss that.
  ConvertColliderToBoxCollider();

  _autoHiddenDurationWhenDestructed = _destructibleVoxelPartsAttributes.AutoHiddenDurationWhenDestructed;
  _checkableSameLineDuration = _destructibleVoxelPartsAttributes.CheckableSameLineDuration;

  _currentNeighborPartsCount = static_cast<float>(_neighborPartsList.size());
  _currentNeighborBottomPartsCount = static_cast<float>(_neighborBottomPartsList.size());
  _hasNeighborBottomParts = !_neighborBottomPartsList.empty();

  // Old subscriptions go first, or a second Initialize would count each broken neighbour twice.
  _neighborSubscriptions.clear();
  for (DestructibleVoxelParts* neighbor : _neighborPartsList) {
    if (!neighbor) continue;
    _neighborSubscriptions.push_back(neighbor->OnDestructed.Subscribe(
        [this](DestructibleVoxelParts& broken, const DamageData* damageData) {
          OnDestructedNearestParts(broken, damageData);
        }));
  }

  _adsorptionIntervalTimer = std::make_unique<Utilities::Timer>(
      GetRuntime().Time, rng.Range(_destructibleVoxelPartsAttributes.AdsorptionMinInterval,
                                   _destructibleVoxelPartsAttributes.AdsorptionMaxInterval));
  _initialLocalPosition = GetTransform().LocalPosition();
  // An intact part draws no trail: one the object already carries is set up and switched off; a
  // new one waits for the break (PrepareTrail).
  if (!_trailRenderer) _trailRenderer = ProxyMeshObj().GetComponent<engine::TrailRenderer>();
  if (_trailRenderer) {
    ApplyTrailSettings();
    _trailRenderer->SetEnabled(false);
  }
  EnabledPhysics(false);
  _initialized = true;
}

void DestructibleVoxelParts::SetNeighborPartsList(std::vector<DestructibleVoxelParts*> list,
                                                  std::vector<DestructibleVoxelParts*> bottomList) {
  // Needed before Initialize, which takes the neighbour counts and subscriptions from these lists;
  // a later change does not reach them.
  _neighborPartsList = std::move(list);
  _neighborBottomPartsList = std::move(bottomList);
}

bool DestructibleVoxelParts::ApplyDamage(const DamageData& damageData) {
  // A part with 30 points hit for 20 keeps 10 and raises OnDamaged; the next 20 would give -10, is
  // held at 0 and breaks it. For a broken part already at 0, Destruct returns at once, but the hit
  // still pushes the loose body and the result is true.
  _hitPoint -= damageData.Damage;
  if (_hitPoint <= 0.0f) _hitPoint = 0.0f;
  if (_hitPoint == 0.0f) {
    Destruct(&damageData);
    // The breaking hit pushes the piece a second time, as designers tuned the blasts for.
    if (_rigidbody) {
      _rigidbody->AddForce(damageData.Force, damageData.ForceMode);
      _rigidbody->AddTorque(damageData.Torque);
    }
    return true;
  }
  UpdateDamageView(-1.0f);
  OnDamaged.Invoke(*this, &damageData);
  return false;
}

bool DestructibleVoxelParts::ApplyDamage(float damageValue) {
  _hitPoint -= damageValue;
  if (_hitPoint <= 0.0f) _hitPoint = 0.0f;
  if (_hitPoint == 0.0f) {
    Destruct(nullptr);
    return true;
  }
  UpdateDamageView(-1.0f);
  OnDamaged.Invoke(*this, nullptr);
  return false;
}

void DestructibleVoxelParts::Destruct(const DamageData* damageData) {
  if (_isDestructed) return;
  // Set before anything else, so a handler that leads back here, such as a neighbour's break or
  // the model's death, finds the part already broken and stops.
  _isDestructed = true;
  const engine::Clock& clock = GetRuntime().Time;
  _lastDestructedTime = clock.Time();
  // Comes before SetVisibility, which then switches on the trail that may be created here.
  PrepareTrail();
  SetVisibility(true);
  _checkSameLineStartedTime = clock.FixedTime();
  engine::SceneObject& proxy = ProxyMeshObj();
  proxy.SetTag("Untagged");

  // A registered PhysicsRoot takes precedence over the parent from the attributes, which serves as
  // the fallback and may be null.
  engine::Transform* parent = _physicsParent;
  if (auto* root = Utilities::ServiceLocator::Resolve<Game::PhysicsRoot>()) parent = &root->GetTransform();
  proxy.GetTransform().SetParent(parent, true);
  EnabledPhysics(true);
  if (damageData && _rigidbody) {
    _rigidbody->AddForce(damageData->Force, damageData->ForceMode);
    _rigidbody->AddTorque(damageData->Torque);
  }

  if (_destructibleVoxelPartsAttributes.EnabledAutoHiddenWhenDestructed) {
    if (_autoHiddenDurationWhenDestructed > 0.0f) {
      _autoHiddenTimer = std::make_unique<Utilities::Timer>(clock, _autoHiddenDurationWhenDestructed);
      _autoHiddenTimer->OnCompleted.Add([this] { SetVisibility(false); });
      _autoHiddenTimer->Start();
    } else {
      // A timer cannot run for no time; a zero delay hides the piece at once.
      SetVisibility(false);
    }
  }
  // Copied: a handler may break this part's neighbours, which read the record after we return.
  const std::optional<DamageData> record = damageData ? std::optional<DamageData>(*damageData) : std::nullopt;
  // Raised last, so handlers see a part that is loose, retagged and pushed. The pointer they get
  // is valid for the call alone; whoever needs the record later has to copy it.
  OnDestructed.Invoke(*this, record ? &*record : nullptr);
}

void DestructibleVoxelParts::UpdateDamageView(float overrideRate) {
  if (!_meshRenderer) return;
  if (!_materialInstance) _materialInstance = &_meshRenderer->GetMaterial(0);
  // A negative argument asks for the current ratio, so 25 of 100 points give 0.25; zero or more is
  // shown as given. A maximum of 0 counts as rate 0 rather than being divided by.
  const float rate =
      overrideRate >= 0.0f ? overrideRate : (_maxHitPoint > 0.0f ? _hitPoint / _maxHitPoint : 0.0f);
  _materialInstance->SetFloat("_HitPointRate", rate);
}

void DestructibleVoxelParts::EnabledPhysics(bool flag) {
  // An attached part has no rigid body and a trigger collider; a loose one has a body and a solid
  // collider. The pointer is cleared when the body goes, so the next call that loosens the part
  // adds a new one.
  engine::SceneObject& body = ProxyMeshObj();
  if (flag) {
    if (!_rigidbody) _rigidbody = &body.AddComponent<engine::Rigidbody>();
    _rigidbody->SetUseGravity(true);
    _rigidbody->SetIsKinematic(false);
    _rigidbody->SetMass(_destructibleVoxelPartsAttributes.Mass);
    if (_collider) _collider->SetIsTrigger(false);
  } else {
    if (_rigidbody) {
      GetScene().DestroyComponent(*_rigidbody);
      _rigidbody = nullptr;
    }
    if (_collider) _collider->SetIsTrigger(true);
  }
}

void DestructibleVoxelParts::SetVisibility(bool flag) {
  if (_meshRenderer) _meshRenderer->SetEnabled(flag);
  SetTrailEnabled(flag);
}

void DestructibleVoxelParts::SetTrailEnabled(bool flag) {
  // Switched off, a trail forgets its points, so a part shown again draws no streak from where it
  // was hidden.
  if (_trailRenderer) _trailRenderer->SetEnabled(flag);
}

void DestructibleVoxelParts::PrepareTrail() {
  if (!_trailRenderer && _destructibleVoxelPartsAttributes.TrailMaterial) {
    _trailRenderer = &ProxyMeshObj().AddComponent<engine::TrailRenderer>();
  }
  if (!_trailRenderer) return;
  ApplyTrailSettings();
  // Its first point is where the part breaks off, not wherever an old trail left off.
  _trailRenderer->Clear();
}

void DestructibleVoxelParts::ApplyTrailSettings() {
  const DestructibleVoxelPartsAttributes& a = _destructibleVoxelPartsAttributes;
  _trailRenderer->SetSharedMaterial(a.TrailMaterial);
  _trailRenderer->SetStartWidth(a.TrailStartWidth);
  _trailRenderer->SetEndWidth(a.TrailEndWidth);
  _trailRenderer->SetTime(a.TrailAliveTime);
  _trailRenderer->SetMinVertexDistance(a.TrailMinVertexPosition);
  _trailRenderer->SetEmitting(true);
  // Trails cast no shadows in this engine, as the part's trail should not.
}

bool DestructibleVoxelParts::IsVisible() const {
  return _meshRenderer && _meshRenderer->IsEnabled();
}

void DestructibleVoxelParts::ConvertColliderToBoxCollider() {
  engine::SceneObject& body = ProxyMeshObj();
  if (_collider && dynamic_cast<engine::BoxCollider*>(_collider)) return;
  // The old collider is destroyed, so _collider has to be pointed at the new box at the end;
  // EnabledPhysics and WorldCenterPosition rely on it.
  if (_collider) GetScene().DestroyComponent(*_collider);
  auto& box = body.AddComponent<engine::BoxCollider>();
  // Sized to the drawn mesh, so the loose piece collides where it shows.
  if (const auto* filter = body.GetComponent<engine::MeshFilter>(); filter && filter->SharedMesh()) {
    const engine::Bounds& bounds = filter->SharedMesh()->GetBounds();
    box.SetCenter(bounds.Center);
    // A flat mesh has an extent of 0 on one axis: 1 by 1 by 0 becomes 1 by 1 by 0.01, so the box
    // keeps some thickness.
    box.SetSize(glm::max(bounds.Size(), glm::vec3(0.01f)));
  }
  _collider = &box;
}

glm::vec3 DestructibleVoxelParts::WorldCenterPosition() const {
  const engine::Transform& t = _collider ? _collider->GetTransform() : ProxyMeshObj().GetTransform();
  return t.TransformPoint(_collider ? _collider->Center() : glm::vec3(0.0f));
}

bool DestructibleVoxelParts::CheckableSameLine() const {
  // A start of 0 counts as not started. Broken at 10.0 with a duration of 0.5, the part qualifies
  // while the fixed time is below 10.5.
  return _checkSameLineStartedTime > 0.0f &&
         GetRuntime().Time.FixedTime() - _checkSameLineStartedTime < _checkableSameLineDuration;
}

bool DestructibleVoxelParts::IsCompletedAdsorptionIntervalTimer() const {
  return _adsorptionIntervalTimer && _adsorptionIntervalTimer->IsCompleted();
}

bool DestructibleVoxelParts::IsSameLineDestructed() const {
  // An empty line counts as fully broken, since all_of is true over no elements; a null entry
  // counts as broken too.
  return std::all_of(_sameLinePartsList.begin(), _sameLinePartsList.end(),
                     [](const DestructibleVoxelParts* p) { return !p || p->IsDestructed(); });
}

ActiveRagdollJoint* DestructibleVoxelParts::FindParentJoint(int iterateNum) const {
  const DestructibleVoxelBone* bone = _parentVoxelBone;
  // iterateNum is the number of bones looked at, starting with the part's own: 1 checks that bone
  // alone, 2 also its parent. Zero or less yields null.
  for (int i = 0; i < iterateNum; ++i) {
    if (!bone) return nullptr;
    if (ActiveRagdollJoint* joint = bone->ActiveRagdollJoint()) return joint;
    bone = bone->Parent;
  }
  return nullptr;
}

// ---- neighbour watch ----

void DestructibleVoxelParts::OnDestructedNearestParts(DestructibleVoxelParts& destructedNearestParts,
                                                      const DamageData* damageData) {
  // Once a countdown exists, further breaks are ignored, so it is neither restarted nor given a
  // newer hit record.
  if (!_destructibleVoxelPartsAttributes.EnabledAutoDestructWhenEmptyNearestParts || _isDestructed ||
      _autoDestructTimerWhenEmptyNearestParts) {
    return;
  }
  _currentNeighborPartsCount -= 1.0f;
  // With 4 neighbours and a rate of 0.25 the limit is 1: the count goes 3, 2, 1 and the third
  // break starts the countdown.
  if (_currentNeighborPartsCount <= _destructibleVoxelPartsAttributes.AutoDestructRateEmptyNearestParts *
                                        static_cast<float>(_neighborPartsList.size())) {
    BeginAutoDestructTimerWhenEmptyNearestParts(damageData);
    return;
  }
  // Losing the neighbours listed as bottom is enough by itself, however many others remain.
  if (_hasNeighborBottomParts) {
    const bool isBottom = std::find(_neighborBottomPartsList.begin(), _neighborBottomPartsList.end(),
                                    &destructedNearestParts) != _neighborBottomPartsList.end();
    if (isBottom) _currentNeighborBottomPartsCount -= 1.0f;
    if (_currentNeighborBottomPartsCount <= 0.0f) BeginAutoDestructTimerWhenEmptyNearestParts(damageData);
  }
}

void DestructibleVoxelParts::BeginAutoDestructTimerWhenEmptyNearestParts(const DamageData* damageData) {
  // The caller's record may end with the event, so a copy waits for the timer.
  _cachedDamageData = damageData ? std::optional<DamageData>(*damageData) : std::nullopt;
  const float interval = _destructibleVoxelPartsAttributes.AutoDestructIntervalWhenEmptyNearestParts;
  _autoDestructTimerWhenEmptyNearestParts =
      std::make_unique<Utilities::Timer>(GetRuntime().Time, std::max(interval, 1e-6f));
  _autoDestructTimerWhenEmptyNearestParts->OnCompleted.Add([this] { OnCompletedAutoDestructTimer(); });
  _autoDestructTimerWhenEmptyNearestParts->Start();
}

void DestructibleVoxelParts::OnCompletedAutoDestructTimer() {
  // This break raises OnDestructed in turn, so a collapse can spread from neighbour to neighbour,
  // with the interval between the steps.
  Destruct(_cachedDamageData ? &*_cachedDamageData : nullptr);
}

// ---- flight to another body ----

void DestructibleVoxelParts::StartBeginAdsorptionIntervalTimer() {
  if (!_destructibleVoxelPartsAttributes.EnabledAdsorption || !_adsorptionIntervalTimer) return;
  _adsorptionIntervalTimer->SetDuration(
      std::max(GetRuntime().Rng.Range(_destructibleVoxelPartsAttributes.AdsorptionMinInterval,
                                      _destructibleVoxelPartsAttributes.AdsorptionMaxInterval),
               1e-6f));
  _adsorptionIntervalTimer->Start();
}

void DestructibleVoxelParts::StopBeginAdsorptionIntervalTimer() {
  if (!_destructibleVoxelPartsAttributes.EnabledAdsorption || !_adsorptionIntervalTimer) return;
  _adsorptionIntervalTimer->Stop();
}

bool DestructibleVoxelParts::ManualUpdateAdsorptionIntervalTimer() {
  if (!_adsorptionIntervalTimer) return false;
  // The caller has to drive this timer step by step; Update does not touch it.
  _adsorptionIntervalTimer->ManualFixedUpdate();
  return _adsorptionIntervalTimer->IsCompleted();
}

void DestructibleVoxelParts::MoveTo(const glm::vec3& position) {
  // A body would be teleported by the transform sync anyway; moving the transform keeps both.
  ProxyMeshObj().GetTransform().SetPosition(position);
}

void DestructibleVoxelParts::StartAdsorptionJoint(
    DestructibleVoxelSkinnedMesh* /*targetOwnerVoxelSkinnedMesh*/, ActiveRagdollJoint* targetJoint) {
  if (!_destructibleVoxelPartsAttributes.EnabledAdsorption || !targetJoint) return;
  const float duration =
      std::max(GetRuntime().Rng.Range(_destructibleVoxelPartsAttributes.AdsorptionMoveMinDuration,
                                      _destructibleVoxelPartsAttributes.AdsorptionMoveMaxDuration),
               1e-6f);
  // The old timer may be the one whose handler led here, so it is set aside, not destroyed.
  if (_adsorptionMoveTimer) Retire(_adsorptionMoveTimer);
  _adsorptionMoveTimer = std::make_unique<Utilities::Timer>(GetRuntime().Time, duration);
  _adsorptionMoveTimer->OnStarted.Add([this] { EnabledPhysics(false); });
  // Each tick covers the fraction rate of the distance still left, measured to where the joint is
  // now: 10 away at rate 0.5 leaves 5, then rate 0.6 leaves 2. The joint is held by a plain
  // pointer and must outlive the flight.
  _adsorptionMoveTimer->OnUpdate.Add([this, targetJoint](float rate) {
    const glm::vec3 p = ProxyMeshObj().GetTransform().Position();
    const glm::vec3 v = targetJoint->WorldPosition() - p;
    MoveTo(p + std::clamp(rate, 0.0f, 1.0f) * v);
    if (glm::length(v) < _destructibleVoxelPartsAttributes.EnabledAdsorptionDistanceThreshold) {
      StopAdsorption(targetJoint);
    }
  });
  _adsorptionMoveTimer->OnCompleted.Add([this, targetJoint] { StopAdsorption(targetJoint); });
  _adsorptionMoveTimer->Start();
}

void DestructibleVoxelParts::FallAsDebris() {
  EnabledPhysics(true);
  SetTrailEnabled(false);
}

void DestructibleVoxelParts::StopAdsorption(ActiveRagdollJoint* targetJoint) {
  // The timer's update and completion handlers both call this, so a second call finds no timer and
  // returns. Retiring keeps the timer alive while its own handler is still running; Update frees
  // it later.
  if (!_adsorptionMoveTimer) return;
  _adsorptionMoveTimer->Stop();
  Retire(_adsorptionMoveTimer);

  DestructibleVoxelBone* bone = targetJoint ? targetJoint->DestructibleVoxelBone() : nullptr;
  DestructibleVoxelSkinnedMesh* mesh = bone ? bone->OwnerDestructibleVoxelSkinnedMesh() : nullptr;
  // A joint without a voxel bone of a character has nowhere to take the part: it falls.
  if (!mesh || mesh->IsDead()) {
    FallAsDebris();
    return;
  }
  // The chosen joint may have broken during the flight; the part then jumps to another living bone
  // of the same character, or falls when there is none.
  if (targetJoint->IsBroken() || bone->IsDestructed()) {
    bone = mesh->PickAliveBone();
    if (!bone) {
      FallAsDebris();
      return;
    }
    MoveTo(bone->GetTransform().Position());
  }
  bone->JoinParts(*this);
  if (_destructibleVoxelPartsAttributes.HidePartsWhenAdsorpted) SetVisibility(false);
  // Riding on its new body the part is no debris: it leaves no trail even when shown.
  SetTrailEnabled(false);
  _ownerDestructibleVoxelMesh = mesh;
  mesh->JoinParts(*this);
  ProxyMeshObj().SetTag(_defaultTagName);
  EnabledPhysics(false);
  // The part stays marked as broken although it rides along, so Destruct returns at once for it.
  // The time of minus infinity puts the break endlessly far in the past for whatever compares
  // times.
  _isDestructed = true;
  _lastDestructedTime = -std::numeric_limits<float>::infinity();
}

void DestructibleVoxelParts::Retire(std::unique_ptr<Utilities::Timer>& timer) {
  if (timer) _retiredTimers.push_back(std::move(timer));
}

void DestructibleVoxelParts::Update() {
  // Timers that ended themselves during the last frame are no longer running any handler.
  _retiredTimers.clear();
  if (_autoHiddenTimer) _autoHiddenTimer->ManualUpdate();
  if (_autoDestructTimerWhenEmptyNearestParts) _autoDestructTimerWhenEmptyNearestParts->ManualUpdate();
  // A flight that ends inside this call moves its timer into _retiredTimers, so the object lives
  // on until the next Update although the member is already null.
  if (_adsorptionMoveTimer) _adsorptionMoveTimer->ManualUpdate();
}

}  // namespace MeshVoxelization
