/*
 * Switches a block between being held in place and moving as a free body, by flipping gravity,
 * kinematic mode and the collider's trigger flag together. Break makes that switch for good: it
 * also hangs the block under a new parent and sets a mark that is not cleared here.
 */
#include "voxel/DestructibleVoxelProxyBlock.h"

#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"

namespace MeshVoxelization {

void DestructibleVoxelProxyBlock::Awake() {
  // A reference bound from the template wins, since the lookup fills only null ones.
  if (!_rigidbody) _rigidbody = Object().GetComponent<engine::Rigidbody>();
  if (!_collider) _collider = Object().GetComponent<engine::Collider>();
}

void DestructibleVoxelProxyBlock::SetPhysics(bool flag) {
  // A bone may set its block up before the block's own Awake has run.
  DestructibleVoxelProxyBlock::Awake();
  if (_rigidbody) {
    _rigidbody->SetUseGravity(flag);
    _rigidbody->SetIsKinematic(!flag);
  }
  if (_collider) _collider->SetIsTrigger(!flag);
}

void DestructibleVoxelProxyBlock::Break(engine::Transform* newParent) {
  SetPhysics(true);
  GetTransform().SetParent(newParent, true);
  _isBroken = true;
}

glm::vec3 DestructibleVoxelProxyBlock::WorldPosition() const {
  return _rigidbody ? _rigidbody->Position() : GetTransform().Position();
}

void DestructibleVoxelProxyBlock::BindFields(engine::FieldReader& fields) {
  fields.Ref("_rigidbody", _rigidbody);
  fields.Ref("_collider", _collider);
}

}  // namespace MeshVoxelization
