#pragma once

namespace MeshVoxelization {

class ActiveRagdollJoint;
class DestructibleVoxelSkinnedMesh;

// What the debris pool needs of a voxel fighter: the body its collected parts may fly to. The
// fighter component derives from it; the pool observes fighters and must be told of new lists
// (VoxelPartsPool::Initialize) before a fighter it holds is destroyed.
class IVoxelCharacter {
 public:
  virtual ~IVoxelCharacter() = default;
  // The fighter's voxel body, or null before it is set up.
  virtual DestructibleVoxelSkinnedMesh* ControlDestructibleVoxelSkinnedMesh() const = 0;
  // One of the body's unbroken joints, drawn at random; null when all are broken.
  virtual ActiveRagdollJoint* PickAliveJoint() = 0;
};

}  // namespace MeshVoxelization
