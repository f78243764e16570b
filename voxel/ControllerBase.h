#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldReader.h"

namespace engine {
class Material;
}

namespace MeshVoxelization {

class DestructibleVoxelParticle;

// What an owner hands a fighter's controller to set the fighter up: the head block to put on it,
// the material of its parts, the dust its parts raise and how much tougher its parts are. The
// material and particle are observers the owner keeps alive for as long as the fighter lives.
class ControllerBase : public engine::Component {
 public:
  virtual void Initialize(const engine::TemplateRef& /*headVoxelProxyBlockPrefab*/,
                          engine::Material* /*skinMaterial*/, DestructibleVoxelParticle* /*voxelParticle*/,
                          float /*reinforcementRate*/) {}
};

}  // namespace MeshVoxelization
