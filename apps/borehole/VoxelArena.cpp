/*
 * Runs a destructible voxel arena in one of two modes, picked by HasFight(). Without a fight,
 * Awake builds the props and miners once, and Update turns presses into blasts that go out through
 * a broadcaster and come back to a handler that damages the parts in range. With a fight,
 * FixedUpdate steers and steps the fighters, follows their broken parts through one debris pool
 * per side, and advances the round. Between rounds the whole content is cleared and built again in
 * a later frame. A fighter's index in the roster is its identity for subscriptions, receivers,
 * pooled parts and the round, so the roster must keep its order while a round lasts.
 */
#include "apps/borehole/VoxelArena.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "apps/borehole/ArenaTurret.h"
#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/physics3d/BoxCollider.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/assets/RenderAssetsSystem.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "foundation/ServiceLocator.h"
#include "foundation/VectorMath.h"
#include "game/Constants.h"
#include "game/PhysicsRoot.h"
#include "voxel/Character.h"
#include "voxel/CharacterColoringPresetScriptableObject.h"
#include "voxel/DestructibleVoxelParticle.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"
#include "voxel/DestructibleVoxelStaticMesh.h"
#include "voxel/Enemy.h"
#include "voxel/ParticipantController.h"
#include "voxel/VoxelPartsPool.h"

