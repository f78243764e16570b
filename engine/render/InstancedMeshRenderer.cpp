/*
 * Keeps the lists of per-instance property values, found by a linear search on the name, and
 * decides whether there is anything to draw.
 */
#include "engine/render/InstancedMeshRenderer.h"

#include "engine/render/Mesh.h"
#include "engine/render/RenderRegistry.h"
#include "engine/scene/SceneObject.h"

namespace engine {

std::vector<glm::vec4>& InstancedMeshRenderer::InstanceValues(std::string_view property) {
  for (const auto& v : _values) {
    if (v->Property == property) return v->PerInstance;
  }
  // The new list is empty, so a caller that only wants to look should use FindInstanceValues,
  // which adds nothing.
  return _values.emplace_back(std::make_unique<Values>(Values{std::string(property), {}}))->PerInstance;
}

const std::vector<glm::vec4>* InstancedMeshRenderer::FindInstanceValues(std::string_view property) const {
  for (const auto& v : _values) {
    if (v->Property == property) return &v->PerInstance;
  }
  return nullptr;
}

bool InstancedMeshRenderer::IsVisible() const {
  // The null test on _mesh must stay ahead of SubMeshCount, which is called through it.
  return IsActiveAndEnabled() && !IsDestroying() && _mesh && _material && !_matrices.empty() && _subMesh >= 0 &&
         _subMesh < _mesh->SubMeshCount();
}

void InstancedMeshRenderer::Awake() { RenderRegistry::Of(GetScene()).Join(*this); }

void InstancedMeshRenderer::OnDestroy() { RenderRegistry::Of(GetScene()).Leave(*this); }

}  // namespace engine
