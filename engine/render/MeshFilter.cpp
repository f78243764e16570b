/*
 * Decides which mesh a filter shows and whether it owns it. _mesh is the one drawn; _owned is set
 * only when the filter holds that mesh itself, and the setters change the two together. Templates
 * go through the same setters, with files read by an installed loader.
 */
#include "engine/render/MeshFilter.h"

#include <limits>
#include <stdexcept>

#include "engine/scene/FieldReader.h"

namespace engine {

namespace {
MeshFilter::TemplateMeshLoader g_templateMeshLoader = nullptr;
}  // namespace

void MeshFilter::SetTemplateMeshLoader(TemplateMeshLoader loader) {
  g_templateMeshLoader = loader;
}

void MeshFilter::SetSharedMesh(Mesh* mesh) {
  // Destroys the owned mesh, so references GetMesh() gave out end here.
  _owned.reset();
  _mesh = mesh;
}

Mesh* MeshFilter::SetMesh(std::unique_ptr<Mesh> mesh) {
  _owned = std::move(mesh);
  _mesh = _owned.get();
  return _mesh;
}

Mesh& MeshFilter::GetMesh() {
  // The copy is finished before SetMesh() replaces the pointer. Later calls find it owned and
  // return the same mesh.
  if (!OwnsMesh()) SetMesh(_mesh ? std::make_unique<Mesh>(*_mesh) : std::make_unique<Mesh>());
  return *_owned;
}

void MeshFilter::BindFields(FieldReader& fields) {
  std::string primitive;
  std::string path;
  int group = -1;
  fields.Field("primitive", primitive);
  fields.Field("mesh", path);
  fields.Field("group", group, -1, std::numeric_limits<int>::max());
  if (!path.empty()) {
    if (!primitive.empty()) fields.Fail("mesh", "a filter shows either a \"primitive\" or a \"mesh\" file, not both");
    if (!g_templateMeshLoader) fields.Fail("mesh", "no mesh loader is installed (link engine_render_assets)");
    try {
      SetSharedMesh(&g_templateMeshLoader(GetScene(), path, group));
    } catch (const AssetError& e) {
      // A bad file is reported against "mesh" and a bad group against "group", so the message
      // points at the field to correct.
      fields.Fail("mesh", e.what());
    } catch (const std::out_of_range& e) {
      fields.Fail("group", e.what());
    }
    return;
  }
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
