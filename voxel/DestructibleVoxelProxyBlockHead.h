#pragma once

#include <glm/gtc/quaternion.hpp>

#include "voxel/DestructibleVoxelProxyBlock.h"

namespace engine {
class SceneObject;
}

namespace MeshVoxelization {

// The character's head block: besides standing in for the head bone, it turns a little towards
// the camera every fixed step while it holds.
//
// Template fields: those of DestructibleVoxelProxyBlock, "_lookAtCameraRate",
// "_enabledLookAtCamera".
class DestructibleVoxelProxyBlockHead : public DestructibleVoxelProxyBlock {
 public:
  // The head on the object two levels above `obj` when `obj` is tagged "DestructibleVoxelProxyBlock".
  static bool TryGetComponentByTag(const engine::SceneObject& obj,
                                   DestructibleVoxelProxyBlockHead*& proxyBlockHead);

  // Called every fixed step by the skinned mesh. The blend starts from the rest pose each step.
  void LookAtCamera();

  void Awake() override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  float _lookAtCameraRate = 0.1f;
  bool _enabledLookAtCamera = true;
  glm::quat _initialLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace MeshVoxelization
