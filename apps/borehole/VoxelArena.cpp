/*
 * Fills a scene with destructible voxel models and turns presses into blasts that damage them. A
 * press becomes a ray, the ray a world point, and Blast broadcasts a radial force from there; the
 * arena's own subscription receives it and applies damage to living parts and a push to loose
 * debris. A force sent through Broadcaster() by other code takes the same path. Place adds every
 * model to _meshes, the list that picking, damage and the counts all walk. Awake must create the
 * debris root and the materials before the first Place, which hands them to each model.
 */
#include "apps/borehole/VoxelArena.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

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
#include "game/PhysicsRoot.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"
#include "voxel/DestructibleVoxelStaticMesh.h"

namespace borehole {

namespace {

// The radius of a sphere around a part's box, for picking it with a ray.
float PickRadius(const MeshVoxelization::DestructibleVoxelParts& part) {
  // A part whose collider is not a box, or that has none, gets a small fixed radius so that it can
  // still be picked.
  const auto* box = dynamic_cast<const engine::BoxCollider*>(part.Collider());
  if (!box) return 0.05f;
  // The lengths of the matrix's first three columns are the world scale along each axis, parents
  // included.
  const glm::mat4 world = box->GetTransform().LocalToWorldMatrix();
  const glm::vec3 scale(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                        glm::length(glm::vec3(world[2])));
  // Half the box's diagonal, so the sphere encloses the whole box: a world size of 0.2 by 0.2 by
  // 0.1 has a diagonal of 0.3 and gives 0.15.
  return 0.5f * glm::length(box->Size() * scale);
}

// Distance along the ray to the sphere, or a negative value when it misses.
float RaySphere(const engine::Ray& ray, const glm::vec3& centre, float radius) {
  // Solves t * t + 2 * b * t + c = 0, which holds only for a ray direction of length 1. With the
  // centre 5 ahead and a radius of 1, b is -5, c is 24 and h is 1, so the distance is 4.
  const glm::vec3 oc = ray.Origin - centre;
  const float b = glm::dot(oc, ray.Direction);
  const float c = glm::dot(oc, oc) - radius * radius;
  const float h = b * b - c;
  if (h < 0.0f) return -1.0f;
  // This is the nearer crossing. It is also negative when the ray starts inside the sphere or the
  // sphere lies behind it, so the caller accepts only values above zero.
  return -b - std::sqrt(h);
}

}  // namespace

VoxelArena::VoxelArena() = default;
VoxelArena::~VoxelArena() = default;

void VoxelArena::BindFields(engine::FieldReader& fields) {
  fields.Field("_props", _props);
  fields.Field("_miners", _miners);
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

void VoxelArena::Awake() {
  engine::Scene& scene = GetScene();
  // Loose parts and dust of every model collect here; published before any model is made, since
  // models look it up as they are set up.
  _physicsRoot = &scene.CreateObject("PhysicsRoot", &GetTransform()).AddComponent<Game::PhysicsRoot>();
  Utilities::ServiceLocator::Register(_physicsRoot, true);

  _partsMaterial = std::make_unique<engine::Material>(_partsShader);
  _partsMaterial->SetName("VoxelParts");
  if (!_partsTexture.empty()) {
    // A texture that cannot be loaded is logged and the arena carries on with the material lacking
    // its base map.
    try {
      _partsMaterial->SetTexture("_BaseMap",
                                 &engine::RenderAssetsSystem::Of(scene).GetTexture(_partsTexture));
    } catch (const engine::AssetError& e) {
      engine::Log::Error(std::string("[VoxelArena.Awake] ") + e.what());
    }
  }

  // With no trail shader _trailMaterial stays null, and Place passes that null on to the parts.
  if (!_trailShader.empty()) {
    _trailMaterial = std::make_unique<engine::Material>(_trailShader);
    _trailMaterial->SetName("VoxelPartsTrail");
    _trailMaterial->SetColor("_BaseColor", _trailColor);
    // Drawn after the opaque scene and blended, so a streak of dust does not hide what is behind it.
    _trailMaterial->SetRenderQueue(3000);
  }

  // The handler captures this, so the subscription must not outlast the arena; OnDestroy resets
  // it.
  _radialForceSubscription = _broadcaster.OnReceivedRadialForce.Subscribe(
      [this](const Game::RadialForceData& data) { OnReceivedRadialForceHandler(data); });

  for (const Placement& prop : _props) AddProp(prop);
  for (const Placement& miner : _miners) AddMiner(miner);
}

MeshVoxelization::DestructibleVoxelMesh& VoxelArena::AddProp(const Placement& placement) {
  return Place(placement, "Crate");
}

MeshVoxelization::DestructibleVoxelSkinnedMesh& VoxelArena::AddMiner(const Placement& placement) {
  // One loaded rig serves all miners. A failure is remembered, so later miners neither load the
  // file again nor repeat the error.
  if (!_rig && !_rigFailed) {
    engine::RiggedModelLoad load = engine::LoadRiggedModel(GetRuntime().Assets.Resolve(_rigPath));
    if (!load.Ok()) {
      engine::Log::Error("[VoxelArena.AddMiner] " + load.Error + "; the miners stand still");
      _rigFailed = true;
    }
    _rig = std::move(load.Model);
  }
  // The cast throws std::bad_cast if the placement names a model that is not skinned, so a miner's
  // Model must be a skinned one.
  auto& mesh = dynamic_cast<MeshVoxelization::DestructibleVoxelSkinnedMesh&>(Place(placement, "Miner"));
  _minersMeshes.push_back(&mesh);
  // Without a rig the miner still stands in _meshes and can be blasted; it just gets no entry in
  // _rigs and so no animation.
  if (!_rig) return mesh;
  MinerRig rig;
  rig.Mesh = &mesh;
  rig.Animator = std::make_unique<engine::Animator>(_rig->Rig);
  rig.Animator->AddState("idle", _rig->FindClip(_idleClip));
  // Miners that breathe in step look like one; each starts somewhere else in the cycle.
  rig.Animator->Play("idle", GetRuntime().Rng.Range(0.0f, 1.0f));
  const engine::Skeleton& skeleton = _rig->Rig;
  // The list is indexed like the skeleton, one slot a bone, so it lines up with the pose that
  // AnimateMiners copies out.
  rig.Bones.assign(static_cast<size_t>(skeleton.BoneCount()), nullptr);
  for (MeshVoxelization::DestructibleVoxelBone* bone : mesh.VoxelBones()) {
    // Bones are paired by object name. A voxel bone the skeleton does not know is left out, and a
    // skeleton bone without a voxel bone keeps its null slot.
    const int index = skeleton.FindBone(bone->Object().Name());
    if (index >= 0) rig.Bones[static_cast<size_t>(index)] = &bone->GetTransform();
  }
  _rigs.push_back(std::move(rig));
  return mesh;
}

MeshVoxelization::DestructibleVoxelMesh& VoxelArena::Place(const Placement& placement,
                                                           const char* fallbackModel) {
  // An empty Model falls back to the caller's default, "Crate" for props and "Miner" for miners.
  const std::string model = placement.Model.empty() ? fallbackModel : placement.Model;
  engine::SceneObject& object =
      MeshVoxelization::DestructibleVoxelMesh::InstantiateMesh(GetScene(), model, &GetTransform());
  object.GetTransform().SetLocalPosition(placement.Position);
  object.GetTransform().SetLocalRotation(
      glm::angleAxis(glm::radians(placement.Yaw), glm::vec3(0.0f, 1.0f, 0.0f)));

  auto* mesh = object.GetComponent<MeshVoxelization::DestructibleVoxelMesh>();
  // Starts from the model's own settings and replaces only the material and the trail values, so
  // the rest of its part setup is kept.
  MeshVoxelization::DestructibleVoxelPartsAttributes parts = mesh->PartsAttributes();
  parts.Material = _partsMaterial.get();
  parts.TrailMaterial = _trailMaterial.get();
  parts.TrailAliveTime = _trailAliveTime;
  parts.TrailMinVertexPosition = _trailMinVertexPosition;
  parts.TrailStartWidth = _trailStartWidth;
  parts.TrailEndWidth = _trailEndWidth;
  // The two kinds of model take different attribute types, hence the two branches. Both send loose
  // pieces to the arena's debris root, which is where the blast handler looks for them.
  if (auto* skinned = dynamic_cast<MeshVoxelization::DestructibleVoxelSkinnedMesh*>(mesh)) {
    MeshVoxelization::DestructibleVoxelSkinnedMeshAttributes attributes = skinned->SkinnedMeshAttributes();
    attributes.PhysicsParent = &_physicsRoot->GetTransform();
    skinned->Initialize(&attributes, nullptr, &parts);
  } else if (auto* prop = dynamic_cast<MeshVoxelization::DestructibleVoxelStaticMesh*>(mesh)) {
    // The prop's substance set it up as it was made; this gives its parts the arena's material.
    MeshVoxelization::DestructibleVoxelStaticMeshAttributes attributes = prop->StaticMeshAttributes();
    attributes.PhysicsParent = &_physicsRoot->GetTransform();
    prop->Initialize(&attributes, &parts);
  }
  _meshes.push_back(mesh);
  return *mesh;
}

void VoxelArena::OnDestroy() {
  _radialForceSubscription.Reset();
  // Withdrawn only while the registered root is still this arena's own, so a root that something
  // else has published since is left in place.
  if (Utilities::ServiceLocator::Resolve<Game::PhysicsRoot>() == _physicsRoot) {
    Utilities::ServiceLocator::Remove<Game::PhysicsRoot>();
  }
}

void VoxelArena::Update() {
  // 1. The pointer: a press (mouse or first touch) blasts where it lands.
  const engine::Input& input = GetRuntime().Input;
  // The mouse is asked first and the touch only otherwise, so a press reported as both makes one
  // blast. A held button or finger makes no more.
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
    for (size_t i = 0; i < pose.size(); ++i) _poseRotations[i] = pose[i].Rotation;
    // All at once: the parts and voxels below the bones are stamped once per pose, not per bone.
    engine::Transform::SetLocalRotations(rig.Mesh->GetTransform(), rig.Bones, _poseRotations);
  }
}

bool VoxelArena::BlastAtScreenPoint(const glm::vec2& screen) {
  const engine::Camera* camera = engine::Camera::Main(GetScene());
  if (!camera) return false;
  const engine::Ray ray = camera->ScreenPointToRay(screen);
  // A negative value means nothing has been hit yet. Parts are compared by distance along the ray,
  // so the nearest one wins whichever model it belongs to.
  float best = -1.0f;
  for (const MeshVoxelization::DestructibleVoxelMesh* mesh : _meshes) {
    if (mesh->IsDead()) continue;
    for (const MeshVoxelization::DestructibleVoxelParts* part : mesh->AliveVoxelParts()) {
      const float t = RaySphere(ray, part->WorldCenterPosition(), PickRadius(*part));
      if (t > 0.0f && (best < 0.0f || t < best)) best = t;
    }
  }
  // The floor is the plane y = 0.
  if (best < 0.0f && ray.Direction.y < -1e-4f) best = -ray.Origin.y / ray.Direction.y;
  // The floor is tried only when no part was hit, and a level or rising ray cannot reach it, so
  // such a press makes no blast. From a height of 3 with a direction y of -0.6, the floor lies 5
  // along the ray.
  if (best < 0.0f) return false;
  Blast(ray.GetPoint(best));
  return true;
}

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
  // Sent through the broadcaster instead of calling the handler directly, so other subscribers
  // hear of the blast too.
  _broadcaster.SendRadialForce(data);
}

