#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/scene/Component.h"

namespace engine {

class Mesh;

// Draws one sub-mesh of one mesh with one material at many places, in one instanced draw a frame:
// crowds and swarms whose members are not scene objects of their own. Every instance has an
// object-to-world matrix of its own (the renderer's object's transform is not applied) and may
// have its own value of any of the shader's instanced properties; properties it does not give per
// instance, and all the shader's other properties, come from the property block over the material
// over the shader's default, as for MeshRenderer.
//
// The mesh and material are observers: their owners keep them alive while this renderer draws
// them. Instances are not culled one by one (the draw covers them all) and cast no shadows.
class InstancedMeshRenderer : public Component {
 public:
  void SetMesh(const Mesh* mesh, int subMesh = 0) {
    _mesh = mesh;
    _subMesh = subMesh;
  }
  const Mesh* GetMesh() const { return _mesh; }
  int SubMesh() const { return _subMesh; }
  void SetMaterial(const Material* material) { _material = material; }
  const Material* GetMaterial() const { return _material; }

  void SetPropertyBlock(const MaterialPropertyBlock& block) { _block = block; }
  void GetPropertyBlock(MaterialPropertyBlock& out) const { out = _block; }
  const MaterialPropertyBlock& PropertyBlock() const { return _block; }

  // One matrix per instance; edit in place, the next frame draws what it holds.
  std::vector<glm::mat4>& Matrices() { return _matrices; }
  const std::vector<glm::mat4>& Matrices() const { return _matrices; }

  // The values of an instanced property, one per instance (x for floats, all four for vectors
  // and colours), made empty on first use. Instances past the end of the list take the block's or
  // material's value. The list stays where it is, whatever other properties are added, until
  // ClearInstanceValues.
  std::vector<glm::vec4>& InstanceValues(std::string_view property);
  // Null when the property is not given per instance.
  const std::vector<glm::vec4>* FindInstanceValues(std::string_view property) const;
  void ClearInstanceValues() { _values.clear(); }

  bool ReceiveShadows() const { return _receiveShadows; }
  void SetReceiveShadows(bool receive) { _receiveShadows = receive; }
  int SortingOrder() const { return _sortingOrder; }
  void SetSortingOrder(int order) { _sortingOrder = order; }

  // Drawn this frame: enabled on an active object, with a mesh, a material and an instance.
  bool IsVisible() const;

  // Joins and leaves the scene's RenderRegistry.
  void Awake() override;
  void OnDestroy() override;

 private:
  struct Values {
    std::string Property;
    std::vector<glm::vec4> PerInstance;
  };

  const Mesh* _mesh = nullptr;
  int _subMesh = 0;
  const Material* _material = nullptr;
  MaterialPropertyBlock _block;
  std::vector<glm::mat4> _matrices;
  // Held apart so that a reference to one list outlives the adding of another.
  std::vector<std::unique_ptr<Values>> _values;
  bool _receiveShadows = false;
  int _sortingOrder = 0;
};

}  // namespace engine
