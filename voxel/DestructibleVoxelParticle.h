#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/FieldReader.h"

namespace engine {
class ParticleSystem;
}

namespace MeshVoxelization {

// Where one burst of dust is emitted, in world space.
struct DestructibleVoxelParticleParams {
  DestructibleVoxelParticleParams() = default;
  explicit DestructibleVoxelParticleParams(const glm::vec3& position) : Position(position) {}
  glm::vec3 Position{0.0f};
};

// The dust effect a destructible mesh pools: a particle system on the same object, restarted at
// each emission and scaled with the model.
class DestructibleVoxelParticle : public engine::Component {
 public:
  bool IsPlaying() const;
  // World scale (s, s, s), whatever the parents' scale.
  void SetScale(float scale);
  // Moves the system to the point and plays it afresh; a radius of 0 or more replaces the shape's.
  void Emit(const DestructibleVoxelParticleParams& particleParams, float radius);

  float DefaultRadius() const { return _defaultRadius; }
  engine::ParticleSystem* ParticleSystem() const { return _particleSystem; }
  // The template this effect was made from, so a mesh given the effect itself can pool copies.
  const engine::TemplateRef& SourceTemplate() const { return _sourceTemplate; }
  void SetSourceTemplate(engine::TemplateRef source) { _sourceTemplate = std::move(source); }

  void Awake() override;

 private:
  engine::ParticleSystem* _particleSystem = nullptr;
  float _defaultRadius = 0.0f;
  engine::TemplateRef _sourceTemplate;
};

}  // namespace MeshVoxelization
