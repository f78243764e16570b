/*
 * Plays one baked character on its own mesh renderer and filter. Template fields or Setup supply
 * the data asset, Initialize puts the asset's material and first mesh on the object, and each
 * Update then writes the playback values and picks a mesh by camera distance. Playing an animation
 * only changes the stored index, first frame and frame record, so the shader sees the change at
 * the next Update. Values travel through the property block or through a material instance, and
 * Initialize prepares just one of the two, so `_enabledGPUInstancing` has to be settled before it
 * runs.
 */
#include "gpu_animation/GPUAnimationController.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "gpu_animation/GPUAnimationDataCache.h"
#include "gpu_animation/GPUAnimationPlayback.h"

namespace GPUAnimationBaker {

namespace P = BakedShaderProperties;

void GPUAnimationController::BindFields(engine::FieldReader& fields) {
  fields.Field("_initializeOnAwake", _initializeOnAwake);
  fields.Field("_instanceBaseColor", _instanceBaseColor);
  fields.Field("_enabledLOD", _enabledLOD);
  fields.Field("_enabledGPUInstancing", _enabledGPUInstancing);
  fields.Field("_gpuAnimationDataScriptableObject", _dataPath);
  fields.Field("_currentGPUAnimationFrameIndex", _currentGPUAnimationFrameIndex);
  fields.Field("_animationSpeed", _animationSpeed);
  fields.Field("_animationOffset", _animationOffset);
}

// An asset already set in code wins over the template's path. When loading throws, the error is
// logged and the pointer stays null, so an Initialize requested here logs "invalid data" and
// leaves the controller inert.
void GPUAnimationController::Awake() {
  if (!_dataPath.empty() && !_gpuAnimationDataScriptableObject) {
    try {
      _gpuAnimationDataScriptableObject = &GPUAnimationDataCache::Of(GetScene()).Load(_dataPath);
    } catch (const GPUAnimationDataError& e) {
      engine::Log::Error(std::string("[GPUAnimationController.Awake] ") + e.what());
    }
  }
  if (_initializeOnAwake) Initialize();
}

// Existing components are reused and new ones added only where none is found. The asset's material
// and mesh are not applied here but in Initialize, which does nothing once it has succeeded, so
// Setup belongs before it.
void GPUAnimationController::Setup(const GPUAnimationDataScriptableObject* data) {
  _gpuAnimationDataScriptableObject = data;
  if (!_meshRenderer) {
    _meshRenderer = Object().GetComponent<engine::MeshRenderer>();
    if (!_meshRenderer) _meshRenderer = &Object().AddComponent<engine::MeshRenderer>();
  }
  if (!_meshFilter) {
    _meshFilter = Object().GetComponent<engine::MeshFilter>();
    if (!_meshFilter) _meshFilter = &Object().AddComponent<engine::MeshFilter>();
  }
}

// Each early return comes before the flags are set, so a call that failed for want of an asset or
// a component can be repeated after Setup.
void GPUAnimationController::Initialize() {
  if (_isInitialized) return;
  const GPUAnimationDataScriptableObject* data = _gpuAnimationDataScriptableObject;
  if (!data) {
    engine::Log::Error("invalid data");
    return;
  }
  if (!_meshRenderer) _meshRenderer = Object().GetComponent<engine::MeshRenderer>();
  if (!_meshFilter) _meshFilter = Object().GetComponent<engine::MeshFilter>();
  if (!_meshRenderer || !_meshFilter) {
    engine::Log::Error("[GPUAnimationController.Initialize] " + Object().Name() + " has no mesh renderer or mesh filter");
    return;
  }
  _meshRenderer->SetSharedMaterial(data->RuntimeMaterial);
  // The shadow pass draws meshes as they are stored, in the bind pose: a baked character would
  // throw the shadow of a figure standing with its arms out.
  _meshRenderer->SetCastShadows(false);
  // An asset without levels leaves the filter's own mesh in place.
  if (!data->GPUAnimationMeshLODSettings.empty()) _meshFilter->SetSharedMesh(data->GPUAnimationMeshLODSettings[0].LODMesh);
  _currentLOD = 0;
  if (_enabledGPUInstancing) {
    _materialPropertyBlock.Clear();
  } else {
    // Fetched after SetSharedMaterial, so that the instance comes from the asset's runtime
    // material and not from whatever the renderer held before.
    _materialInstance = &_meshRenderer->GetMaterial(0);
  }
  _isRuntime = true;
  _isInitialized = true;
  // With one level there is nothing to swap. With none, this also keeps UpdateLOD from indexing an
  // empty list.
  if (data->GPUAnimationMeshLODSettings.size() <= 1) _enabledLOD = false;
  // Goes through the checked call because the index may come from a template. A bad index is
  // logged, and the controller still counts as initialized, with first frame 0.
  PlayAnimation(_currentGPUAnimationFrameIndex);
}

void GPUAnimationController::PlayAnimation(int index) {
  const GPUAnimationDataScriptableObject* data = _gpuAnimationDataScriptableObject;
  if (data && data->CheckAnimationIndex(index, "GPUAnimationController", Object().Name())) MakeCurrent(index);
}

void GPUAnimationController::PlayAnimation(std::string_view name) {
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

// The index must already be checked, since the list is read without a bounds test. The first frame
// is the sum of the frame counts before it: with animations of 30, 20 and 40 frames, index 2
// starts at frame 50.
void GPUAnimationController::MakeCurrent(int index) {
  _currentGPUAnimationFrameIndex = index;
  _currentGPUAnimationInitialFrame = _gpuAnimationDataScriptableObject->InitialFrameOf(index);
  _currentGPUAnimationFrameInfo = _gpuAnimationDataScriptableObject->GPUAnimationFrames[static_cast<size_t>(index)];
}

std::vector<std::string> GPUAnimationController::AnimationNames() const {
  return _gpuAnimationDataScriptableObject ? _gpuAnimationDataScriptableObject->AnimationNames() : std::vector<std::string>();
}

// Takes the base type so that one list of values serves both the property block and the material
// instance. The asset is dereferenced unchecked; Update tests it before calling.
void GPUAnimationController::WriteShaderProperties(engine::MaterialProperties& into) const {
  const GPUAnimationDataScriptableObject& data = *_gpuAnimationDataScriptableObject;
  into.SetFloat(P::kBoneCount, static_cast<float>(data.BoneCount));
  into.SetFloat(P::kAnimationSpeed, _animationSpeed);
  into.SetFloat(P::kTimeOffset, _animationOffset);
  into.SetFloat(P::kFPS, data.FPS);
  into.SetFloat(P::kTotalDuration, data.TotalDuration);
  into.SetFloat(P::kTotalFrames, data.TotalFrames);
  into.SetFloat(P::kInitialFrame, static_cast<float>(_currentGPUAnimationInitialFrame));
  into.SetFloat(P::kFrames, static_cast<float>(_currentGPUAnimationFrameInfo.Frames));
  into.SetFloat(P::kTextureWidth, static_cast<float>(data.TextureWidth));
  into.SetFloat(P::kTextureHeight, static_cast<float>(data.TextureHeight));
  into.SetColor(P::kCustomColor, _instanceBaseColor);
  into.SetFloat(P::kTime, GetRuntime().Time.Time());
}

void GPUAnimationController::Update() {
  if (!_isRuntime || !_gpuAnimationDataScriptableObject) return;
  if (_enabledGPUInstancing) {
    // Read, change, write back: the renderer's block is the starting point, so these writes add to
    // what it holds.
    _meshRenderer->GetPropertyBlock(_materialPropertyBlock);
    WriteShaderProperties(_materialPropertyBlock);
    _meshRenderer->SetPropertyBlock(_materialPropertyBlock);
  } else if (_materialInstance) {
    WriteShaderProperties(*_materialInstance);
  }
  UpdateLOD();
}

// Validate keeps thresholds from decreasing, so the walk can stop at the first one not passed.
// Distances are compared squared, which spares a square root. With thresholds 0, 10 and 25 and a
// distance of 12, 144 is above 100 but not above 625, so level 1 is chosen. A distance equal to a
// threshold stays on the nearer level, and level 0's threshold is not read.
void GPUAnimationController::UpdateLOD() {
  const engine::Camera* camera = engine::Camera::Main(GetScene());
  if (!camera || !_enabledLOD) return;
  const auto& lods = _gpuAnimationDataScriptableObject->GPUAnimationMeshLODSettings;
  const glm::vec3 d = camera->GetTransform().Position() - GetTransform().Position();
  const float distanceSquared = glm::dot(d, d);
  size_t chosen = 0;
  for (size_t l = 1; l < lods.size(); ++l) {
    const float threshold = lods[l].ThresholdDistance;
    if (distanceSquared > threshold * threshold) {
      chosen = l;
    } else {
      break;
    }
  }
  _currentLOD = static_cast<int>(chosen);
  // The filter is touched only when the level's mesh differs from the one shown.
  if (_meshFilter->SharedMesh() != lods[chosen].LODMesh) _meshFilter->SetSharedMesh(lods[chosen].LODMesh);
}

// Without instancing this does nothing until Initialize has made the material instance; with
// instancing it needs only the renderer. A key that WriteShaderProperties also writes is
// overwritten at the next Update.
void GPUAnimationController::UpdateMaterialFloat(std::string_view key, float value) {
  if (_enabledGPUInstancing) {
    if (!_meshRenderer) return;
    _meshRenderer->GetPropertyBlock(_materialPropertyBlock);
    _materialPropertyBlock.SetFloat(key, value);
    _meshRenderer->SetPropertyBlock(_materialPropertyBlock);
  } else if (_materialInstance) {
    _materialInstance->SetFloat(key, value);
  }
}

void GPUAnimationController::UpdateMaterialVector(std::string_view key, const glm::vec4& value) {
  if (_enabledGPUInstancing) {
    if (!_meshRenderer) return;
    _meshRenderer->GetPropertyBlock(_materialPropertyBlock);
    _materialPropertyBlock.SetVector(key, value);
    _meshRenderer->SetPropertyBlock(_materialPropertyBlock);
  } else if (_materialInstance) {
    _materialInstance->SetVector(key, value);
  }
}

}  // namespace GPUAnimationBaker
