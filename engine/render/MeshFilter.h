#pragma once

#include <memory>
#include <string_view>

#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace engine {

// Holds the mesh its object's MeshRenderer draws. The mesh is either
//   owned  — SetMesh(unique_ptr), a primitive from the template, or the copy GetMesh() makes; it
//            dies with the filter; or
//   shared — SetSharedMesh(Mesh*), an observer: many filters draw one mesh (a debris piece, a
//            character's body) whose owner keeps it alive for as long as any filter shows it.
// As with materials, GetMesh() is the "edit my own geometry" call: it copies a shared mesh into an
// owned one on first use, so editing never changes what other objects draw.
class MeshFilter : public Component {
 public:
  // Reads a mesh file named in a template, for the scene's life: the whole file with `group` -1,
  // else that one of its groups (see LoadMeshGroups). Installed by engine_render_assets; throws
  // AssetError for a file that cannot be read and std::out_of_range for a group it does not have.
  using TemplateMeshLoader = Mesh& (*)(Scene& scene, std::string_view path, int group);
  static void SetTemplateMeshLoader(TemplateMeshLoader loader);

  // The mesh drawn, owned or shared; null when there is none.
  Mesh* SharedMesh() const { return _mesh; }
  // Shows a mesh owned elsewhere; drops an owned one.
  void SetSharedMesh(Mesh* mesh);
  // Takes ownership; returns the mesh now drawn (null when given none).
  Mesh* SetMesh(std::unique_ptr<Mesh> mesh);
  // This filter's own mesh: an empty one when there is none, a copy when the mesh is shared.
  Mesh& GetMesh();
  bool OwnsMesh() const { return _owned != nullptr && _mesh == _owned.get(); }

  // "primitive": "Quad" or "Cube" builds an owned unit mesh; "mesh": "Meshes/Body" shows that
  // file's mesh, shared through the scene's asset cache, and with "group": k only its k-th group
  // (a file holding the pieces of many objects, each drawing one).
  void BindFields(FieldReader& fields) override;

 private:
  std::unique_ptr<Mesh> _owned;
  Mesh* _mesh = nullptr;
};

}  // namespace engine
