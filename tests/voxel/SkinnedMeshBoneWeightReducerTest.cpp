/*
 * Checks that the reducer binds each vertex to its strongest bone with full weight, keeps the
 * geometry, and refuses a mesh with more weights than vertices. Both tests start from the same
 * three-vertex mesh; the first goes through the component in a scene, the second calls the static
 * ReduceToSingleBone directly.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/support/TestWorld.h"
#include "voxel/SkinnedMeshBoneWeightReducer.h"

namespace {

using MeshVoxelization::SkinnedMeshBoneWeightReducer;

engine::SkinnedMeshData ThreeVertexMesh() {
  engine::SkinnedMeshData mesh;
  mesh.Name = "Arm";
  mesh.Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.Normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  mesh.UVs = {{0, 0}, {1, 0}, {0, 1}};
  mesh.Indices = {0, 1, 2};
  // Slots pair up with the weights below: the second vertex has its largest weight, 0.4, in the
  // last slot (bone 8), the third its 0.5 in slot 2 (bone 3).
  mesh.BoneIndices = {{7, 3, 5, 1}, {2, 4, 6, 8}, {1, 2, 3, 4}};
  mesh.BoneWeights = {{0.4f, 0.4f, 0.2f, 0.0f}, {0.1f, 0.2f, 0.3f, 0.4f}, {0.25f, 0.25f, 0.5f, 0.0f}};
  return mesh;
}

TEST(SkinnedMeshBoneWeightReducerTest, EveryVertexFollowsItsStrongestBoneAlone) {
  testing_support::TestWorld world;
  // The capture has to exist before the mesh is generated, or the line checked at the end would be
  // missed.
  engine::LogCapture log;
  const engine::SkinnedMeshData source = ThreeVertexMesh();
  engine::SkinnedMeshData target;
  auto& reducer = world.GetScene().CreateObject("Tool").AddComponent<SkinnedMeshBoneWeightReducer>();
  reducer.SetSkinnedMeshRenderer(&source);
  reducer.SetReplaceSkinnedMeshRendererTarget(&target);
  reducer.GenerateSkinnedMesh();

  // A tie goes to the earliest slot: 0.4 on bone 7 beats the equal 0.4 on bone 3.
  EXPECT_EQ(target.BoneIndices, (std::vector<glm::uvec4>{glm::uvec4(7), glm::uvec4(8), glm::uvec4(3)}));
  EXPECT_EQ(target.BoneWeights, std::vector<glm::vec4>(3, glm::vec4(1, 0, 0, 0)));
  EXPECT_EQ(target.Positions, source.Positions);
  EXPECT_EQ(target.Indices, source.Indices);
  EXPECT_EQ(target.UVs, source.UVs);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[SkinnedMeshBoneWeightReducer.GenerateSkinnedMesh] bone weight length: 3"));
}

TEST(SkinnedMeshBoneWeightReducerTest, MoreWeightsThanVerticesAreRefused) {
  engine::SkinnedMeshData source = ThreeVertexMesh();
  // Indices and weights both grow to four, so they still match each other and only the three
  // positions disagree.
  source.BoneWeights.push_back({1, 0, 0, 0});
  source.BoneIndices.push_back({0, 0, 0, 0});
  EXPECT_THROW(SkinnedMeshBoneWeightReducer::ReduceToSingleBone(source), std::invalid_argument);
}

}  // namespace
