#pragma once

#include <glm/vec3.hpp>

#include "engine/physics3d/Rigidbody.h"

namespace engine {
class SceneObject;
class Collider;
}  // namespace engine

namespace MeshVoxelization {

// One hit on a voxel body: how much it hurts, who dealt it, and the push a piece that breaks off
// takes with it. A new record has no damage, no causer, zero vectors and the continuous-force mode.
// The causer pointers are observers valid for the call they are passed to.
struct DamageData {
  float Damage = 0.0f;
  engine::SceneObject* CauserObj = nullptr;
  engine::Collider* CauserCollider = nullptr;
  glm::vec3 Force{0.0f};
  engine::ForceMode ForceMode = engine::ForceMode::Force;
  glm::vec3 Torque{0.0f};
  glm::vec3 HitPosition{0.0f};
};

}  // namespace MeshVoxelization
