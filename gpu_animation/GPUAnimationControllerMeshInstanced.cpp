/*
 * Scatters copies of one baked mesh when the component wakes and draws them all with one shared
 * property block. Awake resolves the asset, mesh and material, finds or adds the
 * InstancedMeshRenderer, then builds the matrices. FixedUpdate writes the animation values into
 * the block, and Update adds the time and hands the block to the draw. A new animation, speed or
 * offset therefore shows only after the next fixed step. Update uses the draw renderer unchecked,
 * so Awake has to run first.
 */
#include "gpu_animation/GPUAnimationControllerMeshInstanced.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/InstancedMeshRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "gpu_animation/GPUAnimationDataCache.h"
#include "gpu_animation/GPUAnimationPlayback.h"

namespace GPUAnimationBaker {

namespace P = BakedShaderProperties;

void GPUAnimationControllerMeshInstanced::BindFields(engine::FieldReader& fields) {
  fields.Field("_gpuAnimationDataScriptableObject", _dataPath);
  fields.Field("_currentGPUAnimationFrameIndex", _currentGPUAnimationFrameIndex);
  fields.Field("_instancedNum", _instancedNum, 0, 100000);
  // The mesh and material of a template: the asset's level of detail and its runtime material.
  fields.Field("_lodLevel", _lodLevel, 0, 16);
  fields.Field("_isRuntime", _isRuntime);
}

// Whatever was set in code stays: the path is used only when no asset is set, and the asset's mesh
// and material fill in only where those pointers are null.
void GPUAnimationControllerMeshInstanced::Awake() {
  if (!_dataPath.empty() && !_gpuAnimationDataScriptableObject) {
    try {
      _gpuAnimationDataScriptableObject = &GPUAnimationDataCache::Of(GetScene()).Load(_dataPath);
    } catch (const GPUAnimationDataError& e) {
      engine::Log::Error(std::string("[GPUAnimationControllerMeshInstanced.Awake] ") + e.what());
    }
  }
  const GPUAnimationDataScriptableObject* data = _gpuAnimationDataScriptableObject;
  // A level past the end of the list is skipped, and the mesh pointer stays null.
  if (data && !_instancedMesh && _lodLevel < static_cast<int>(data->GPUAnimationMeshLODSettings.size())) {
    _instancedMesh = data->GPUAnimationMeshLODSettings[static_cast<size_t>(_lodLevel)].LODMesh;
  }
  if (data && !_instancedMaterial) _instancedMaterial = data->RuntimeMaterial;

  // Optional, unlike the draw renderer: when the object has a mesh renderer, FixedUpdate starts
  // from its block and writes the result back to it.
  _meshRenderer = Object().GetComponent<engine::MeshRenderer>();
  _meshFilter = Object().GetComponent<engine::MeshFilter>();
  _materialPropertyBlock.Clear();
  _draw = Object().GetComponent<engine::InstancedMeshRenderer>();
  if (!_draw) _draw = &Object().AddComponent<engine::InstancedMeshRenderer>();
  _draw->SetMesh(_instancedMesh, 0);
  _draw->SetMaterial(_instancedMaterial);
  _draw->SetReceiveShadows(false);
  // Without an asset the draw renderer exists but gets no matrices.
  if (!data) return;
  // An index out of range is passed over without a log line, unlike in PlayAnimation, and the
  // first frame stays 0.
  if (_currentGPUAnimationFrameIndex >= 0 &&
      _currentGPUAnimationFrameIndex < static_cast<int>(data->GPUAnimationFrames.size())) {
    MakeCurrent(_currentGPUAnimationFrameIndex);
  }
  engine::Random& random = GetRuntime().Rng;
  for (int i = 0; i < _instancedNum; ++i) {
    // A point inside the unit sphere, by rejection, then three Euler angles in x, y, z order.
    glm::vec3 p;
    // Draws from the enclosing cube until the point falls in the sphere, which keeps the spread
    // even. (0.9, 0.9, 0) has squared length 1.62 and is drawn again. The sphere fills about 52%
    // of the cube, so two tries are typical.
    do {
      p = {random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f)};
    } while (glm::dot(p, p) > 1.0f);
    // Separate statements fix the order of the three draws; as arguments of one call their order
    // would be unspecified, and the same random sequence could give different turns.
    const float x = random.Range(-180.0f, 180.0f);
    const float y = random.Range(-180.0f, 180.0f);
    const float z = random.Range(-180.0f, 180.0f);
    const glm::quat rotation = glm::quat(glm::radians(glm::vec3(x, y, z)));
    // The copy turns about its own origin first and is then moved. Scaling by 5 widens the unit
    // sphere: (0, 0.6, 0) lands 3 units up.
    _batches.push_back(glm::translate(glm::mat4(1.0f), p * 5.0f) * glm::mat4_cast(rotation));
  }
  _draw->Matrices() = _batches;
}

