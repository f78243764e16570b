#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace engine {
class Collider;
class Rigidbody;
class Transform;
}  // namespace engine

namespace MeshVoxelization {

// A solid block that stands in for a bone (or the head): kinematic with a trigger collider while
// the bone holds, a loose body for good once the bone breaks off.
//
// Template fields: "_rigidbody", "_collider" (components of this object; taken from it when left
// out).
class DestructibleVoxelProxyBlock : public engine::Component {
 public:
  void Initialize() { SetPhysics(false); }
  void SetPhysics(bool flag);
  void Break(engine::Transform* newParent);

  bool IsBroken() const { return _isBroken; }
  glm::vec3 WorldPosition() const;
  engine::Rigidbody* Rigidbody() const { return _rigidbody; }
  engine::Collider* Collider() const { return _collider; }

  void Awake() override;
  void BindFields(engine::FieldReader& fields) override;

 protected:
  engine::Rigidbody* _rigidbody = nullptr;
  engine::Collider* _collider = nullptr;
  bool _isBroken = false;
};

}  // namespace MeshVoxelization
