#include "engine/render/MeshFilter.h"

#include "engine/scene/FieldReader.h"

namespace engine {

void MeshFilter::SetSharedMesh(Mesh* mesh) {
  _owned.reset();
  _mesh = mesh;
}

Mesh* MeshFilter::SetMesh(std::unique_ptr<Mesh> mesh) {
  _owned = std::move(mesh);
  _mesh = _owned.get();
  return _mesh;
}

Mesh& MeshFilter::GetMesh() {
  if (!OwnsMesh()) SetMesh(_mesh ? std::make_unique<Mesh>(*_mesh) : std::make_unique<Mesh>());
  return *_owned;
}

void MeshFilter::BindFields(FieldReader& fields) {
  std::string primitive;
  fields.Field("primitive", primitive);
  if (primitive.empty()) return;
  if (primitive == "Quad") {
    SetMesh(std::make_unique<Mesh>(Mesh::Quad()));
  } else if (primitive == "Cube") {
    SetMesh(std::make_unique<Mesh>(Mesh::Cube()));
  } else {
    fields.Fail("primitive", "expected \"Quad\" or \"Cube\", found \"" + primitive + "\"");
  }
}

}  // namespace engine
