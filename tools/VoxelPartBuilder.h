#pragma once

#include <string>
#include <vector>

#include "engine/animation/Skeleton.h"
#include "tools/MeshVoxelizer.h"
#include "tools/PreparedVoxelModel.h"

namespace tools {

// The authoring step that turns voxels into a destructible model, in the order a model is made:
// bones (for a character), parts, part meshes, cut lines and proxy blocks.

// Copies the bind pose of `skeleton` into the model's bone tree; bone i of the model is bone i of
// the skeleton, so voxels carry skeleton bone numbers. Throws std::invalid_argument naming a bone
// whose bind pose turns or scales it: the parts hang under bones by offset alone.
void AddBonesFromSkeleton(const engine::Skeleton& skeleton, PreparedVoxelModel& model);

struct PartGrouping {
  // Edge of the block of cells one part is cut from, in voxels.
  int PartSize = 3;
  // Characters stand on their bones, not on what is below them: their parts count as support
  // only parts of their own bone.
  bool BottomNeighborsWithinBone = false;
  // A piece smaller than this (a sliver where a block's edge clips a limb) joins the largest part
  // of its bone it touches, when there is one.
  int MinPartVoxels = 4;
};

// Groups the voxels into parts: the voxels of one bone (or of the whole prop) within one block
// of PartSize³ cells, split further into face-connected pieces so no part holds two loose
// bits, slivers joined to a neighbour. Then fills each part's neighbours (parts with a voxel across a face), bottom neighbours
// (across a voxel's bottom face) and every voxel's open faces (those not looking onto a voxel of
// its own part). Parts are ordered by bone, then block, and named "PartNNN"; a character's parts
// are listed under their bones.
void GroupVoxelsIntoParts(const VoxelizedMesh& voxels, const PartGrouping& grouping, PreparedVoxelModel& model);

// Builds each part's mesh with the face generator, from voxel objects in a scene of its own:
// one box collider and cube mesh a voxel, the cube's texture coordinates all the voxel's first
// one. Faces onto another part are inner faces (they show once that part is gone).
void GeneratePartMeshes(PreparedVoxelModel& model);

// A cut line for each named bone that has parts: the ring of its parts that touch another bone's
// parts (where the limb joins the body), or, for a bone touching none, those nearest its joint.
// Every part of such a bone is given the ring as its same-line list, so the ring's last break
// breaks the bone off, whichever of its parts the check looks at. Each inner list becomes one
// cut-line list of the model.
void AuthorCutLines(PreparedVoxelModel& model, const std::vector<std::vector<std::string>>& boneNames);

// A proxy block for every bone whose voxels' bounds, shrunk by `inset` voxels all round, leave a
// core of at least one voxel a side that lies a whole voxel deep inside the model's voxels.
void AuthorProxyBlocks(PreparedVoxelModel& model, float inset);

}  // namespace tools
