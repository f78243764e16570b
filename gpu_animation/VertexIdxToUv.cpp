/*
 * Lets a shader identify each vertex by a texture coordinate: Start checks the mesh and channel,
 * then Write fills that set on the object's own mesh.
 */
#include "gpu_animation/VertexIdxToUv.h"

#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"

namespace GPUAnimationBaker {

void VertexIdxToUv::BindFields(engine::FieldReader& fields) {
  fields.Field("channel", channel, 1, engine::Mesh::kUVChannels - 1);
}

void VertexIdxToUv::Write(engine::Mesh& mesh, int channel) {
  const int count = mesh.VertexCount();
  int width = 1;
  while (width < count) width *= 2;
  std::vector<glm::vec4> uvs(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // The half step lands on a column's centre instead of the border between two. With 5 vertices
    // the width is 8, and vertex 2 gets 2.5 / 8 = 0.3125.
    uvs[static_cast<size_t>(i)] = {(static_cast<float>(i) + 0.5f) / static_cast<float>(width), 0.0f, 0.0f, 0.0f};
  }
  mesh.SetUVChannel(channel, uvs);
}

void VertexIdxToUv::Start() {
  engine::MeshFilter* filter = Object().GetComponent<engine::MeshFilter>();
  if (!filter || !filter->SharedMesh()) {
    engine::Log::Warning("[VertexIdxToUv.Start] " + Object().Name() + " has no mesh");
    return;
  }
  // The public field can also be set without BindFields, so its range is checked again before
  // Write uses it.
  if (channel < 1 || channel >= engine::Mesh::kUVChannels) {
    engine::Log::Error("[VertexIdxToUv.Start] channel " + std::to_string(channel) + " is not a texture-coordinate set");
    return;
  }
  // The object's own copy, never saved back to the shared asset.
  Write(filter->GetMesh(), channel);
}

}  // namespace GPUAnimationBaker
