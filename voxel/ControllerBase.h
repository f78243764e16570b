#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldReader.h"

namespace engine {
class Material;
}

namespace MeshVoxelization {

// What an owner hands a fighter's controller to set the fighter up: the head block to put on it,
// the material of its parts, the dust its parts raise (a template of a DestructibleVoxelParticle)
// and how much tougher its parts are. The material is an observer the owner keeps alive for as
// long as the fighter lives; null keeps the model's own. An unset template keeps the model's dust.
class ControllerBase : public engine::Component {
 public:
  virtual void Initialize(const engine::TemplateRef& /*headVoxelProxyBlockPrefab*/,
                          engine::Material* /*skinMaterial*/, const engine::TemplateRef& /*voxelParticle*/,
                          float /*reinforcementRate*/) {}
};

}  // namespace MeshVoxelization