// The bone count and bone texture are not written here, because Create puts them on the asset's
// material; another material set in code has to carry its own. Switching `_isRuntime` off freezes
// the values at their last state.
void GPUAnimationControllerMeshInstanced::FixedUpdate() {
  if (!_isRuntime || !_gpuAnimationDataScriptableObject) return;
  const GPUAnimationDataScriptableObject& data = *_gpuAnimationDataScriptableObject;
  if (_meshRenderer) _meshRenderer->GetPropertyBlock(_materialPropertyBlock);
  _materialPropertyBlock.SetFloat(P::kAnimationSpeed, _animationSpeed);
  _materialPropertyBlock.SetFloat(P::kTimeOffset, _animationOffset);
  _materialPropertyBlock.SetFloat(P::kFPS, data.FPS);
  _materialPropertyBlock.SetFloat(P::kTotalDuration, data.TotalDuration);
  _materialPropertyBlock.SetFloat(P::kTotalFrames, data.TotalFrames);
  _materialPropertyBlock.SetFloat(P::kInitialFrame, static_cast<float>(_currentGPUAnimationInitialFrame));
  _materialPropertyBlock.SetFloat(P::kFrames, static_cast<float>(_currentGPUAnimationFrameInfo.Frames));
  _materialPropertyBlock.SetFloat(P::kTextureWidth, static_cast<float>(data.TextureWidth));
  _materialPropertyBlock.SetFloat(P::kTextureHeight, static_cast<float>(data.TextureHeight));
  if (_meshRenderer) _meshRenderer->SetPropertyBlock(_materialPropertyBlock);
}

// Does not look at `_isRuntime`, so the time keeps advancing in the block even while FixedUpdate
// leaves the other values alone.
void GPUAnimationControllerMeshInstanced::Update() {
  // The draw itself: one instanced draw of every matrix, with the block's values.
  _materialPropertyBlock.SetFloat(P::kTime, GetRuntime().Time.Time());
  _draw->SetPropertyBlock(_materialPropertyBlock);
}

// A bad index is logged and the current animation stays.
void GPUAnimationControllerMeshInstanced::PlayAnimation(int index) {
  const GPUAnimationDataScriptableObject* data = _gpuAnimationDataScriptableObject;
  if (data && data->CheckAnimationIndex(index, "GPUAnimationControllerMeshInstanced", Object().Name())) MakeCurrent(index);
}

void GPUAnimationControllerMeshInstanced::PlayAnimation(std::string_view name) {
  const GPUAnimationDataScriptableObject* data = _gpuAnimationDataScriptableObject;
  if (!data) {
    // Nothing to look the name up in; said the same way as a name that is not there.
    engine::Log::Error("[GPUAnimationController] animation is not found - obj name: " + Object().Name() +
                       ", animation name: " + std::string(name));
    return;
  }
  const int index = data->FindAnimationOrLog(name, Object().Name());
  if (index >= 0) MakeCurrent(index);
}

// Expects a checked index and a set asset. The three members change together, so FixedUpdate sends
// a first frame and a frame count that belong to the same animation.
void GPUAnimationControllerMeshInstanced::MakeCurrent(int index) {
  _currentGPUAnimationFrameIndex = index;
  _currentGPUAnimationInitialFrame = _gpuAnimationDataScriptableObject->InitialFrameOf(index);
  _currentGPUAnimationFrameInfo = _gpuAnimationDataScriptableObject->GPUAnimationFrames[static_cast<size_t>(index)];
}

std::vector<std::string> GPUAnimationControllerMeshInstanced::AnimationNames() const {
  return _gpuAnimationDataScriptableObject ? _gpuAnimationDataScriptableObject->AnimationNames() : std::vector<std::string>();
}

}  // namespace GPUAnimationBaker
