#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace tools {

// A triangle mesh to voxelize: positions in model space, one texture coordinate a vertex (what a
// voxel's colour is looked up with), optionally one bone a vertex (a skinned source reduced to one
// bone a vertex), and triangles.
struct VoxelSourceMesh {
  std::vector<glm::vec3> Positions;
  std::vector<glm::vec2> UVs;
  std::vector<int> Bones;  // empty, or one per vertex
  std::vector<std::uint32_t> Indices;
};

// One voxel of the result. `UVs` holds the texture coordinate of every source triangle the cell
// overlaps, at the point nearest the cell's centre, nearest triangle first and each coordinate
// once; a cell inside a closed mesh touches no triangle and takes the list of the nearest surface
// cell. `Bone` is the bone of the source vertex nearest the centre (the nearest surface cell's
// for an inside cell), -1 without bones.
struct VoxelCell {
  glm::ivec3 Grid{0};
  glm::vec3 Center{0.0f};
  std::vector<glm::vec2> UVs;
  int Bone = -1;
  bool IsSurface = false;
};

// The voxels of a mesh on a grid of cubes of edge `VoxelSize` whose cell (i, j, k) spans
// [i, i + 1) × VoxelSize on each axis, in grid order (x, then y, then z).
struct VoxelizedMesh {
  float VoxelSize = 1.0f;
  std::vector<VoxelCell> Voxels;
};

// Whether a triangle touches the axis-aligned box of centre `center` and half size `halfSize`:
// the separating axis test over the box's three axes, the triangle's normal and the nine cross
// products of box axes with triangle edges. Touching counts as overlapping.
bool TriangleOverlapsBox(const glm::vec3& center, const glm::vec3& halfSize, const glm::vec3& a, const glm::vec3& b,
                         const glm::vec3& c);

// Voxelizes the surface (every cell a triangle overlaps), then fills the inside: the empty cells
// that cannot be reached from outside the mesh's bounds through empty cells. A closed mesh thus
// comes out solid and a mesh with a hole in it hollow. Throws std::invalid_argument for a voxel
// size that is not positive, an index past the vertices, or lists of the wrong length.
VoxelizedMesh VoxelizeMesh(const VoxelSourceMesh& mesh, float voxelSize);

}  // namespace tools