namespace borehole {

namespace {

// The radius of a sphere around a part's box, for picking it with a ray.
float PickRadius(const MeshVoxelization::DestructibleVoxelParts& part) {
  // Half the diagonal of the scaled box, so a sphere of this radius about the box's centre reaches
  // its corners. Each axis's scale is the length of that column of the world matrix. A 0.2 x 0.2 x
  // 0.1 box at scale 1 has a diagonal of 0.3 and so a radius of 0.15. A part with no box collider
  // gets a small fixed radius.
  const auto* box = dynamic_cast<const engine::BoxCollider*>(part.Collider());
  if (!box) return 0.05f;
  const glm::mat4 world = box->GetTransform().LocalToWorldMatrix();
  const glm::vec3 scale(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                        glm::length(glm::vec3(world[2])));
  return 0.5f * glm::length(box->Size() * scale);
}

// Distance along the ray to the sphere, or a negative value when it misses.
float RaySphere(const engine::Ray& ray, const glm::vec3& centre, float radius) {
  // Solves for the nearer crossing of ray and sphere, in a form that holds only for a unit-length
  // direction. With the centre 5 ahead and radius 1: b = -5, c = 24, h = 1, and the distance is 5
  // - 1 = 4. A ray that starts inside the sphere, or has it behind, gets a negative result as
  // well.
  const glm::vec3 oc = ray.Origin - centre;
  const float b = glm::dot(oc, ray.Direction);
  const float c = glm::dot(oc, oc) - radius * radius;
  const float h = b * b - c;
  // Below zero the line passes outside the sphere, and the square root further down would be NaN.
  if (h < 0.0f) return -1.0f;
  return -b - std::sqrt(h);
}

}  // namespace

VoxelArena::VoxelArena() = default;
VoxelArena::~VoxelArena() = default;

void VoxelArena::BindFields(engine::FieldReader& fields) {
  fields.Field("_props", _props);
  fields.Field("_miners", _miners);
  fields.Field("_dummies", _dummyPlacements);
  fields.Field("_fighters", _fighterPlacements);
  fields.Template("_fighterTemplate", _fighterTemplate);
  fields.SharedAsset("_coloringPresets", _coloringPresets);
  fields.Ref("_turret", _turret);
  fields.Field("_brain", _brainSettings);
  fields.Field("_roundTimeLimit", _roundTimeLimit, 0.0f, 3600.0f);
  fields.Field("_roundRestartDelay", _roundRestartDelay, 0.0f, 3600.0f);
  // Measured against a body's starting voxel count, so a value above 1 lets a fighter take in more
  // than one whole body's worth in a round, as long as it keeps losing its own.
  fields.Field("_reinforcementShare", _reinforcementShare, 0.0f, 10.0f);
  // A share of the body's parts. At 0 KnockOut puts nobody out for lost parts, only for falling
  // below the arena height.
  fields.Field("_knockOutRate", _knockOutRate, 0.0f, 1.0f);
  fields.Field("_outOfArenaHeight", _outOfArenaHeight, -1.0e4f, 1.0e4f);
  fields.Field("_dummyPartsTag", _dummyPartsTag);
  // The lower bound of -1 admits the value that leaves a model's own layer in place: Place
  // overrides the layer only from 0 up.
  fields.Field("_propPartsLayer", _propPartsLayer, -1, 31);
  fields.Field("_rigPath", _rigPath);
  fields.Field("_idleClip", _idleClip);
  fields.Field("_partsShader", _partsShader);
  fields.Field("_partsTexture", _partsTexture);
  fields.Field("_trailShader", _trailShader);
  fields.Field("_trailColor", _trailColor);
  fields.Field("_trailAliveTime", _trailAliveTime, 0.0f, 60.0f);
  fields.Field("_trailMinVertexPosition", _trailMinVertexPosition, 0.0f, 100.0f);
  fields.Field("_trailStartWidth", _trailStartWidth, 0.0f, 100.0f);
  fields.Field("_trailEndWidth", _trailEndWidth, 0.0f, 100.0f);
  fields.Field("_blastPower", _blastPower, 0.0f, 1000.0f);
  fields.Field("_blastRadius", _blastRadius, 0.0f, 100.0f);
  fields.Field("_blastDamage", _blastDamage, 0.0f, 1.0e6f);
  fields.Field("_blastUpwardsModifier", _blastUpwardsModifier, -100.0f, 100.0f);
}

// Materials are made first because every prop, miner and dummy is given pointers to them as it is
// set up. The side names must be complete before StartRound, which makes the round and the pools
// from them.
void VoxelArena::Awake() {
  MakeMaterials();
  _radialForceSubscription = _broadcaster.OnReceivedRadialForce.Subscribe(
      [this](const Game::RadialForceData& data) { OnReceivedRadialForceHandler(data); });
  _inputController = std::make_unique<Utilities::InputController>(GetRuntime().Input);
  // Sides are numbered by first appearance: placements for Red, Blue, Red give Red = 0 and Blue =
  // 1. The list is built once, so a side keeps its number from round to round.
  for (const FighterPlacement& placement : _fighterPlacements) {
    if (std::find(_sideNames.begin(), _sideNames.end(), placement.Side) == _sideNames.end())
      _sideNames.push_back(placement.Side);
  }
  if (HasFight()) {
    // The first round is built here, so that the scene's first frame already shows the fight.
    StartRound();
    return;
  }
  // Place hangs its objects under the content and points them at the physics root, so both must
  // exist before the first prop.
  MakeContent();
  for (const Placement& prop : _props) AddProp(prop);
  for (const Placement& miner : _miners) AddMiner(miner);
}

// The materials belong to the arena and not to a round: ClearContent leaves them alone, while the
// parts hold plain pointers to them.
void VoxelArena::MakeMaterials() {
  engine::Scene& scene = GetScene();
  _partsMaterial = std::make_unique<engine::Material>(_partsShader);
  _partsMaterial->SetName("VoxelParts");
  if (!_partsTexture.empty()) {
    // A texture that cannot be had is logged and the material goes without it, so the scene still
    // starts.
    try {
      _partsMaterial->SetTexture("_BaseMap",
                                 &engine::RenderAssetsSystem::Of(scene).GetTexture(_partsTexture));
    } catch (const engine::AssetError& e) {
      engine::Log::Error(std::string("[VoxelArena.Awake] ") + e.what());
    }
  }
  // With no trail shader the trail material stays null, and ArenaPartsAttributes passes that null
  // on to the parts.
  if (!_trailShader.empty()) {
    _trailMaterial = std::make_unique<engine::Material>(_trailShader);
    _trailMaterial->SetName("VoxelPartsTrail");
    _trailMaterial->SetColor("_BaseColor", _trailColor);
    // Drawn after the opaque scene and blended, so a streak of dust does not hide what is behind it.
    _trailMaterial->SetRenderQueue(3000);
  }
}

// Props, miners, fighters, dummies, pools and loose parts all hang from this one object, so a
// round can be taken down by destroying it alone.
void VoxelArena::MakeContent() {
  engine::Scene& scene = GetScene();
  _content = &scene.CreateObject("Content", &GetTransform());
  // Loose parts and dust of every model collect here; published before any model is made, since
  // models look it up as they are set up.
  _physicsRoot =
      &scene.CreateObject("PhysicsRoot", &_content->GetTransform()).AddComponent<Game::PhysicsRoot>();
  Utilities::ServiceLocator::Register(_physicsRoot, true);
}

void VoxelArena::ClearContent() {
  // Observers of what is about to go: nothing below may be reached through them any more.
  _fighterSubscriptions.clear();
  // The subscriptions go before the roster because their handlers index into it and into the side
  // pools; a part breaking during the teardown must not reach an emptied list.
  _fighters.clear();
  _dummies.clear();
  _sidePools.clear();
  _takesParts.clear();
  _receivers.clear();
  _pooledParts.clear();
  _meshes.clear();
  _minersMeshes.clear();
  _rigs.clear();
  if (_turret) _turret->Reset();
  // Only this arena's own root is withdrawn; if another has been registered in its place, that one
  // stays.
  if (Utilities::ServiceLocator::Resolve<Game::PhysicsRoot>() == _physicsRoot) {
    Utilities::ServiceLocator::Remove<Game::PhysicsRoot>();
  }
  _physicsRoot = nullptr;
  if (_content) GetScene().Destroy(*_content);
  _content = nullptr;
}

// A placement that names no model becomes a crate. Props can have a layer of their own for their
// parts, which miners do not get.
MeshVoxelization::DestructibleVoxelMesh& VoxelArena::AddProp(const Placement& placement) {
  return Place(placement, "Crate", _propPartsLayer);
}

// The placement must name a skinned model: the cast is to a reference, so any other kind of mesh
// throws std::bad_cast here.
MeshVoxelization::DestructibleVoxelSkinnedMesh& VoxelArena::AddMiner(const Placement& placement) {
  auto& mesh = dynamic_cast<MeshVoxelization::DestructibleVoxelSkinnedMesh&>(Place(placement, "Miner"));
  _minersMeshes.push_back(&mesh);
  PlayIdle(mesh);
  return mesh;
}

// The rig is loaded on first use and shared by all miners and dummies, while each mesh gets its
// own animator over it. A failed load is remembered, so it is tried and logged once; the meshes
// then get no entry in _rigs and AnimateMiners never touches them.
void VoxelArena::PlayIdle(MeshVoxelization::DestructibleVoxelSkinnedMesh& mesh) {
  if (!_rig && !_rigFailed) {
    engine::RiggedModelLoad load = engine::LoadRiggedModel(GetRuntime().Assets.Resolve(_rigPath));
    if (!load.Ok()) {
      engine::Log::Error("[VoxelArena.AddMiner] " + load.Error + "; the miners stand still");
      _rigFailed = true;
    }
    _rig = std::move(load.Model);
  }
  if (!_rig) return;
  MinerRig rig;
  rig.Mesh = &mesh;
  rig.Animator = std::make_unique<engine::Animator>(_rig->Rig);
  rig.Animator->AddState("idle", _rig->FindClip(_idleClip));
  // Miners that breathe in step look like one; each starts somewhere else in the cycle.
  rig.Animator->Play("idle", GetRuntime().Rng.Range(0.0f, 1.0f));
  const engine::Skeleton& skeleton = _rig->Rig;
  // One slot for each skeleton bone, in skeleton order, so that slot i matches entry i of the
  // animator's pose. Bones are paired by object name: a skeleton bone the mesh lacks keeps a null
  // slot, and a mesh bone the skeleton lacks is passed over.
  rig.Bones.assign(static_cast<size_t>(skeleton.BoneCount()), nullptr);
  for (MeshVoxelization::DestructibleVoxelBone* bone : mesh.VoxelBones()) {
    const int index = skeleton.FindBone(bone->Object().Name());
    if (index >= 0) rig.Bones[static_cast<size_t>(index)] = &bone->GetTransform();
  }
  _rigs.push_back(std::move(rig));
}

// Starts from the model's own attributes and replaces just the materials and the trail settings.
// Layer, tag and the rest stay as the model has them until the caller changes them.
MeshVoxelization::DestructibleVoxelPartsAttributes VoxelArena::ArenaPartsAttributes(
    const MeshVoxelization::DestructibleVoxelPartsAttributes& model) const {
  MeshVoxelization::DestructibleVoxelPartsAttributes parts = model;
  parts.Material = _partsMaterial.get();
  parts.TrailMaterial = _trailMaterial.get();
  parts.TrailAliveTime = _trailAliveTime;
  parts.TrailMinVertexPosition = _trailMinVertexPosition;
  parts.TrailStartWidth = _trailStartWidth;
  parts.TrailEndWidth = _trailEndWidth;
  return parts;
}

// Makes the model under the content, puts it in position, then initialises it with its own
// attributes amended for the arena. The yaw is in degrees about the vertical axis.
MeshVoxelization::DestructibleVoxelMesh& VoxelArena::Place(const Placement& placement,
                                                           const char* fallbackModel, int partsLayer) {
  const std::string model = placement.Model.empty() ? fallbackModel : placement.Model;
  engine::SceneObject& object =
      MeshVoxelization::DestructibleVoxelMesh::InstantiateMesh(GetScene(), model, &_content->GetTransform());
  object.GetTransform().SetLocalPosition(placement.Position);
  object.GetTransform().SetLocalRotation(
      glm::angleAxis(glm::radians(placement.Yaw), glm::vec3(0.0f, 1.0f, 0.0f)));

  auto* mesh = object.GetComponent<MeshVoxelization::DestructibleVoxelMesh>();
  MeshVoxelization::DestructibleVoxelPartsAttributes parts = ArenaPartsAttributes(mesh->PartsAttributes());
  if (partsLayer >= 0) parts.LayerId = partsLayer;
  if (auto* skinned = dynamic_cast<MeshVoxelization::DestructibleVoxelSkinnedMesh*>(mesh)) {
    MeshVoxelization::DestructibleVoxelSkinnedMeshAttributes attributes = skinned->SkinnedMeshAttributes();
    // Sends the broken parts to the physics root, where the blast handler looks for loose debris
    // to throw about. The other attributes go back in as they were read.
    attributes.PhysicsParent = &_physicsRoot->GetTransform();
    skinned->Initialize(&attributes, nullptr, &parts);
  } else if (auto* prop = dynamic_cast<MeshVoxelization::DestructibleVoxelStaticMesh*>(mesh)) {
    // The prop's substance set it up as it was made; this gives its parts the arena's material.
    MeshVoxelization::DestructibleVoxelStaticMeshAttributes attributes = prop->StaticMeshAttributes();
    attributes.PhysicsParent = &_physicsRoot->GetTransform();
    prop->Initialize(&attributes, &parts);
  }
  // Props, miners and dummies are listed here but fighters are not, so picking, blast damage,
  // BrokenPartsCount, DeadCount and Targets all pass over the fighters.
  _meshes.push_back(mesh);
  return *mesh;
}

// The handlers capture this arena, so their subscriptions must end before it does.
void VoxelArena::OnDestroy() {
  _radialForceSubscription.Reset();
  _fighterSubscriptions.clear();
  if (Utilities::ServiceLocator::Resolve<Game::PhysicsRoot>() == _physicsRoot) {
    Utilities::ServiceLocator::Remove<Game::PhysicsRoot>();
  }
}

void VoxelArena::Update() {
  // In a fight the pointer steers the player from FixedUpdate, so a press must not set off a blast
  // here as well.
  if (HasFight()) {
    // The idle miners of the blast range, when the scene also lists some.
    AnimateMiners(GetRuntime().Time.DeltaTime());
    return;
  }
  // 1. The pointer: a press (mouse or first touch) blasts where it lands.
  const engine::Input& input = GetRuntime().Input;
  // The mouse is asked first and the touch only otherwise, so a press reported as both sets off
  // one blast.
  if (input.GetMouseButtonDown()) {
    BlastAtScreenPoint(input.MousePosition());
  } else if (input.TouchCount() > 0 && input.GetTouch(0).Phase == engine::TouchPhase::Began) {
    BlastAtScreenPoint(input.GetTouch(0).Position);
  }
  // 2. The miners' idle pose onto their bones (parts and blocks ride on the bones).
  AnimateMiners(GetRuntime().Time.DeltaTime());
}

void VoxelArena::AnimateMiners(float deltaTime) {
  for (MinerRig& rig : _rigs) {
    // A dead miner's parts are debris; its bones need not move any more.
    if (rig.Mesh->IsDead()) continue;
    rig.Animator->Update(deltaTime);
    const std::vector<engine::BonePose>& pose = rig.Animator->LocalPose();
    // The rig's bind rotations are all identity, so a bone's pose rotation is its local rotation.
    _poseRotations.resize(pose.size());
    // Only the rotations are used; the rest of each bone's pose is ignored. The buffer is a
    // member, so its storage is reused from miner to miner and frame to frame.
    for (size_t i = 0; i < pose.size(); ++i) _poseRotations[i] = pose[i].Rotation;
    // All at once: the parts and voxels below the bones are stamped once per pose, not per bone.
    engine::Transform::SetLocalRotations(rig.Mesh->GetTransform(), rig.Bones, _poseRotations);
  }
}

// Blasts at the nearest living part under the screen point, or at the floor when no part is there.
// Returns false, with no blast, when there is no main camera or the ray meets neither.
bool VoxelArena::BlastAtScreenPoint(const glm::vec2& screen) {
  const engine::Camera* camera = engine::Camera::Main(GetScene());
  if (!camera) return false;
  const engine::Ray ray = camera->ScreenPointToRay(screen);
  // A distance along the ray; negative means nothing has been hit yet.
  float best = -1.0f;
  for (const MeshVoxelization::DestructibleVoxelMesh* mesh : _meshes) {
    if (mesh->IsDead()) continue;
    for (const MeshVoxelization::DestructibleVoxelParts* part : mesh->AliveVoxelParts()) {
      const float t = RaySphere(ray, part->WorldCenterPosition(), PickRadius(*part));
      // Asking for t above zero drops misses, parts behind the camera and parts whose sphere
      // surrounds the ray's origin, for all of which RaySphere gives a negative value.
      if (t > 0.0f && (best < 0.0f || t < best)) best = t;
    }
  }
  // The floor is the plane y = 0.
  if (best < 0.0f && ray.Direction.y < -1e-4f) best = -ray.Origin.y / ray.Direction.y;
  // Reached with no hit when the ray misses every part and runs level or upward, or starts below
  // the floor.
  if (best < 0.0f) return false;
  Blast(ray.GetPoint(best));
  return true;
}

// Does no damage itself: it fills in the blast's data and broadcasts it, and the handler
// subscribed in Awake does the work.
void VoxelArena::Blast(const glm::vec3& origin) {
  ++_blasts;
  engine::Log::Info("[VoxelArena.Blast] at (" + std::to_string(origin.x) + ", " + std::to_string(origin.y) +
                    ", " + std::to_string(origin.z) + ")");
  Game::RadialForceData data;
  data.ForcePower = _blastPower;
  data.ForceRadius = _blastRadius;
  data.ForceOrigin = origin;
  data.ForceMode = engine::ForceMode::Impulse;
  data.Damage = _blastDamage;
  data.UpwardsModifier = _blastUpwardsModifier;
  _broadcaster.SendRadialForce(data);
}

void VoxelArena::OnReceivedRadialForceHandler(const Game::RadialForceData& data) {
  // The falloff below divides by the radius, so zero must not get that far.
  if (data.ForceRadius <= 0.0f) return;
  engine::Random& rng = GetRuntime().Rng;
  // The push comes from a point below the blast, so pieces fly up and out.
  const glm::vec3 pushFrom = data.ForceOrigin - glm::vec3(0.0f, data.UpwardsModifier, 0.0f);
  for (MeshVoxelization::DestructibleVoxelMesh* mesh : _meshes) {
    if (mesh->IsDead()) continue;
    // Copied: a break changes the list (neighbours, bones, death).
    const std::vector<MeshVoxelization::DestructibleVoxelParts*> parts = mesh->AliveVoxelParts();
    for (MeshVoxelization::DestructibleVoxelParts* part : parts) {
      // The list was copied before the loop, so it can still hold parts that an earlier hit in
      // this same blast has broken.
      if (part->IsDestructed() || !part->AllowReceiveDamage()) continue;
      const glm::vec3 centre = part->WorldCenterPosition();
      // Reach and falloff are measured from the true origin of the blast; only the direction of
      // the push uses the lowered point.
      const float distance = glm::length(centre - data.ForceOrigin);
      if (distance > data.ForceRadius) continue;
      // Falls in a straight line from 1 at the origin to 0 at the radius. With radius 4, a part 1
      // away gets 0.75, so 100 damage arrives as 75 and the push is scaled alike.
      const float falloff = 1.0f - distance / data.ForceRadius;
      MeshVoxelization::DamageData hit;
      hit.Damage = data.Damage * falloff;
      const glm::vec3 away = centre - pushFrom;
      const float length = glm::length(away);
      // A part right at the push point has no direction away from it, and dividing by its length
      // would give NaN, so it is sent straight up.
      const glm::vec3 direction = length > 0.00001f ? away / length : glm::vec3(0.0f, 1.0f, 0.0f);
      hit.Force = direction * (data.ForcePower * falloff);
      hit.ForceMode = data.ForceMode;
      // A random tumble, on each axis at most 2% of the push: a power of 10 at falloff 0.75 gives
      // up to 0.15 either way.
      hit.Torque = glm::vec3(rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f)) *
                   (0.02f * data.ForcePower * falloff);
      hit.HitPosition = data.ForceOrigin;
      part->ApplyDamage(hit);
    }
  }
  // Debris already loose is thrown about too.
  for (engine::Transform* child : _physicsRoot->GetTransform().Children()) {
    // Children of the root without a body are skipped, and so are kinematic bodies, which forces
    // do not move.
    auto* body = child->Object().GetComponent<engine::Rigidbody>();
    if (body && !body->IsKinematic()) {
      body->AddExplosionForce(data.ForcePower, data.ForceOrigin, data.ForceRadius, data.UpwardsModifier,
                              data.ForceMode);
    }
  }
}