void VoxelArena::OnReceivedRadialForceHandler(const Game::RadialForceData& data) {
  // The falloff below divides by the radius, so a zero radius has to stop here.
  if (data.ForceRadius <= 0.0f) return;
  engine::Random& rng = GetRuntime().Rng;
  // The push comes from a point below the blast, so pieces fly up and out.
  const glm::vec3 pushFrom = data.ForceOrigin - glm::vec3(0.0f, data.UpwardsModifier, 0.0f);
  for (MeshVoxelization::DestructibleVoxelMesh* mesh : _meshes) {
    if (mesh->IsDead()) continue;
    // Copied: a break changes the list (neighbours, bones, death).
    const std::vector<MeshVoxelization::DestructibleVoxelParts*> parts = mesh->AliveVoxelParts();
    for (MeshVoxelization::DestructibleVoxelParts* part : parts) {
      // Checked again for each part, because breaking an earlier one in the copied list may have
      // destroyed this one as well.
      if (part->IsDestructed() || !part->AllowReceiveDamage()) continue;
      const glm::vec3 centre = part->WorldCenterPosition();
      const float distance = glm::length(centre - data.ForceOrigin);
      if (distance > data.ForceRadius) continue;
      // Full strength at the centre, fading evenly to nothing at the rim. With the default radius
      // of 0.6, a part 0.15 away gets 0.75 of it: 120 damage out of 160 and a force of 4.5 out of
      // 6.
      const float falloff = 1.0f - distance / data.ForceRadius;
      MeshVoxelization::DamageData hit;
      hit.Damage = data.Damage * falloff;
      // Strength is measured from the blast itself but direction from the lowered point. A part
      // 0.4 to the side at the blast's height, with a modifier of 0.3, has a length of 0.5 and is
      // pushed along (0.8, 0.6): outward and up.
      const glm::vec3 away = centre - pushFrom;
      const float length = glm::length(away);
      // A part exactly at the push point has no direction of its own and goes straight up, which
      // avoids dividing by zero.
      const glm::vec3 direction = length > 0.00001f ? away / length : glm::vec3(0.0f, 1.0f, 0.0f);
      hit.Force = direction * (data.ForcePower * falloff);
      hit.ForceMode = data.ForceMode;
      // A random spin that fades with distance like the push; at the defaults it is at most 0.12
      // on each axis.
      hit.Torque = glm::vec3(rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f)) *
                   (0.02f * data.ForcePower * falloff);
      hit.HitPosition = data.ForceOrigin;
      part->ApplyDamage(hit);
    }
  }
  // Debris already loose is thrown about too.
  for (engine::Transform* child : _physicsRoot->GetTransform().Children()) {
    // Children without a body and kinematic ones are passed over. The call below gets the blast's
    // true origin, since the upwards modifier goes in as its own argument and would count twice
    // with pushFrom.
    auto* body = child->Object().GetComponent<engine::Rigidbody>();
    if (body && !body->IsKinematic()) {
      body->AddExplosionForce(data.ForcePower, data.ForceOrigin, data.ForceRadius, data.UpwardsModifier,
                              data.ForceMode);
    }
  }
}

