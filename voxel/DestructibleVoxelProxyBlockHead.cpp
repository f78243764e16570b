/*
 * Turns the head part of the way from its rest pose towards the main camera, and finds the head
 * that belongs to a tagged block. Awake has to store the rest rotation before LookAtCamera is
 * first used, and a broken block is left alone so that its loose body can tumble.
 */
#include "voxel/DestructibleVoxelProxyBlockHead.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/Camera.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace MeshVoxelization {

bool DestructibleVoxelProxyBlockHead::TryGetComponentByTag(const engine::SceneObject& obj,
                                                           DestructibleVoxelProxyBlockHead*& proxyBlockHead) {
  proxyBlockHead = nullptr;
  if (!obj.CompareTag("DestructibleVoxelProxyBlock")) return false;
  const engine::Transform* parent = obj.GetTransform().Parent();
  const engine::Transform* grandParent = parent ? parent->Parent() : nullptr;
  if (grandParent) proxyBlockHead = grandParent->Object().GetComponent<DestructibleVoxelProxyBlockHead>();
  return proxyBlockHead != nullptr;
}

void DestructibleVoxelProxyBlockHead::Awake() {
  DestructibleVoxelProxyBlock::Awake();
  // Kept relative to the parent, so the rest pose follows the body as it turns.
  _initialLocalRotation = GetTransform().LocalRotation();
}

void DestructibleVoxelProxyBlockHead::LookAtCamera() {
  if (!_enabledLookAtCamera || _isBroken) return;
  const engine::Camera* camera = engine::Camera::Main(GetScene());
  if (!camera) return;
  engine::Transform& t = GetTransform();
  const glm::quat parentRotation = t.Parent() ? t.Parent()->Rotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::quat rest = parentRotation * _initialLocalRotation;
  glm::vec3 d = camera->GetTransform().Position() - t.Position();
  const float length = glm::length(d);
  d = length > 0.00001f ? d / length : glm::vec3(0.0f);
  // The target stays at rest when the camera is at the head's own position or straight above or
  // below it, and the blend then gives the plain rest pose.
  glm::quat target = rest;
  // A look rotation needs a direction that is not along the up axis.
  if (length > 0.00001f && glm::length(glm::cross(d, glm::vec3(0, 1, 0))) > 0.00001f) {
    target = glm::quatLookAtLH(d, glm::vec3(0.0f, 1.0f, 0.0f));
  }
  // With the default rate of 0.1, a camera 50 degrees off the rest pose turns the head by 5
  // degrees.
  t.SetRotation(glm::slerp(rest, target, _lookAtCameraRate));
}

void DestructibleVoxelProxyBlockHead::BindFields(engine::FieldReader& fields) {
  DestructibleVoxelProxyBlock::BindFields(fields);
  fields.Field("_lookAtCameraRate", _lookAtCameraRate);
  fields.Field("_enabledLookAtCamera", _enabledLookAtCamera);
}

}  // namespace MeshVoxelization