// Worked out from the meshes now in the arena, so it starts afresh when the content is rebuilt,
// unlike _fighterPartsBroken, which runs on across rounds.
int VoxelArena::BrokenPartsCount() const {
  int broken = 0;
  for (const MeshVoxelization::DestructibleVoxelMesh* mesh : _meshes) {
    broken += static_cast<int>(mesh->VoxelParts().size()) - mesh->AliveVoxelPartsCount();
  }
  return broken;
}

int VoxelArena::DeadCount() const {
  return static_cast<int>(
      std::count_if(_meshes.begin(), _meshes.end(), [](const auto* m) { return m->IsDead(); }));
}

// One point for each standing mesh, the mean of its living parts' centres, so the point shifts
// towards what is left as a body breaks up.
std::vector<glm::vec3> VoxelArena::Targets() const {
  std::vector<glm::vec3> targets;
  for (const MeshVoxelization::DestructibleVoxelMesh* mesh : _meshes) {
    // The test for an empty list also keeps the mean below from dividing by zero.
    if (mesh->IsDead() || mesh->AliveVoxelParts().empty()) continue;
    glm::vec3 sum(0.0f);
    for (const MeshVoxelization::DestructibleVoxelParts* part : mesh->AliveVoxelParts())
      sum += part->WorldCenterPosition();
    targets.push_back(sum / static_cast<float>(mesh->AliveVoxelParts().size()));
  }
  return targets;
}

