/*
 * Plays a pooled dust burst through the particle system on the same object, remembering the
 * shape's radius at Awake and turning a wanted world scale into a local one.
 */
#include "voxel/DestructibleVoxelParticle.h"

#include <glm/geometric.hpp>

#include "engine/render/ParticleSystem.h"
#include "engine/scene/SceneObject.h"

namespace MeshVoxelization {

void DestructibleVoxelParticle::Awake() {
  _particleSystem = Object().GetComponent<engine::ParticleSystem>();
  if (_particleSystem) _defaultRadius = _particleSystem->ShapeRadius();
}

bool DestructibleVoxelParticle::IsPlaying() const {
  return _particleSystem && _particleSystem->IsPlaying();
}

void DestructibleVoxelParticle::SetScale(float scale) {
  engine::Transform& t = GetTransform();
  const glm::mat4 world = t.LocalToWorldMatrix();
  const glm::vec3 worldScale(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                             glm::length(glm::vec3(world[2])));
  const glm::vec3 local = t.LocalScale();
  glm::vec3 result = local;
  for (int i = 0; i < 3; ++i) {
    // The ratio of world to local scale is what the parents add; dividing it out leaves `scale`.
    const float ratio = local[i] != 0.0f ? worldScale[i] / local[i] : 0.0f;
    // Local 2 and world 6 give ratio 3, so a scale of 1.5 is written as local 0.5; a zero local
    // scale has no ratio and takes `scale` itself.
    result[i] = ratio != 0.0f ? scale / ratio : scale;
  }
  t.SetLocalScale(result);
}

void DestructibleVoxelParticle::Emit(const DestructibleVoxelParticleParams& particleParams, float radius) {
  if (!_particleSystem) return;
  GetTransform().SetPosition(particleParams.Position);
  _particleSystem->Restart(true);
  // A negative radius keeps the shape's current one, which may be left from an earlier emission.
  if (radius >= 0.0f) _particleSystem->SetShapeRadius(radius);
}

}  // namespace MeshVoxelization
