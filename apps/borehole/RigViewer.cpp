/*
 * Shows a rigged miner working through his clips beside a chain that is blown apart and hung
 * again. Awake loads the model and builds materials, floor, body and hand targets before the
 * animator and the chain, which depend on them. Each Update advances the chain's clock, moves the
 * targets, passes them to the animator as hand goals, steps the animator and hands its skinning
 * matrices to the renderer or to the CPU mesh. A non-null _animator is the sign that Awake got
 * through, and Update does nothing without it.
 */
#include "apps/borehole/RigViewer.h"

#include <cmath>

#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/physics3d/BoxCollider.h"
#include "engine/physics3d/ConfigurableJoint.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace borehole {
namespace {

using engine::AnimatorTransition;
using engine::AvatarIKGoal;

// The chain hangs beside the miner, at his right hand's side.
const glm::vec3 kChainTop{0.9f, 2.3f, 0.2f};
// Size plus gap puts link centres 0.28 apart, so the five links hang at heights 2.3, 2.02, 1.74,
// 1.46 and 1.18.
constexpr float kLinkSize = 0.22f;
constexpr float kLinkGap = 0.06f;

}  // namespace

RigViewer::RigViewer() = default;
RigViewer::~RigViewer() = default;

void RigViewer::BindFields(engine::FieldReader& fields) {
  fields.Field("_modelPath", _modelPath);
  fields.Field("_skinOnCpu", _skinOnCpu);
}

engine::SceneObject& RigViewer::MakeBox(const char* name, engine::SceneObject* parent, const glm::vec3& position,
                                        const glm::vec3& size, engine::Material& material) {
  // A null parent means the viewer's own object, so whatever is made here stays below it.
  engine::SceneObject& o = GetScene().CreateObject(name, parent ? &parent->GetTransform() : &GetTransform());
  o.GetTransform().SetPosition(position);
  o.GetTransform().SetLocalScale(size);
  o.AddComponent<engine::MeshFilter>().SetMesh(std::make_unique<engine::Mesh>(engine::Mesh::Cube(1.0f)));
  o.AddComponent<engine::MeshRenderer>().SetSharedMaterial(&material);
  return o;
}

// When the model fails to load, this returns before anything is built: _animator stays null and
// _links empty, so Update does nothing and BrokenJointCount gives 0.
void RigViewer::Awake() {
  const std::filesystem::path file = GetRuntime().Assets.Resolve(_modelPath);
  engine::RiggedModelLoad load = engine::LoadRiggedModel(file);
  if (!load.Ok()) {
    engine::Log::Error("[RigViewer.Awake] " + load.Error);
    return;
  }
  _miner = std::move(load.Model);

  // Each material has its own heap allocation, so the references handed out stay valid while the
  // vector grows.
  auto material = [&](const glm::vec4& colour) -> engine::Material& {
    _materials.push_back(std::make_unique<engine::Material>("Lit"));
    _materials.back()->SetColor("_BaseColor", colour);
    return *_materials.back();
  };
  engine::Material& floorMaterial = material({0.45f, 0.42f, 0.40f, 1.0f});
  engine::Material& bodyMaterial = material({1.0f, 1.0f, 1.0f, 1.0f});
  if (!_skinOnCpu) bodyMaterial.SetShader("Skinned/Lit");
  engine::Material& leftMaterial = material({0.95f, 0.25f, 0.2f, 1.0f});
  engine::Material& rightMaterial = material({0.2f, 0.85f, 0.35f, 1.0f});
  // This has to stay the last material made, because HangChain takes _materials.back() each time
  // it builds a chain.
  material({0.85f, 0.55f, 0.2f, 1.0f});  // chain links, see HangChain

  MakeBox("Floor", nullptr, {0.0f, -0.05f, 0.0f}, {6.0f, 0.1f, 4.0f}, floorMaterial)
      .AddComponent<engine::BoxCollider>();

  // The miner faces the camera, which looks along +z from in front of him.
  _minerRoot = &GetScene().CreateObject("Miner", &GetTransform());
  _minerRoot->GetTransform().SetLocalRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
  engine::SceneObject& body = GetScene().CreateObject("MinerBody", &_minerRoot->GetTransform());
  // Only the model's first mesh is shown; the CPU path in Update skins that same mesh, so the
  // vertex counts agree.
  auto mesh = std::make_unique<engine::Mesh>(engine::MakeRenderMesh(_miner->Meshes.front()));
  if (_skinOnCpu) {
    // Rigid: its vertices are rewritten every frame, and bones would only travel with them.
    mesh->SetBoneWeights({}, {});
    _minerMesh = body.AddComponent<engine::MeshFilter>().SetMesh(std::move(mesh));
    body.AddComponent<engine::MeshRenderer>().SetSharedMaterial(&bodyMaterial);
  } else {
    _minerRenderer = &body.AddComponent<engine::SkinnedMeshRenderer>();
    _minerRenderer->SetMesh(std::move(mesh));
    _minerRenderer->SetSharedMaterial(&bodyMaterial);
  }

  _targets[0] = &MakeBox("LeftHandTarget", nullptr, glm::vec3(0.0f), glm::vec3(0.09f), leftMaterial);
  _targets[1] = &MakeBox("RightHandTarget", nullptr, glm::vec3(0.0f), glm::vec3(0.09f), rightMaterial);
  for (engine::SceneObject* target : _targets) target->GetComponent<engine::MeshRenderer>()->SetCastShadows(false);

  // MoveTargets reads _minerRoot and _targets, so it can only run once both exist; time 0 puts the
  // markers at their start before the first Update.
  BuildAnimator();
  HangChain();
  MoveTargets(0.0f);
}