// ---- the fight ----

void VoxelArena::StartRound() {
  // The order matters: content before anything placed in it, the round before AddFighter registers
  // with it, and the whole roster before the pools and opponent lists are filled from it.
  MakeContent();
  ++_roundsStarted;
  _round = std::make_unique<ArenaRound>(_roundsStarted, _sideNames, _roundTimeLimit);
  engine::Scene& scene = GetScene();
  for (const Placement& prop : _props) AddProp(prop);
  for (const Placement& miner : _miners) AddMiner(miner);
  // One debris pool per side: its parts fly only to fighters of that side.
  for (const std::string& side : _sideNames) {
    // Added in side order, so that the pool of side n sits at index n, as OnFighterPartBroken and
    // RefreshPools expect.
    _sidePools.push_back(&scene.CreateObject("VoxelPartsPool " + side, &_content->GetTransform())
                              .AddComponent<Game::VoxelPartsPool>());
  }
  for (const FighterPlacement& placement : _fighterPlacements) {
    // One fighter that cannot be made ends the fight for good: the flag stays set, and FixedUpdate
    // does nothing while it is.
    if (_fightFailed) break;
    AddFighter(placement);
  }
  for (const Placement& dummy : _dummyPlacements) AddDummy(dummy);
  RefreshPools();
  // Every fighter knows its opponents, those of the other sides.
  for (Fighter& fighter : _fighters) {
    // Done in a second pass, since the opponents of the first fighter are known only once the last
    // has been added.
    std::vector<MeshVoxelization::ParticipantController*> others;
    for (const Fighter& other : _fighters) {
      if (other.Side != fighter.Side) others.push_back(other.Controller);
    }
    fighter.Controller->SetOtherParticipantControllers(others);
  }
  engine::Log::Info(fmt::format("[VoxelArena.StartRound] round {}: {} fighters on {} sides", _roundsStarted,
                                _fighters.size(), _sideNames.size()));
}

