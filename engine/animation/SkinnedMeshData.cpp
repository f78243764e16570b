/*
 * Skins vertices on the CPU by blending their bones' matrices, and copies the same mesh data into
 * a render mesh. Skinning expects one matrix per bone, as Skeleton::ComputeSkinningMatrices writes
 * them.
 */
#include "engine/animation/SkinnedMeshData.h"

#include <glm/geometric.hpp>

#include "engine/render/Mesh.h"

namespace engine {

void SkinVertices(const SkinnedMeshData& mesh, std::span<const glm::mat4> skinning,
                  std::vector<glm::vec3>& positions, std::vector<glm::vec3>* normals) {
  const size_t n = mesh.Positions.size();
  positions.resize(n);
  const bool withNormals = normals != nullptr && mesh.Normals.size() == n;
  if (withNormals) normals->resize(n);
  for (size_t v = 0; v < n; ++v) {
    glm::mat4 m(0.0f);
    for (int k = 0; k < 4; ++k) {
      const float w = mesh.BoneWeights[v][k];
      // Skipping zero weights also means the bone index in an unused slot is never looked up.
      if (w != 0.0f) m += skinning[mesh.BoneIndices[v][k]] * w;
    }
    // There is no divide by w: weights summing to one keep it at 1.
    positions[v] = glm::vec3(m * glm::vec4(mesh.Positions[v], 1.0f));
    if (withNormals) {
      // The 0 in w leaves translation out of a direction.
      const glm::vec3 nrm = glm::vec3(m * glm::vec4(mesh.Normals[v], 0.0f));
      const float len = glm::length(nrm);
      (*normals)[v] = len > 1e-5f ? nrm / len : glm::vec3(0.0f);
    }
  }
}

Mesh MakeRenderMesh(const SkinnedMeshData& mesh) {
  Mesh out;
  out.SetVertices(mesh.Positions);
  out.SetNormals(mesh.Normals);
  out.SetUVs(mesh.UVs);
  out.SetColors(mesh.Colors);
  out.SetBoneWeights(mesh.BoneIndices, mesh.BoneWeights);
  out.SetTriangles(mesh.Indices);
  return out;
}

}  // namespace engine
