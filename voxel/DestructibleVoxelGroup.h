#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "voxel/VoxelAttributes.h"

namespace MeshVoxelization {

class DestructibleVoxel;

// The voxels of one part (or of a whole model while it is being prepared). Holds observers of
// voxel components on objects of the same model.
//
// Template field: "_destructibleVoxels" (references to the voxels' objects).
class DestructibleVoxelGroup : public engine::Component {
 public:
  const std::vector<DestructibleVoxel*>& DestructibleVoxels() const { return _destructibleVoxels; }

  void AddVoxel(DestructibleVoxel* voxel);
  // Authoring: thins the group so that on average a share `fillRate` of its voxels stays; the
  // removed voxels' objects are destroyed at once.
  void TrimVoxelFillRate(float fillRate);
  // Grid coordinate → voxel, in list order. Throws std::invalid_argument "duplicate key" naming
  // the coordinate when two voxels share one.
  VoxelGridMap<DestructibleVoxel> BuildVoxelGrids() const;
  void ManualStart(const DestructibleVoxelAttributes& destructibleVoxelAttributes);

  void BindFields(engine::FieldReader& fields) override;

 private:
  std::vector<DestructibleVoxel*> _destructibleVoxels;
};

}  // namespace MeshVoxelization