// Looks are kept by colouring and outlive the rounds, so each colouring's parts material is made
// once. The look owns that material and the controllers get a plain pointer to it.
const VoxelArena::ColoringLook& VoxelArena::LookOf(int coloring) {
  for (const ColoringLook& look : _looks) {
    if (look.Coloring == coloring) return look;
  }
  const MeshVoxelization::CharacterColoringPreset* preset =
      _coloringPresets ? _coloringPresets->GetCharacterColoringPreset(
                             static_cast<Game::Constants::CharacterColorings>(coloring))
                       : nullptr;
  ColoringLook look;
  look.Coloring = coloring;
  if (!preset) {
    // Kept empty, so that this is said once.
    engine::Log::Warning(fmt::format(
        "[VoxelArena.LookOf] no colour preset for colouring {}; its fighters keep their template's look",
        coloring));
    _looks.push_back(std::move(look));
    return _looks.back();
  }
  look.HeadBlock = preset->HeadVoxelProxyBlockPrefab.Ref();
  look.Particle = preset->DestructibleVoxelParticle.Ref();
  // On a failure the look is stored all the same, with a null parts material, so the error is
  // logged once per colouring and not for every fighter.
  try {
    look.PartsMaterial = preset->CreatePartsMaterial(GetScene());
  } catch (const engine::AssetError& e) {
    engine::Log::Error(fmt::format("[VoxelArena.LookOf] colouring {}: {}", coloring, e.what()));
  }
  _looks.push_back(std::move(look));
  return _looks.back();
}

// Makes a fighter from the template, gives it its colouring's look, enters it in the round and
// listens to its body. A failure at either check sets _fightFailed and adds nothing to the roster.
void VoxelArena::AddFighter(const FighterPlacement& placement) {
  const auto side =
      static_cast<int>(std::find(_sideNames.begin(), _sideNames.end(), placement.Side) - _sideNames.begin());
  engine::SceneObject* object = nullptr;
  try {
    if (!_fighterTemplate.IsSet()) throw engine::TemplateError("no _fighterTemplate");
    object = &GetScene().Instantiate(_fighterTemplate.Path, &_content->GetTransform());
  } catch (const engine::AssetError& e) {
    engine::Log::Error(std::string("[VoxelArena.AddFighter] ") + e.what() + "; the arena has no fight");
    _fightFailed = true;
    return;
  }
  object->SetName(fmt::format("Fighter {} {}", placement.Side, _fighters.size()));
  object->GetTransform().SetLocalPosition(placement.Position);
  object->GetTransform().SetLocalRotation(
      glm::angleAxis(glm::radians(placement.Yaw), glm::vec3(0.0f, 1.0f, 0.0f)));
  auto* controller = object->GetComponentInChildren<MeshVoxelization::ParticipantController>();
  // Checked before the round or the roster hears of the fighter, so a template that does not fit
  // can be destroyed without leaving a trace in either.
  if (!controller || !controller->ControlCharacter()) {
    engine::Log::Error("[VoxelArena.AddFighter] the template '" + _fighterTemplate.Path +
                       "' has no ParticipantController with a Character; the arena has no fight");
    GetScene().Destroy(*object);
    _fightFailed = true;
    return;
  }
  const ColoringLook& look = LookOf(placement.Coloring);
  controller->Initialize(look.HeadBlock, look.PartsMaterial.get(), look.Particle,
                         placement.ReinforcementRate);
  Fighter fighter;
  fighter.Controller = controller;
  fighter.Character = controller->ControlCharacter();
  fighter.Side = side;
  fighter.IsPlayer = placement.Player;
  // This index must equal the position the fighter takes in _fighters at the end of this method,
  // because the brain, the subscriptions and the round all use the one number.
  const int index = _round->AddFighter(side, placement.Player);
  // The player gets no brain; ThinkAI skips fighters without one, which leaves the player's
  // controller to SteerPlayer.
  if (!placement.Player) fighter.Brain = std::make_unique<ArenaFighterBrain>(index, _brainSettings);
  if (MeshVoxelization::DestructibleVoxelSkinnedMesh* mesh =
          fighter.Character->ControlDestructibleVoxelSkinnedMesh()) {
    // The handlers capture the index and not a reference, because the roster can move its elements
    // as it grows.
    _fighterSubscriptions.push_back(mesh->OnDestructedParts.Subscribe(
        [this, index](MeshVoxelization::DestructibleVoxelParts& part) { OnFighterPartBroken(index, part); }));
    _fighterSubscriptions.push_back(mesh->OnDead.Subscribe(
        [this, index](MeshVoxelization::DestructibleVoxelMesh&) { OnFighterDead(index); }));
  }
  _fighters.push_back(std::move(fighter));
}