int VoxelArena::BrokenPartsCount() const {
  int broken = 0;
  for (const MeshVoxelization::DestructibleVoxelMesh* mesh : _meshes) {
    // Dead models stay in _meshes, so their lost parts keep counting towards the total.
    broken += static_cast<int>(mesh->VoxelParts().size()) - mesh->AliveVoxelPartsCount();
  }
  return broken;
}

int VoxelArena::DeadCount() const {
  return static_cast<int>(
      std::count_if(_meshes.begin(), _meshes.end(), [](const auto* m) { return m->IsDead(); }));
}

std::vector<glm::vec3> VoxelArena::Targets() const {
  std::vector<glm::vec3> targets;
  for (const MeshVoxelization::DestructibleVoxelMesh* mesh : _meshes) {
    // Skipping models with no living parts also keeps the average below from dividing by zero.
    if (mesh->IsDead() || mesh->AliveVoxelParts().empty()) continue;
    glm::vec3 sum(0.0f);
    for (const MeshVoxelization::DestructibleVoxelParts* part : mesh->AliveVoxelParts())
      sum += part->WorldCenterPosition();
    // The plain mean of the living parts' centres, so the target shifts as parts break: with parts
    // left at heights 0.5 and 1.5 it sits at 1.0.
    targets.push_back(sum / static_cast<float>(mesh->AliveVoxelParts().size()));
  }
  return targets;
}

}  // namespace borehole
