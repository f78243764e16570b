#pragma once

#include <glm/mat4x4.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/MaterialPropertyBlock.h"
#include "engine/scene/Component.h"
#include "gpu_animation/GPUAnimationDataScriptableObject.h"
#include "gpu_animation/GPUAnimationFrame.h"

namespace engine {
class InstancedMeshRenderer;
class Material;
class Mesh;
class MeshFilter;
class MeshRenderer;
}  // namespace engine

namespace GPUAnimationBaker {

// Draws `_instancedNum` copies of one baked mesh, all playing the same animation, in one instanced
// draw a frame. The copies are placed when the component wakes (random points within 5 units of
// the origin, random turns) and never move. Shader values are refreshed at the fixed step; the
// scene's time reaches the shader every frame.
//
// The draw goes through an engine InstancedMeshRenderer on the same object (added when missing).
// The mesh, material and data asset are observers and must outlive the component.
class GPUAnimationControllerMeshInstanced : public engine::Component {
 public:
  GPUAnimationControllerMeshInstanced() = default;
  // Set up in code: what a template's fields would give, before the component wakes.
  GPUAnimationControllerMeshInstanced(const GPUAnimationDataScriptableObject* data, int instancedNum,
                                      int animationIndex = 0)
      : _gpuAnimationDataScriptableObject(data), _currentGPUAnimationFrameIndex(animationIndex),
        _instancedNum(instancedNum) {}

  void Awake() override;
  void FixedUpdate() override;
  void Update() override;
  void BindFields(engine::FieldReader& fields) override;

  void PlayAnimation(int index);
  void PlayAnimation(std::string_view name);
  void SetAnimationSpeed(float speed) { _animationSpeed = speed; }
  void SetAnimationOffset(float offset) { _animationOffset = offset; }
  void SetIsRuntime(bool isRuntime) { _isRuntime = isRuntime; }
  // Stores the asset only: the instances are made when the component wakes.
  void SetAnimationData(const GPUAnimationDataScriptableObject* data) { _gpuAnimationDataScriptableObject = data; }
  std::vector<std::string> AnimationNames() const;

  const std::vector<glm::mat4>& Batches() const { return _batches; }
  int CurrentAnimationInitialFrame() const { return _currentGPUAnimationInitialFrame; }
  const engine::MaterialPropertyBlock& PropertyBlock() const { return _materialPropertyBlock; }
  engine::InstancedMeshRenderer* DrawRenderer() const { return _draw; }

  const GPUAnimationDataScriptableObject* _gpuAnimationDataScriptableObject = nullptr;
  int _currentGPUAnimationFrameIndex = 0;
  const engine::Mesh* _instancedMesh = nullptr;
  const engine::Material* _instancedMaterial = nullptr;
  int _instancedNum = 20;

 private:
  void MakeCurrent(int index);

  engine::MeshRenderer* _meshRenderer = nullptr;
  engine::MeshFilter* _meshFilter = nullptr;
  engine::MaterialPropertyBlock _materialPropertyBlock;
  GPUAnimationFrame _currentGPUAnimationFrameInfo;
  int _currentGPUAnimationInitialFrame = 0;
  float _animationSpeed = 1.0f;
  float _animationOffset = 0.0f;
  std::vector<glm::mat4> _batches;
  bool _isRuntime = true;
  engine::InstancedMeshRenderer* _draw = nullptr;
  std::string _dataPath;
  int _lodLevel = 0;
};

}  // namespace GPUAnimationBaker