// The body hangs under a holder that carries the position and the Enemy component. Unlike a
// fighter, a dummy that cannot be made is logged and left out, and the fight goes on.
void VoxelArena::AddDummy(const Placement& placement) {
  engine::Scene& scene = GetScene();
  engine::SceneObject& holder = scene.CreateObject("Dummy", &_content->GetTransform());
  holder.GetTransform().SetLocalPosition(placement.Position);
  holder.GetTransform().SetLocalRotation(
      glm::angleAxis(glm::radians(placement.Yaw), glm::vec3(0.0f, 1.0f, 0.0f)));
  const std::string model = placement.Model.empty() ? "Miner" : placement.Model;
  MeshVoxelization::DestructibleVoxelSkinnedMesh* mesh = nullptr;
  try {
    engine::SceneObject& object =
        MeshVoxelization::DestructibleVoxelMesh::InstantiateMesh(scene, model, &holder.GetTransform());
    mesh = object.GetComponent<MeshVoxelization::DestructibleVoxelSkinnedMesh>();
  } catch (const engine::AssetError& e) {
    engine::Log::Error(std::string("[VoxelArena.AddDummy] ") + e.what());
  }
  if (!mesh) {
    if (scene.Find(holder.Id())) scene.Destroy(holder);
    engine::Log::Error("[VoxelArena.AddDummy] '" + model + "' is no character model; no dummy");
    return;
  }
  // The arena's look for its parts, stored before the dummy sets the body up with it (the dummy
  // keeps the body's own records where it has none).
  MeshVoxelization::DestructibleVoxelPartsAttributes parts = ArenaPartsAttributes(mesh->PartsAttributes());
  // Tagged as the fighters' parts are, so fists and bullets take it for a body to hit.
  parts.TagName = _dummyPartsTag;
  // Called through the base class to reach its two-argument Initialize, as the skinned mesh's own
  // takes skinned attributes too.
  static_cast<MeshVoxelization::DestructibleVoxelMesh&>(*mesh).Initialize(nullptr, &parts);
  _dummies.push_back(&holder.AddComponent<MeshVoxelization::Enemy>());
  _meshes.push_back(mesh);
  PlayIdle(*mesh);
}

// Runs when a part of a fighter's body breaks off. The part goes to the pool of the fighter's own
// side, and a record of it is kept so that TallyFlights can follow it.
void VoxelArena::OnFighterPartBroken(int index, MeshVoxelization::DestructibleVoxelParts& part) {
  Fighter& fighter = _fighters[static_cast<size_t>(index)];
  ++_fighterPartsBroken;
  // TakesParts needs this tally to tell the body's own remaining voxels from those that joined it
  // later.
  fighter.OwnVoxelsBroken += part.VoxelsCount();
  if (_round) _round->CountBrokenPart();
  _sidePools[static_cast<size_t>(fighter.Side)]->AddParts(fighter.Character, &part);
  // No time waited yet, and receiver -1 for a part that is not on its way to anybody.
  _pooledParts.push_back({&part, index, 0.0f, -1});
}

void VoxelArena::OnFighterDead(int index) {
  Fighter& fighter = _fighters[static_cast<size_t>(index)];
  // Death is acted on once for each fighter, so the round does not count it down twice.
  if (fighter.IsDead) return;
  fighter.IsDead = true;
  if (_round) _round->MarkDead(index);
  // A fallen fighter's finger is off the screen.
  fighter.Controller->PointerUp();
  engine::Log::Info(fmt::format("[VoxelArena.OnFighterDead] round {}: {} fighter {}{} is down",
                                _roundsStarted, _sideNames[static_cast<size_t>(fighter.Side)], index,
                                fighter.IsPlayer ? " (the player)" : ""));
  // Done at once and not left to the end of the step, so the pool stops counting the fallen
  // fighter among its receivers right away.
  RefreshPools();
}

void VoxelArena::KnockOut() {
  // Not while the last round's end is on screen: its bodies are left as they fell.
  if (!_round || _round->IsEnded()) return;
  for (size_t i = 0; i < _fighters.size(); ++i) {
    Fighter& fighter = _fighters[i];
    if (fighter.IsDead) continue;
    MeshVoxelization::DestructibleVoxelSkinnedMesh* mesh =
        fighter.Character->ControlDestructibleVoxelSkinnedMesh();
    if (!mesh || mesh->IsDead()) continue;
    const float left = mesh->VoxelPartsRate();
    const bool fellOut = fighter.Character->SpinePosition().y < _outOfArenaHeight;
    // A fighter stays in at exactly the knock-out rate: with 0.3, one with 0.3 of its parts left
    // fights on and one with 0.29 is out.
    if (!fellOut && left >= _knockOutRate) continue;
    engine::Log::Info(
        fmt::format("[VoxelArena.KnockOut] round {}: {} fighter {} is out ({})", _roundsStarted,
                    _sideNames[static_cast<size_t>(fighter.Side)], i,
                    fellOut ? std::string("fell out of the arena")
                            : fmt::format("{}% of its body left", static_cast<int>(left * 100.0f))));
    // The body's own death: it collapses and sheds what is left, and OnFighterDead counts it down.
    mesh->Dead();
  }
}

// Tells whether a fighter may be sent more of its side's broken parts.
bool VoxelArena::TakesParts(const Fighter& fighter) const {
  if (fighter.IsDead) return false;
  const MeshVoxelization::DestructibleVoxelSkinnedMesh* mesh =
      fighter.Character->ControlDestructibleVoxelSkinnedMesh();
  if (!mesh || mesh->IsDead()) return false;
  const int start = mesh->DefaultVoxelsCount();
  // Voxels gained from others: those alive now, less what is left of the body's own, plus those in
  // flight. A body of 100 that lost 40 of its own and now has 75 gained 75 - 60 = 15; with 5 on
  // the way that makes 20.
  const int joined = mesh->AliveVoxelsCount() - (start - fighter.OwnVoxelsBroken) + fighter.VoxelsOnTheWay;
  // Both limits must hold: the body is below its starting size, and its gains are under the share.
  // In the same example a share of 0.25 allows 25, so the fighter still takes parts; at 0.2 it
  // does not.
  return mesh->AliveVoxelsCount() < start &&
         static_cast<float>(joined) < _reinforcementShare * static_cast<float>(start);
}

