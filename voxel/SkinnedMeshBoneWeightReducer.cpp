/*
 * Rewrites a skinned mesh so that each vertex follows a single bone. GenerateSkinnedMesh checks
 * its two mesh pointers, has ReduceToSingleBone build a new mesh from the source, and moves the
 * result into the target.
 */
#include "voxel/SkinnedMeshBoneWeightReducer.h"

#include <fmt/format.h>

#include <stdexcept>

#include "engine/core/Log.h"

namespace MeshVoxelization {

engine::SkinnedMeshData SkinnedMeshBoneWeightReducer::ReduceToSingleBone(const engine::SkinnedMeshData& source) {
  const size_t vertexCount = source.Positions.size();
  // The loop below writes one output entry per source weight, so a longer weight list would run
  // past arrays sized by vertex count.
  if (source.BoneWeights.size() > vertexCount) {
    throw std::invalid_argument("skinned mesh '" + source.Name + "' has " + std::to_string(source.BoneWeights.size()) +
                                " bone weights for " + std::to_string(vertexCount) + " vertices");
  }
  engine::SkinnedMeshData reduced;
  reduced.Name = source.Name;
  reduced.Positions = source.Positions;
  reduced.Indices = source.Indices;
  reduced.Normals = source.Normals;
  reduced.Colors = source.Colors;
  reduced.UVs = source.UVs;

  // Every vertex gets an entry, so the mesh stays consistent even when the source was short of
  // weights; such a vertex is given to bone 0 rather than left without any.
  reduced.BoneIndices.assign(vertexCount, glm::uvec4(0u));
  reduced.BoneWeights.assign(vertexCount, glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
  for (size_t i = 0; i < source.BoneWeights.size(); ++i) {
    const glm::vec4& weights = source.BoneWeights[i];
    const glm::uvec4 bones = i < source.BoneIndices.size() ? source.BoneIndices[i] : glm::uvec4(0u);
    int strongest = 0;
    for (int slot = 1; slot < 4; ++slot) {
      // The strict comparison keeps the earlier slot on a tie: weights 0.2, 0.4, 0.4, 0 select
      // slot 1, and with bones 7, 3, 9, 0 the vertex ends up with index 3 in all four slots.
      if (weights[slot] > weights[strongest]) strongest = slot;
    }
    reduced.BoneIndices[i] = glm::uvec4(bones[strongest]);
    reduced.BoneWeights[i] = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
  }
  return reduced;
}

void SkinnedMeshBoneWeightReducer::GenerateSkinnedMesh() {
  if (_skinnedMeshRenderer == nullptr || _replaceSkinnedMeshRendererTarget == nullptr) {
    throw std::invalid_argument("[SkinnedMeshBoneWeightReducer.GenerateSkinnedMesh] source or target mesh is not set");
  }
  // Building the result apart from the target leaves the target untouched if the reduction throws,
  // and lets source and target be the same mesh.
  engine::SkinnedMeshData reduced = ReduceToSingleBone(*_skinnedMeshRenderer);
  engine::Log::Info(fmt::format("[SkinnedMeshBoneWeightReducer.GenerateSkinnedMesh] bone weight length: {0}",
                                _skinnedMeshRenderer->BoneWeights.size()));
  *_replaceSkinnedMeshRendererTarget = std::move(reduced);
}

}  // namespace MeshVoxelization
