#pragma once

#include "engine/animation/SkinnedMeshData.h"

namespace GPUAnimationBaker {

// A lower level of detail of a skinned mesh: about `triangleRatio` of its triangles, made with
// meshoptimizer. Edge collapses that keep the surface within `targetError` (relative to the mesh's
// size) go first; a mesh of separate blocks, which such collapses cannot thin, is then thinned
// by clustering vertices regardless of topology. The vertices kept keep all their attributes
// (bone indices and weights too); unused ones are dropped. The same input gives the same mesh.
engine::SkinnedMeshData SimplifySkinnedMesh(const engine::SkinnedMeshData& mesh, float triangleRatio,
                                            float targetError = 0.02f);

}  // namespace GPUAnimationBaker