// idle -> walk -> run -> swing -> hit -> fall -> idle, each after a few cycles of its clip.
void RigViewer::BuildAnimator() {
  _animator = std::make_unique<engine::Animator>(_miner->Rig);
  const char* order[] = {"idle", "walk", "run", "swing", "hit", "fall"};
  const float cycles[] = {1.0f, 3.0f, 4.0f, 1.0f, 1.0f, 2.0f};
  // The transitions below name states by number, so states must be added in this order, with
  // "idle" as 0 and "fall" as 5.
  for (const char* name : order) _animator->AddState(name, _miner->FindClip(name));
  for (int i = 0; i < 6; ++i) {
    AnimatorTransition t;
    t.From = i;
    // The modulo closes the loop: from 5, (5 + 1) % 6 leads back to 0.
    t.To = (i + 1) % 6;
    t.HasExitTime = true;
    // Counted in plays of the clip, so "walk" runs three times before it gives way to "run".
    t.ExitTime = cycles[i];
    t.Duration = i == 5 ? 0.6f : 0.25f;
    _animator->AddTransition(t);
  }
  // The elbow hints keep full weight throughout; Update fades only the weight of the hand
  // positions.
  for (AvatarIKGoal goal : {AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand}) {
    _animator->SetIKHintPositionWeight(goal, 1.0f);
  }
}

void RigViewer::HangChain() {
  // The old links die with their root, which leaves the pointers in _links dangling until the
  // clear on the next line. Nothing may read _links between the two.
  if (_chainRoot) GetScene().DestroyImmediate(*_chainRoot);
  _links.clear();
  _chainRoot = &GetScene().CreateObject("Chain", &GetTransform());
  engine::Material& linkMaterial = *_materials.back();
  // The first link has no link above it, so its joint gets a null connected body; each later one
  // is tied to the link made just before it.
  engine::Rigidbody* above = nullptr;
  for (int i = 0; i < kChainLinks; ++i) {
    const glm::vec3 at = kChainTop - glm::vec3(0.0f, (kLinkSize + kLinkGap) * static_cast<float>(i), 0.0f);
    engine::SceneObject& link = MakeBox("Link", _chainRoot, at, glm::vec3(kLinkSize), linkMaterial);
    auto& rb = link.AddComponent<engine::Rigidbody>();
    rb.SetMass(0.5f);
    rb.SetAngularDrag(0.5f);
    link.AddComponent<engine::BoxCollider>();
    // The anchor is divided by the link's size because the object is scaled by it: (0.11 + 0.03) /
    // 0.22 is about 0.636, which scales back to 0.14, half the 0.28 spacing and so the middle of
    // the gap.
    auto& joint = link.AddComponent<engine::ConfigurableJoint>();
    // The anchor is the link's top edge, in its unscaled local space.
    joint.Anchor = {0.0f, (0.5f * kLinkSize + 0.5f * kLinkGap) / kLinkSize, 0.0f};
    joint.SetConnectedBody(above);
    joint.AngularXMotion = joint.AngularZMotion = engine::JointMotion::Limited;
    joint.BreakForce = 80.0f;
    _links.push_back(&rb);
    above = &rb;
  }
  // Clearing the clock and the flag together starts a new cycle; with _blasted left set, the new
  // chain would never get its own blast.
  _chainTime = 0.0f;
  _blasted = false;
  ++_chains;
}

