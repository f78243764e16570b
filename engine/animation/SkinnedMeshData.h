#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <string>
#include <vector>

namespace engine {

class Mesh;

// A triangle mesh bound to a skeleton: every vertex follows up to four bones, with weights that
// sum to one. Arrays other than Positions are empty or as long as Positions.
struct SkinnedMeshData {
  std::string Name;
  std::vector<glm::vec3> Positions;
  std::vector<glm::vec3> Normals;
  std::vector<glm::vec2> UVs;
  std::vector<glm::vec4> Colors;
  std::vector<glm::uvec4> BoneIndices;
  std::vector<glm::vec4> BoneWeights;
  std::vector<std::uint32_t> Indices;  // triangles

  int VertexCount() const { return static_cast<int>(Positions.size()); }
};

// Linear blend skinning on the CPU: the reference the GPU path is checked against, and what a
// baker or a ragdoll reads vertices from. `normals` may be null (or the mesh may have none).
void SkinVertices(const SkinnedMeshData& mesh, std::span<const glm::mat4> skinning,
                  std::vector<glm::vec3>& positions, std::vector<glm::vec3>* normals = nullptr);

// The mesh a SkinnedMeshRenderer draws it with (skinned on the GPU): the same vertices, bones and
// triangles, one sub-mesh. Throws std::out_of_range for a triangle index past the vertices.
Mesh MakeRenderMesh(const SkinnedMeshData& mesh);

}  // namespace engine