void VoxelArena::RefreshPools() {
  // The sizes differ on the first call of a round, since ClearContent empties _takesParts, and
  // that makes the new pools get their lists even if nobody's state has changed.
  bool changed = _takesParts.size() != _fighters.size();
  _takesParts.resize(_fighters.size(), false);
  for (size_t i = 0; i < _fighters.size(); ++i) {
    const bool takes = TakesParts(_fighters[i]);
    changed = changed || takes != static_cast<bool>(_takesParts[i]);
    _takesParts[i] = takes;
  }
  // The pools keep their lists until somebody's changes (most steps nobody's does).
  if (!changed) return;
  // Holds, as roster indices and in the same order, the receivers each pool is given, so that
  // TallyFlights can book a flying part on one of them.
  _receivers.resize(_sidePools.size());
  for (size_t side = 0; side < _sidePools.size(); ++side) {
    std::vector<MeshVoxelization::IVoxelCharacter*> receivers;
    _receivers[side].clear();
    for (size_t i = 0; i < _fighters.size(); ++i) {
      if (!_takesParts[i] || _fighters[i].Side != static_cast<int>(side)) continue;
      receivers.push_back(_fighters[i].Character);
      _receivers[side].push_back(static_cast<int>(i));
    }
    _sidePools[side]->Initialize(std::move(receivers));
  }
}

// The pointer leads into the roster, so it is good only until the roster changes. Null when no
// fighter is the player's.
const VoxelArena::Fighter* VoxelArena::PlayerFighter() const {
  for (const Fighter& fighter : _fighters) {
    if (fighter.IsPlayer) return &fighter;
  }
  return nullptr;
}

// Picks the player's target with the same choice the AI brains have, ChooseTarget. Empty when
// there is no player, the player is down or no target is found.
std::optional<glm::vec3> VoxelArena::PlayerAimPoint() const {
  const Fighter* fighter = PlayerFighter();
  if (!fighter) return std::nullopt;
  // The distance from the start of the roster is the fighter's index, and views are listed in that
  // same order.
  const int player = static_cast<int>(fighter - _fighters.data());
  std::vector<ArenaFighterView> views;
  CollectViews(views);
  if (player < 0 || !views[static_cast<size_t>(player)].Alive) return std::nullopt;
  const int target = ArenaFighterBrain::ChooseTarget(player, views);
  if (target < 0) return std::nullopt;
  return views[static_cast<size_t>(target)].Position;
}

void VoxelArena::FixedUpdate() {
  if (!HasFight() || _fightFailed) return;
  // Once the content is cleared between rounds the roster is empty and the loops below do nothing,
  // but StepRound must still run to build the next round.
  const float dt = GetRuntime().Time.FixedDeltaTime();
  // 1. The pointer, read once for the step.
  _inputController->ManualFixedUpdate();
  // 2. The player's finger onto the player's controller.
  SteerPlayer();
  // 3. The AI fighters' brains onto theirs.
  ThinkAI(dt);
  // 4. Every standing fighter settles its move and attack for the step, in roster order ...
  for (Fighter& fighter : _fighters) {
    if (!fighter.IsDead) fighter.Controller->DeterminantMovingAndAttacking();
  }
  // 5. ... then steps its character.
  for (Fighter& fighter : _fighters) {
    // Asked again here, since a fighter stepped earlier in this loop may have brought this one
    // down.
    if (!fighter.IsDead) fighter.Controller->ManualFixedUpdate();
  }
  // 6. The turret.
  if (_turret && _content) {
    _turretTargets.clear();
    for (const Fighter& fighter : _fighters) {
      if (!fighter.IsDead) _turretTargets.push_back(fighter.Character->SpinePosition());
    }
    _turret->ManualFixedUpdate(dt, _turretTargets);
  }
  // 7. The parts the pools sent off since the last step (to the receivers they were given then),
  // who is out, who may take in its side's broken parts now, the round's clock and end.
  TallyFlights(dt);
  KnockOut();
  RefreshPools();
  // Last, so that fighters put out in this step already count when the round is checked for its
  // end.
  StepRound(dt);
}

glm::vec3 VoxelArena::FloorPointUnder(const glm::vec2& screen, const glm::vec3& fallback) const {
  const engine::Camera* camera = engine::Camera::Main(GetScene());
  if (!camera) return fallback;
  const engine::Ray ray = camera->ScreenPointToRay(screen);
  // The floor is the plane y = 0; a ray that never comes down to it points nowhere on it.
  if (ray.Direction.y > -1e-4f) return fallback;
  // From a height of 10 with a downward slope of -0.5 the distance is -10 / -0.5 = 20 along the
  // ray. The slope check above keeps the divisor away from zero.
  return ray.GetPoint(-ray.Origin.y / ray.Direction.y);
}

// Turns a held pointer into a direction over the ground, from the player's spine to the floor
// point under the finger. A fallen player is skipped, its pointer having been lifted by
// OnFighterDead.
void VoxelArena::SteerPlayer() {
  const Fighter* player = PlayerFighter();
  if (!player || player->IsDead) return;
  if (_inputController->IsDown()) {
    const glm::vec3 from = player->Character->SpinePosition();
    const glm::vec3 input = _inputController->InputPosition();
    // The fallback is the player's own position, so a finger that points at no floor gives a zero
    // offset and not a stray direction.
    glm::vec3 towards = FloorPointUnder({input.x, input.y}, from) - from;
    towards.y = 0.0f;
    player->Controller->PointerDown(Utilities::Normalize(towards));
  } else if (_inputController->IsReleased()) {
    player->Controller->PointerUp();
  }
}

void VoxelArena::ThinkAI(float dt) {
  // One snapshot taken before the loop serves all the brains, so nobody sees a later state for
  // standing further down the roster.
  CollectViews(_views);
  engine::Random& rng = GetRuntime().Rng;
  for (Fighter& fighter : _fighters) {
    if (fighter.IsDead || !fighter.Brain) continue;
    const ArenaFighterBrain::Decision decision = fighter.Brain->Step(dt, _views, rng);
    if (decision.Hold) {
      fighter.Controller->PointerDown(decision.Direction);
    } else {
      fighter.Controller->PointerUp();
    }
  }
}

