#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "tools/MeshVoxelizer.h"
#include "tools/VoxelPalette.h"

namespace tools {

// Adds a closed box from `low` to `high` whose every vertex carries `uv`.
void AddSourceBox(VoxelSourceMesh& mesh, const glm::vec3& low, const glm::vec3& high, const glm::vec2& uv);

// A prop's source mesh, made in code from boxes, and the voxel size it is cut at. Each stands on
// y = 0, centred on x = z = 0.
struct VoxelPropSource {
  std::string Name;
  VoxelSourceMesh Mesh;
  float VoxelSize = 0.1f;
};

// The crate (planks in a dark frame), the rock pillar (stacked blocks of greys, leaning a little)
// and the lantern post (a post on a footing, an arm and a lantern with glowing glass), their
// colours taken from `palette`.
std::vector<VoxelPropSource> BuildVoxelPropSources(VoxelPalette& palette);

}  // namespace tools
