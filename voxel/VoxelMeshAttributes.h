#pragma once

#include <concepts>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <span>
#include <stdexcept>
#include <vector>

#include "engine/physics3d/BoxCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "voxel/VoxelAttributes.h"

namespace MeshVoxelization {

// What the face generator reads of a voxel: it is a component on the voxel's object (whose box
// collider gives the edge length, whose mesh filter gives the texture coordinates of outer faces
// and whose transform places the faces), it knows its grid cell, and it keeps its open faces.
template <class V>
concept FaceGeneratorVoxel = std::derived_from<V, engine::Component> && requires(const V& voxel) {
  { voxel.GridIndices() } -> std::convertible_to<glm::ivec3>;
  voxel.ApertureFaceDirections;
};

// The geometry of one voxel's open faces, ready to be appended to a part's mesh: four vertices and
// two triangles per face. `Uvs` is the colour lookup (the voxel mesh's own coordinates on outer
// faces, (0, 0) on inner ones); `Uvs2` marks every face: x runs 0, 1, 0, 1 over its corners, y is
// 3, 3, 2, 2 on an outer face and 1, 1, 0, 0 on an inner one (a face that a break laid open).
struct VoxelMeshAttributes {
  std::vector<glm::vec3> Vertices;
  std::vector<glm::vec2> Uvs;
  std::vector<glm::vec2> Uvs2;
  std::vector<std::uint32_t> Triangles;
  std::vector<glm::vec3> Normals;

  int VertexCount() const { return static_cast<int>(Vertices.size()); }
  int TrianglesCont() const { return static_cast<int>(Triangles.size()) / 3; }

  // Builds the faces of `destructibleVoxel` towards `apertureDirections`, in that order; vertex
  // indices start at `offsetVertexIndex`, and `positionOffset` is added to the voxel's world
  // position. Throws std::invalid_argument "invalid direction" when a direction has no entry in
  // `neighborVoxels`, "invalid fill mode." for a mode outside the enumeration, and
  // std::out_of_range when the voxel's mesh has texture coordinates but fewer than an outer face
  // at that position needs; nothing is returned then. Authoring only: nothing at run time builds
  // faces.
  template <FaceGeneratorVoxel V>
  static VoxelMeshAttributes GenerateFromDirections(VoxelInnerFillMode voxelInnerFillMode, const V& destructibleVoxel,
                                                    const std::map<VoxelFaceDirection, NeighborVoxelsOf<V>>& neighborVoxels,
                                                    const VoxelGridMap<V>& allVoxelsDict,
                                                    std::span<const VoxelFaceDirection> apertureDirections,
                                                    int offsetVertexIndex, const glm::vec3& positionOffset);

  // The part of the generator that needs no scene: faces of a cube of half size `halfSize` around
  // `center`, each outer or inner as `isOuter` says (one flag per direction), outer faces taking
  // `meshUvs` at 4k..4k+3 for the face at position k (four (0, 0) when `meshUvs` is empty).
  static VoxelMeshAttributes BuildFaces(const glm::vec3& center, float halfSize,
                                        std::span<const VoxelFaceDirection> apertureDirections,
                                        const std::vector<bool>& isOuter, std::span<const glm::vec2> meshUvs,
                                        int offsetVertexIndex);
};

template <FaceGeneratorVoxel V>
VoxelMeshAttributes VoxelMeshAttributes::GenerateFromDirections(
    VoxelInnerFillMode voxelInnerFillMode, const V& destructibleVoxel,
    const std::map<VoxelFaceDirection, NeighborVoxelsOf<V>>& neighborVoxels, const VoxelGridMap<V>& allVoxelsDict,
    std::span<const VoxelFaceDirection> apertureDirections, int offsetVertexIndex, const glm::vec3& positionOffset) {
  // Which faces are outer is settled first; a failure there discards the faces as a failure of
  // the texture pass would.
  std::vector<bool> isOuter;
  isOuter.reserve(apertureDirections.size());
  for (const VoxelFaceDirection direction : apertureDirections) {
    const auto entry = neighborVoxels.find(direction);
    if (entry == neighborVoxels.end()) throw std::invalid_argument("invalid direction");
    const NeighborVoxelsOf<V>& neighbors = entry->second;
    switch (voxelInnerFillMode) {
      case VoxelInnerFillMode::OnlyGlobal:
        isOuter.push_back(neighbors.GlobalNeighbor == nullptr);
        break;
      case VoxelInnerFillMode::GlobalAndLocal: {
        if (neighbors.GlobalNeighbor == nullptr) {
          isOuter.push_back(true);
          break;
        }
        // A global neighbour that is a voxel of the model (it always keeps an open-face list) and
        // lies outside the local set: the face looks onto another part, which covers it.
        const auto found = allVoxelsDict.find(glm::ivec3(neighbors.GlobalNeighbor->GridIndices()));
        const bool known = found != allVoxelsDict.end() && found->second != nullptr;
        isOuter.push_back(known && neighbors.LocalNeighbor == nullptr);
        break;
      }
      default:
        throw std::invalid_argument("invalid fill mode.");
    }
  }

  const engine::SceneObject& object = destructibleVoxel.Object();
  const engine::BoxCollider* collider = object.template GetComponent<engine::BoxCollider>();
  const glm::mat4 world = destructibleVoxel.GetTransform().LocalToWorldMatrix();
  const float worldScaleX = glm::length(glm::vec3(world[0]));
  const float size = collider != nullptr ? collider->Size().x : 1.0f;
  const float halfSize = size * 0.5f * worldScaleX;
  const glm::vec3 center = glm::vec3(world[3]) + positionOffset;

  std::span<const glm::vec2> meshUvs;
  if (const engine::MeshFilter* filter = object.template GetComponent<engine::MeshFilter>()) {
    if (const engine::Mesh* mesh = filter->SharedMesh()) meshUvs = mesh->UVs();
  }
  return BuildFaces(center, halfSize, apertureDirections, isOuter, meshUvs, offsetVertexIndex);
}

}  // namespace MeshVoxelization
