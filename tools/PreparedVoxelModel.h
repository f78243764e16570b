#pragma once

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "voxel/VoxelAttributes.h"

namespace tools {

// A destructible voxel model as the authoring step leaves it, before it is written out: voxels,
// the parts they are grouped into with their neighbours and meshes, and for a character the
// bones the parts hang under. Indices refer into the model's own lists; -1 is none. Positions are
// in the model's space (its root at the origin, y up, bones in their bind pose).
struct PreparedVoxel {
  glm::ivec3 Grid{0};
  glm::vec3 Center{0.0f};
  std::vector<glm::vec2> UVs;
  std::vector<MeshVoxelization::VoxelFaceDirection> ApertureFaceDirections;
  int Part = -1;
};

struct PreparedPart {
  std::string Name;
  int Bone = -1;
  glm::vec3 Center{0.0f};
  glm::vec3 Size{0.0f};  // of the voxels' bounds
  std::vector<int> Voxels;
  std::vector<int> Neighbors;
  std::vector<int> BottomNeighbors;  // a subset of Neighbors
  std::vector<int> SameLine;         // the cut line of its bone, when it has one
  // The faces of its voxels, relative to Center.
  std::vector<glm::vec3> Vertices;
  std::vector<glm::vec3> Normals;
  std::vector<glm::vec2> Uvs;
  std::vector<glm::vec2> Uvs2;
  std::vector<std::uint32_t> Triangles;
};

// A solid block standing in for a bone inside its voxels: seen through holes, knocked loose when
// the bone breaks off.
struct PreparedProxyBlock {
  glm::vec3 Center{0.0f};
  glm::vec3 Size{0.0f};
};

struct PreparedBone {
  std::string Name;
  int Parent = -1;
  glm::vec3 Position{0.0f};  // bind position in model space
  std::vector<int> Children;
  std::vector<int> Parts;
  bool EnabledChainDestructibleChildren = true;
  bool HasProxyBlock = false;
  PreparedProxyBlock ProxyBlock;
};

struct PreparedVoxelModel {
  std::string Name;
  float VoxelSize = 0.1f;
  std::vector<PreparedVoxel> Voxels;
  std::vector<PreparedPart> Parts;
  // A character's: the bone tree (root first), its cut lines (bones whose severed ring breaks
  // them off), critical bones, the bone of each weapon anchor (by anchor number) and the head.
  std::vector<PreparedBone> Bones;
  std::vector<std::vector<int>> CutLines;
  std::vector<int> CriticalBones;
  std::array<int, 5> WeaponAnchorBones{-1, -1, -1, -1, -1};
  int HeadBone = -1;

  bool IsCharacter() const { return !Bones.empty(); }
  int FindBone(const std::string& name) const {
    for (size_t i = 0; i < Bones.size(); ++i) {
      if (Bones[i].Name == name) return static_cast<int>(i);
    }
    return -1;
  }
};

}  // namespace tools