void RigViewer::Blast() {
  // From below the chain, on the miner's side, so the links fly up and away from him.
  const glm::vec3 at = kChainTop + glm::vec3(-0.3f, -0.7f, -0.3f);
  for (engine::Rigidbody* link : _links) {
    link->AddExplosionForce(3.0f, at, 3.0f, 0.3f, engine::ForceMode::Impulse);
  }
  _blasted = true;
  ++_blasts;
}

// Counts the current chain only, so the number falls back when a new chain is hung. It relies on a
// broken joint staying on its link as a component.
int RigViewer::BrokenJointCount() const {
  int broken = 0;
  for (const engine::Rigidbody* link : _links) {
    if (link->Object().GetComponent<engine::ConfigurableJoint>()->IsBroken()) ++broken;
  }
  return broken;
}

void RigViewer::MoveTargets(float time) {
  // Two points circling in front of the miner's chest, out of phase.
  const glm::vec3 centre = _minerRoot->GetTransform().Position() + glm::vec3(0.0f, 1.25f, -0.35f);
  // At 1.3 radians a second one round takes about 4.8 seconds. The left target's x offset swings
  // between -0.42 and -0.18, the right one's between 0.18 and 0.42, so they do not cross.
  const float a = time * 1.3f;
  _targets[0]->GetTransform().SetPosition(centre + glm::vec3(-0.3f + 0.12f * std::cos(a), 0.2f * std::sin(a), 0.1f * std::sin(2 * a)));
  _targets[1]->GetTransform().SetPosition(centre + glm::vec3(0.3f + 0.12f * std::cos(a + 2.0f), 0.2f * std::sin(a + 2.0f),
                                                             0.1f * std::cos(a)));
}

void RigViewer::Update() {
  if (!_animator) return;
  const float dt = GetRuntime().Time.DeltaTime();
  _time += dt;
  _chainTime += dt;
  // The blast comes at 4 seconds and the new chain at 7, where HangChain zeroes the clock.
  // _blasted keeps the blast to one per chain.
  if (!_blasted && _chainTime >= kBlastAfter) Blast();
  if (_blasted && _chainTime >= kBlastAfter + kRehangAfter) HangChain();

  MoveTargets(_time);
  // The hands follow the targets while the miner stands or walks, and let go for the rest.
  const std::string_view state = _animator->CurrentStateInfo().Name;
  const float wanted = (state == "idle" || state == "walk") && !_animator->IsInTransition() ? 1.0f : 0.0f;
  // Closes a share of the gap each frame, about 0.067 of it at 60 frames a second. The cap at 1
  // keeps a frame longer than 0.25 seconds from overshooting the wanted weight.
  _ikWeight += (wanted - _ikWeight) * std::min(1.0f, dt * 4.0f);
  const engine::Transform& root = _minerRoot->GetTransform();
  // He is turned to face the camera, so his left hand is on the world's -x side, with target 0.
  const AvatarIKGoal goals[2] = {AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand};
  for (int i = 0; i < 2; ++i) {
    // Goals are given in the miner's own space. His half turn makes his +x the world's -x, which
    // is why the left elbow's hint below goes to +0.6.
    const glm::vec3 target = root.InverseTransformPoint(_targets[i]->GetTransform().Position());
    _animator->SetIKPosition(goals[i], target);
    _animator->SetIKPositionWeight(goals[i], _ikWeight);
    // Elbows out to the side and back.
    _animator->SetIKHintPosition(goals[i], target + glm::vec3(i == 0 ? 0.6f : -0.6f, -0.4f, -0.5f));
  }
  // The goals and weights must be set before this call to count in this frame's pose, and the
  // matrices read below come from it.
  _animator->Update(dt);

  if (_minerRenderer) {
    _minerRenderer->SetBoneMatrices(_animator->SkinningMatrices());
  } else {
    // Skinning starts from the loaded mesh each time, not from last frame's result, so errors do
    // not build up.
    engine::SkinVertices(_miner->Meshes.front(), _animator->SkinningMatrices(), _positions, &_normals);
    _minerMesh->SetVertices(_positions);
    _minerMesh->SetNormals(_normals);
  }
}

}  // namespace borehole
