/*
 * Turns a list of open cube directions into flat vertex, normal, index and texture arrays for one
 * voxel. A first pass lays down four corners and six indices per direction; a second pass, in the
 * same order, adds the two texture channels, so entry 4k + c of each vertex array belongs to
 * corner c of face k. Nothing is kept between calls, and an exception discards the partly built
 * result.
 */
#include "voxel/VoxelMeshAttributes.h"

#include <array>
#include <string>

namespace MeshVoxelization {

namespace {

// Four corners of one face and the normal they share. Faces do not share vertices, since
// neighbouring faces of a cube need different normals at the same point.
struct FaceCorners {
  std::array<glm::vec3, 4> Corners;
  glm::vec3 Normal;
};

// The corner order puts the two triangles v, v+1, v+2 and v+1, v+3, v+2 on the outside of the
// cube (counter-clockwise seen from outside).
FaceCorners CornersOf(VoxelFaceDirection direction, const glm::vec3& n, const glm::vec3& p) {
  // Here n is the minimum corner of the cube and p the maximum. Each face fixes one coordinate and
  // varies the other two, so swapping n and p would turn the cube inside out.
  switch (direction) {
    case VoxelFaceDirection::Front:
      return {{{{p.x, p.y, p.z}, {n.x, p.y, p.z}, {p.x, n.y, p.z}, {n.x, n.y, p.z}}}, {0, 0, 1}};
    case VoxelFaceDirection::Back:
      return {{{{n.x, p.y, n.z}, {p.x, p.y, n.z}, {n.x, n.y, n.z}, {p.x, n.y, n.z}}}, {0, 0, -1}};
    case VoxelFaceDirection::Left:
      return {{{{n.x, p.y, p.z}, {n.x, p.y, n.z}, {n.x, n.y, p.z}, {n.x, n.y, n.z}}}, {-1, 0, 0}};
    case VoxelFaceDirection::Right:
      return {{{{p.x, p.y, n.z}, {p.x, p.y, p.z}, {p.x, n.y, n.z}, {p.x, n.y, p.z}}}, {1, 0, 0}};
    case VoxelFaceDirection::Top:
      return {{{{n.x, p.y, p.z}, {p.x, p.y, p.z}, {n.x, p.y, n.z}, {p.x, p.y, n.z}}}, {0, 1, 0}};
    case VoxelFaceDirection::Bottom:
      return {{{{n.x, n.y, n.z}, {p.x, n.y, n.z}, {n.x, n.y, p.z}, {p.x, n.y, p.z}}}, {0, -1, 0}};
  }
  // Reached by a direction value that matches no case, which stops the build before a face without
  // corners gets in.
  throw std::invalid_argument("invalid direction");
}

}  // namespace

VoxelMeshAttributes VoxelMeshAttributes::BuildFaces(const glm::vec3& center, float halfSize,
                                                    std::span<const VoxelFaceDirection> apertureDirections,
                                                    const std::vector<bool>& isOuter,
                                                    std::span<const glm::vec2> meshUvs, int offsetVertexIndex) {
  VoxelMeshAttributes faces;
  const glm::vec3 negative = center - glm::vec3(halfSize);
  const glm::vec3 positive = center + glm::vec3(halfSize);
  const size_t count = apertureDirections.size();
  faces.Vertices.reserve(count * 4);
  faces.Normals.reserve(count * 4);
  faces.Triangles.reserve(count * 6);
  faces.Uvs.reserve(count * 4);
  faces.Uvs2.reserve(count * 4);

  // Indices count from the vertices already in the target mesh. With an offset of 8, the first
  // face gets 8, 9, 10, 9, 11, 10 and the next starts at 12.
  auto v = static_cast<std::uint32_t>(offsetVertexIndex);
  for (const VoxelFaceDirection direction : apertureDirections) {
    const FaceCorners face = CornersOf(direction, negative, positive);
    for (const glm::vec3& corner : face.Corners) {
      faces.Vertices.push_back(corner);
      faces.Normals.push_back(face.Normal);
    }
    for (const std::uint32_t i : {v, v + 1, v + 2, v + 1, v + 3, v + 2}) faces.Triangles.push_back(i);
    v += 4;
  }

  for (size_t k = 0; k < count; ++k) {
    // A face beyond the end of the flag list counts as inner.
    if (k < isOuter.size() && isOuter[k]) {
      for (size_t corner = 0; corner < 4; ++corner) {
        if (meshUvs.empty()) {
          faces.Uvs.emplace_back(0.0f, 0.0f);
          continue;
        }
        // The position in the list picks the coordinates, not the direction, and inner faces use
        // up positions too. An outer face at k = 2 reads entries 8 to 11, so the mesh needs at
        // least 12.
        const size_t index = 4 * k + corner;
        if (index >= meshUvs.size()) {
          throw std::out_of_range("voxel mesh has " + std::to_string(meshUvs.size()) +
                                  " texture coordinates; the outer face at position " + std::to_string(k) +
                                  " needs " + std::to_string(4 * (k + 1)));
        }
        faces.Uvs.push_back(meshUvs[index]);
      }
      for (const glm::vec2 uv : {glm::vec2(0, 3), glm::vec2(1, 3), glm::vec2(0, 2), glm::vec2(1, 2)}) faces.Uvs2.push_back(uv);
    } else {
      for (int corner = 0; corner < 4; ++corner) faces.Uvs.emplace_back(0.0f, 0.0f);
      for (const glm::vec2 uv : {glm::vec2(0, 1), glm::vec2(1, 1), glm::vec2(0, 0), glm::vec2(1, 0)}) faces.Uvs2.push_back(uv);
    }
  }
  return faces;
}

}  // namespace MeshVoxelization
