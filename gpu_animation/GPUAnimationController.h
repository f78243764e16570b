#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/render/MaterialProperties.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/scene/Component.h"
#include "gpu_animation/GPUAnimationDataScriptableObject.h"
#include "gpu_animation/GPUAnimationFrame.h"

namespace engine {
class Material;
class MeshFilter;
class MeshRenderer;
}  // namespace engine

namespace GPUAnimationBaker {

// Plays a baked character on one mesh renderer: every frame it hands the runtime shader the
// current animation, speed and offset (see GPUAnimationPlayback.h for the shader's inputs), and
// swaps the level-of-detail mesh by the main camera's distance. With `_enabledGPUInstancing` the
// values go through the renderer's property block, so every controller of one asset shares its
// runtime material and all of them draw in one instanced draw per level of detail; without it the
// renderer gets a material copy of its own.
//
// Inert until Initialize (on Awake when `_initializeOnAwake` is set). The data asset is an
// observer (a GPUAnimationDataCache keeps the ones a template names) and must outlive the
// controller.
class GPUAnimationController : public engine::Component {
 public:
  void Awake() override;
  void Update() override;
  void BindFields(engine::FieldReader& fields) override;

  // Stores the asset, and adds a mesh renderer and a mesh filter to the object where it has none.
  void Setup(const GPUAnimationDataScriptableObject* data);
  void Initialize();
  // The index must lie within the asset's animations; one outside is logged and ignored.
  void PlayAnimation(int index);
  void PlayAnimation(std::string_view name);
  void SetAnimationSpeed(float speed) { _animationSpeed = speed; }
  void SetAnimationOffset(float offset) { _animationOffset = offset; }
  void UpdateMaterialFloat(std::string_view key, float value);
  void UpdateMaterialVector(std::string_view key, const glm::vec4& value);
  std::vector<std::string> AnimationNames() const;

  bool IsInitialized() const { return _isInitialized; }
  int CurrentAnimationIndex() const { return _currentGPUAnimationFrameIndex; }
  int CurrentAnimationInitialFrame() const { return _currentGPUAnimationInitialFrame; }
  const GPUAnimationFrame& CurrentAnimation() const { return _currentGPUAnimationFrameInfo; }
  engine::MeshRenderer* Renderer() const { return _meshRenderer; }
  engine::MeshFilter* Filter() const { return _meshFilter; }
  // The level of detail the filter shows now (0 before Initialize).
  int CurrentLOD() const { return _currentLOD; }

  bool _initializeOnAwake = false;
  engine::Color _instanceBaseColor{1.0f, 1.0f, 1.0f, 1.0f};
  bool _enabledLOD = true;
  engine::MeshRenderer* _meshRenderer = nullptr;
  engine::MeshFilter* _meshFilter = nullptr;
  bool _enabledGPUInstancing = true;
  const GPUAnimationDataScriptableObject* _gpuAnimationDataScriptableObject = nullptr;
  int _currentGPUAnimationFrameIndex = 0;

 private:
  void MakeCurrent(int index);
  void WriteShaderProperties(engine::MaterialProperties& into) const;
  void UpdateLOD();

  bool _isInitialized = false;
  engine::MaterialPropertyBlock _materialPropertyBlock;
  engine::Material* _materialInstance = nullptr;
  GPUAnimationFrame _currentGPUAnimationFrameInfo;
  int _currentGPUAnimationInitialFrame = 0;
  float _animationSpeed = 1.0f;
  float _animationOffset = 0.0f;
  bool _isRuntime = false;
  int _currentLOD = 0;
  std::string _dataPath;
};

}  // namespace GPUAnimationBaker
