/*
 * Gathers the physics components of one limb and lets its joint be broken once. Setup fills the
 * empty references, and Break then uses the joint reference it left, tells observers and, on
 * request, goes on to the joints below.
 */
#include "voxel/ActiveRagdollJoint.h"

#include <vector>

#include "engine/physics3d/Collider.h"
#include "engine/physics3d/ConfigurableJoint.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "voxel/DestructibleVoxelBone.h"

namespace MeshVoxelization {

glm::vec3 ActiveRagdollJoint::WorldPosition() const {
  return _rigidbody ? _rigidbody->Position() : GetTransform().Position();
}

void ActiveRagdollJoint::Setup() {
  if (!_rigidbody) _rigidbody = Object().GetComponent<engine::Rigidbody>();
  // A broken limb takes no joint again, so a Setup after Break leaves this pointer null.
  if (!_configurableJoint && !_isBroken)
    _configurableJoint = Object().GetComponent<engine::ConfigurableJoint>();
  if (!_collider) _collider = Object().GetComponent<engine::Collider>();
  if (!_destructibleVoxelBone)
    _destructibleVoxelBone = Object().GetComponent<MeshVoxelization::DestructibleVoxelBone>();
}

void ActiveRagdollJoint::Break(bool withChildren) {
  if (_isBroken) return;
  // Set before the event, so a handler that calls Break again returns at once. Handlers run while
  // the joint component still exists.
  _isBroken = true;
  OnBroken.Invoke(*this);
  if (_configurableJoint) {
    GetScene().DestroyComponent(*_configurableJoint);
    _configurableJoint = nullptr;
  }
  if (!withChildren) return;
  std::vector<ActiveRagdollJoint*> joints;
  Object().GetComponentsInChildren(joints);
  // The list already holds the deeper levels, hence false. This joint may be in it too and returns
  // at its own flag.
  for (ActiveRagdollJoint* joint : joints) joint->Break(false);
}

void ActiveRagdollJoint::BindFields(engine::FieldReader& fields) {
  fields.Ref("_configurableJoint", _configurableJoint);
  fields.Ref("_rigidbody", _rigidbody);
  fields.Ref("_collider", _collider);
}

}  // namespace MeshVoxelization
