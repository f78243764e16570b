#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace engine {
class Collider;
class ConfigurableJoint;
class Rigidbody;
}  // namespace engine

namespace MeshVoxelization {

class DestructibleVoxelBone;

// A limb of a voxel character's physical rig: its rigid body, the joint that holds it to the parent
// limb, and the voxel bone on the same object. This is the part of the limb that voxel bones and
// flying parts rely on (finding it, where it is, whether it broke, breaking it); driving the joint
// towards an animated skeleton comes with the ragdoll controller.
//
// Template fields: "_configurableJoint", "_rigidbody", "_collider" (components of this object;
// taken from it when left out). Observers of components on the same object.
class ActiveRagdollJoint : public engine::Component {
 public:
  engine::Rigidbody* Rigidbody() const { return _rigidbody; }
  engine::Collider* Collider() const { return _collider; }
  MeshVoxelization::DestructibleVoxelBone* DestructibleVoxelBone() const { return _destructibleVoxelBone; }
  bool IsBroken() const { return _isBroken; }
  // The body's position, or the object's without one.
  glm::vec3 WorldPosition() const;

  // Takes the rigid body, joint, collider and voxel bone of its own object where they are not set.
  void Setup();
  // Breaks the joint for good (the limb falls away); with `withChildren` every joint on this object
  // and below it too.
  virtual void Break(bool withChildren);

  engine::Event<ActiveRagdollJoint&> OnBroken;

  void Awake() override { Setup(); }
  void BindFields(engine::FieldReader& fields) override;

 private:
  engine::ConfigurableJoint* _configurableJoint = nullptr;
  engine::Rigidbody* _rigidbody = nullptr;
  engine::Collider* _collider = nullptr;
  bool _isBroken = false;
  MeshVoxelization::DestructibleVoxelBone* _destructibleVoxelBone = nullptr;
};

}  // namespace MeshVoxelization
