/*
 * Thins a skinned mesh in stages: choose a shorter triangle list, reorder it for the vertex cache,
 * then pack the surviving vertices into new arrays. The triangle list refers to source vertices
 * until the remap table translates it at the end.
 */
#include "gpu_animation/LODSimplifier.h"

#include <algorithm>
#include <meshoptimizer.h>

namespace GPUAnimationBaker {

engine::SkinnedMeshData SimplifySkinnedMesh(const engine::SkinnedMeshData& mesh, float triangleRatio,
                                            float targetError) {
  const size_t indexCount = mesh.Indices.size();
  const size_t vertexCount = mesh.Positions.size();
  // Scaling whole triangles keeps the target a multiple of 3: 100 triangles at ratio 0.25 give 75
  // indices.
  size_t target = static_cast<size_t>(static_cast<double>(indexCount / 3) * std::clamp(triangleRatio, 0.0f, 1.0f)) * 3;
  target = std::max<size_t>(target, 3);
  std::vector<unsigned int> indices(indexCount);
  size_t kept = meshopt_simplify(indices.data(), mesh.Indices.data(), indexCount, &mesh.Positions[0].x, vertexCount,
                                 sizeof(glm::vec3), target, targetError, 0, nullptr);
  // A quarter over target is tolerated, so a target of 300 accepts up to 375 indices. Past that,
  // the sloppy pass starts again from the source indices and overwrites the first result.
  if (kept > target + target / 4) {
    kept = meshopt_simplifySloppy(indices.data(), mesh.Indices.data(), indexCount, &mesh.Positions[0].x,
                                  vertexCount, sizeof(glm::vec3), target, 1.0f, nullptr);
  }
  indices.resize(kept);
  meshopt_optimizeVertexCache(indices.data(), indices.data(), indices.size(), vertexCount);

  // Keep the vertices the triangles use, in the order they are first used.
  std::vector<unsigned int> remap(vertexCount);
  const size_t used = meshopt_optimizeVertexFetchRemap(remap.data(), indices.data(), indices.size(), vertexCount);
  engine::SkinnedMeshData out;
  out.Name = mesh.Name;
  const auto take = [&](const auto& from, auto& to) {
    // An attribute whose length differs from the vertex count stays empty in the result.
    if (from.size() != vertexCount) return;
    to.resize(used);
    for (size_t v = 0; v < vertexCount; ++v) {
      if (remap[v] != ~0u) to[remap[v]] = from[v];
    }
  };
  take(mesh.Positions, out.Positions);
  take(mesh.Normals, out.Normals);
  take(mesh.UVs, out.UVs);
  take(mesh.Colors, out.Colors);
  take(mesh.BoneIndices, out.BoneIndices);
  take(mesh.BoneWeights, out.BoneWeights);
  out.Indices.resize(indices.size());
  for (size_t i = 0; i < indices.size(); ++i) out.Indices[i] = remap[indices[i]];
  return out;
}

}  // namespace GPUAnimationBaker
