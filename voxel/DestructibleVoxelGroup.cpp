/*
 * Holds the list of voxels that make up a group and works on it as a whole. The list is filled by
 * AddVoxel or from the template, may be thinned while authoring, and is then indexed by grid cell
 * or started voxel by voxel. Null entries are tolerated throughout.
 */
#include "voxel/DestructibleVoxelGroup.h"

#include <stdexcept>
#include <string>

#include "engine/core/Random.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "voxel/DestructibleVoxel.h"

namespace MeshVoxelization {

void DestructibleVoxelGroup::AddVoxel(DestructibleVoxel* voxel) {
  _destructibleVoxels.push_back(voxel);
}

void DestructibleVoxelGroup::TrimVoxelFillRate(float fillRate) {
  engine::Random& rng = GetRuntime().Rng;
  // Taken before the loop because the list shrinks: there is one roll per original voxel. Each
  // failed roll removes a random voxel, not the i-th, so 100 voxels at a rate of 0.7 lose about
  // 30.
  const size_t n = _destructibleVoxels.size();
  for (size_t i = 0; i < n; ++i) {
    const float r = rng.Range(0.0f, 1.0f);
    if (!(fillRate < r) || _destructibleVoxels.empty()) continue;
    const int index = rng.Range(0, static_cast<int>(_destructibleVoxels.size()));
    DestructibleVoxel* voxel = _destructibleVoxels[static_cast<size_t>(index)];
    // Leaves the list before its object is destroyed, so no dangling pointer stays behind.
    _destructibleVoxels.erase(_destructibleVoxels.begin() + index);
    if (voxel) GetScene().DestroyImmediate(voxel->Object());
  }
}

VoxelGridMap<DestructibleVoxel> DestructibleVoxelGroup::BuildVoxelGrids() const {
  VoxelGridMap<DestructibleVoxel> grid;
  for (DestructibleVoxel* voxel : _destructibleVoxels) {
    if (!voxel) continue;
    const glm::ivec3 c = voxel->GridIndices();
    // The insertion fails when the cell is taken, which stops the build instead of silently
    // dropping the second voxel.
    if (!grid.emplace(c, voxel).second) {
      throw std::invalid_argument("duplicate key (" + std::to_string(c.x) + ", " + std::to_string(c.y) +
                                  ", " + std::to_string(c.z) + ") in group '" + Object().Name() + "'");
    }
  }
  return grid;
}

void DestructibleVoxelGroup::ManualStart(const DestructibleVoxelAttributes& destructibleVoxelAttributes) {
  for (DestructibleVoxel* voxel : _destructibleVoxels) {
    if (voxel) voxel->ManualStart(destructibleVoxelAttributes);
  }
}

void DestructibleVoxelGroup::BindFields(engine::FieldReader& fields) {
  fields.RefList("_destructibleVoxels", _destructibleVoxels);
}

}  // namespace MeshVoxelization
