#pragma once

#include <memory>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/GltfLoader.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace engine {
class Mesh;
class Rigidbody;
class SceneObject;
class SkinnedMeshRenderer;
}  // namespace engine

namespace borehole {

// The rig viewer scene ("--scene rig"): the rigged miner cycling its clips on a floor, its hands
// reaching for two moving targets through IK, and a chain of jointed boxes that a blast breaks
// every few seconds and that is hung again after. It builds its objects itself on Awake and runs on
// the engine's Update; everything it makes lives under its own object.
//
// The miner is skinned on the GPU: a SkinnedMeshRenderer with the "Skinned/Lit" shader gets the
// animator's skinning matrices each frame. With "_skinOnCpu" set he is skinned on the processor
// into an ordinary mesh instead (engine::SkinVertices), the reference the GPU path is held to.
class RigViewer : public engine::Component {
 public:
  // Seconds between a fresh chain and the blast that breaks it, and from the blast to a new chain.
  static constexpr float kBlastAfter = 4.0f;
  static constexpr float kRehangAfter = 3.0f;
  static constexpr int kChainLinks = 5;

  RigViewer();
  ~RigViewer() override;

  void Awake() override;
  void Update() override;
  void BindFields(engine::FieldReader& fields) override;

  const engine::Animator* GetAnimator() const { return _animator.get(); }
  int BlastCount() const { return _blasts; }
  int BrokenJointCount() const;
  int ChainCount() const { return _chains; }
  // The miner's renderer when he is skinned on the GPU, else null.
  const engine::SkinnedMeshRenderer* MinerRenderer() const { return _minerRenderer; }

 private:
  engine::SceneObject& MakeBox(const char* name, engine::SceneObject* parent, const glm::vec3& position,
                               const glm::vec3& size, engine::Material& material);
  void BuildAnimator();
  void HangChain();
  void Blast();
  void MoveTargets(float time);

  std::string _modelPath = "Meshes/Characters/Miner.glb";
  bool _skinOnCpu = false;
  std::unique_ptr<engine::RiggedModel> _miner;
  std::unique_ptr<engine::Animator> _animator;
  std::vector<std::unique_ptr<engine::Material>> _materials;
  engine::SceneObject* _minerRoot = nullptr;
  engine::Mesh* _minerMesh = nullptr;  // skinned on the CPU: owned by the body's MeshFilter
  engine::SkinnedMeshRenderer* _minerRenderer = nullptr;  // skinned on the GPU
  engine::SceneObject* _targets[2] = {nullptr, nullptr};
  engine::SceneObject* _chainRoot = nullptr;
  std::vector<engine::Rigidbody*> _links;
  float _time = 0.0f;
  float _chainTime = 0.0f;
  float _ikWeight = 0.0f;
  bool _blasted = false;
  int _blasts = 0;
  int _chains = 0;
  std::vector<glm::vec3> _positions;
  std::vector<glm::vec3> _normals;
};

}  // namespace borehole
