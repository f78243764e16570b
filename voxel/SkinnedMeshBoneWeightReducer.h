#pragma once

#include "engine/animation/SkinnedMeshData.h"
#include "engine/scene/Component.h"

namespace MeshVoxelization {

// An authoring tool: rewrites a skinned mesh so that every vertex follows exactly one bone, the one
// that weighed most on it, so a voxel part cut from the mesh can hang rigidly under that bone.
//
// The engine keeps a skinned mesh as SkinnedMeshData held by whatever draws it; the two fields
// observe the source mesh and the mesh that receives the rewrite (the owner of each keeps it alive
// while the component may run). Nothing at run time calls it.
class SkinnedMeshBoneWeightReducer : public engine::Component {
 public:
  void SetSkinnedMeshRenderer(const engine::SkinnedMeshData* source) { _skinnedMeshRenderer = source; }
  void SetReplaceSkinnedMeshRendererTarget(engine::SkinnedMeshData* target) {
    _replaceSkinnedMeshRendererTarget = target;
  }

  // Writes the rewritten source mesh into the target and logs the number of bone weights read.
  // Throws std::invalid_argument when either field is unset or the source has more bone weights
  // than vertices (the rewrite keeps one weight a vertex).
  void GenerateSkinnedMesh();

  // The rewrite itself: a copy of `source` whose every vertex has its four bone indices set to the
  // bone of the largest weight (the earliest slot on a tie) with weights 1, 0, 0, 0. A vertex past
  // the source's bone weights follows bone 0.
  static engine::SkinnedMeshData ReduceToSingleBone(const engine::SkinnedMeshData& source);

 private:
  const engine::SkinnedMeshData* _skinnedMeshRenderer = nullptr;
  engine::SkinnedMeshData* _replaceSkinnedMeshRendererTarget = nullptr;
};

}  // namespace MeshVoxelization