// Fallen fighters are listed too, marked as not alive, so that view i is always roster entry i;
// leaving them out would shift the indices the brains were made with.
void VoxelArena::CollectViews(std::vector<ArenaFighterView>& views) const {
  views.clear();
  for (const Fighter& fighter : _fighters) {
    views.push_back({fighter.Character->SpinePosition(), fighter.Side, !fighter.IsDead});
  }
}

// Follows each broken part from pool to landing. While it waits its receiver is -1; when it takes
// off its voxels are booked on a receiver; when it lands the booking ends and the record goes.
void VoxelArena::TallyFlights(float dt) {
  // Longer than any part's wait in the pool (0.8-1.5 s by default), so a part that has not left
  // by then never will (no standing ally, or its body gone).
  constexpr float kGiveUpAfter = 3.0f;
  // Goes backwards, so that erasing a record moves only those already visited.
  for (size_t i = _pooledParts.size(); i-- > 0;) {
    PooledPart& pooled = _pooledParts[i];
    const bool flying = pooled.Part->IsFlying();
    if (pooled.Receiver < 0) {
      pooled.Waited += dt;
      if (flying) {
        if (_round) _round->CountSentPart();
        const int side = _fighters[static_cast<size_t>(pooled.Owner)].Side;
        if (static_cast<size_t>(side) < _receivers.size()) {
          // Books the voxels on the first receiver of the side that is not the part's own former
          // body. Counting them while still in the air keeps TakesParts from promising the same
          // room twice.
          for (int receiver : _receivers[static_cast<size_t>(side)]) {
            if (receiver == pooled.Owner) continue;
            pooled.Receiver = receiver;
            _fighters[static_cast<size_t>(receiver)].VoxelsOnTheWay += pooled.Part->VoxelsCount();
            break;
          }
        }
        // A flying part with no one to book it on falls through and its record is dropped, though
        // it has been counted as sent.
        if (pooled.Receiver >= 0) continue;
      } else if (pooled.Waited < kGiveUpAfter) {
        continue;
      }
    } else {
      // Once landed, the booking must come off: voxels that joined are now in the receiver's
      // living count, and TakesParts would count them twice.
      if (flying) continue;
      // Landed (joined, or dropped when its receiver fell meanwhile).
      _fighters[static_cast<size_t>(pooled.Receiver)].VoxelsOnTheWay -= pooled.Part->VoxelsCount();
    }
    _pooledParts.erase(_pooledParts.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

float VoxelArena::SideStrength(int side) const {
  float sum = 0.0f;
  int count = 0;
  for (const Fighter& fighter : _fighters) {
    if (fighter.Side != side) continue;
    ++count;
    const MeshVoxelization::DestructibleVoxelSkinnedMesh* mesh =
        fighter.Character->ControlDestructibleVoxelSkinnedMesh();
    if (!fighter.IsDead && mesh) sum += mesh->VoxelPartsRate();
  }
  return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

// Moves between three states: a round running, the wait after its end while _restartIn is zero or
// more, and the cleared arena while _clearedOnFrame is zero or more. Both markers go back to -1
// when their state is left.
void VoxelArena::StepRound(float dt) {
  // Between rounds: the wait after the end, then the old round's content goes at the end of the
  // frame, and the next round is built in a step of a later frame, once it is gone.
  if (_clearedOnFrame >= 0) {
    // Several fixed steps can fall in one frame, so the frame count and not the next step tells
    // when the old content is gone.
    if (GetRuntime().Time.FrameCount() <= _clearedOnFrame) return;
    _clearedOnFrame = -1;
    StartRound();
    return;
  }
  // Zero counts as a wait, so a restart delay of 0 clears the arena on the step after the round's
  // end.
  if (_restartIn >= 0.0f) {
    _restartIn -= dt;
    if (_restartIn > 0.0f) return;
    _restartIn = -1.0f;
    ClearContent();
    _clearedOnFrame = GetRuntime().Time.FrameCount();
    return;
  }
  // Goes on only in the step that ends the round. The restart delay set at the bottom then keeps
  // later steps from getting here, so a round is recorded once.
  if (!_round || !_round->Step(dt, [this](int side) { return SideStrength(side); })) return;
  const ArenaRoundRecord& record = _round->Record();
  // The list keeps a copy, because the next StartRound replaces the round that holds this record.
  _roundRecords.push_back(record);
  std::string strengths;
  for (int side = 0; side < static_cast<int>(_sideNames.size()); ++side) {
    strengths += fmt::format("{}{} {:.3f}", side == 0 ? "" : ", ", _sideNames[static_cast<size_t>(side)],
                             SideStrength(side));
  }
  engine::Log::Info(fmt::format(
      "[VoxelArena.EndRound] round {}: {} ({}) after {:.2f} s, {} parts broken, {} sent to allies, {} "
      "standing; bodies left: {}",
      record.Round, record.Winner.empty() ? std::string("draw") : record.Winner + " wins", record.EndedBy,
      record.Duration, record.PartsBroken, record.PartsSent, record.Survivors, strengths));
  _restartIn = _roundRestartDelay;
}

// Sums up the finished rounds; one still running shows only in rounds_started and in the running
// totals of parts and turret shots.
engine::Json VoxelArena::Report() const {
  engine::Json report = engine::Json::object();
  report["rounds"] = _roundRecords.size();
  report["rounds_started"] = _roundsStarted;
  engine::Json winners = engine::Json::array();
  engine::Json wins = engine::Json::object();
  // Every side starts at 0, so one that never won is still listed, and the tally below always
  // finds a number to add to.
  for (const std::string& side : _sideNames) wins[side] = 0;
  wins["draw"] = 0;
  engine::Json rounds = engine::Json::array();
  for (const ArenaRoundRecord& record : _roundRecords) {
    const std::string winner = record.Winner.empty() ? std::string("draw") : record.Winner;
    winners.push_back(winner);
    wins[winner] = wins[winner].get<int>() + 1;
    rounds.push_back(engine::WriteRecord(record));
  }
  report["winners"] = std::move(winners);
  report["wins"] = std::move(wins);
  report["parts_broken"] = _fighterPartsBroken;
  report["turret_shots"] = _turret ? _turret->ShotsFired() : 0;
  report["round_records"] = std::move(rounds);
  return report;
}

}  // namespace borehole
