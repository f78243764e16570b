#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::Mesh;

std::vector<std::uint32_t> ToVector(std::span<const std::uint32_t> s) {
  return {s.begin(), s.end()};
}

Mesh FourVertices() {
  Mesh m;
  const glm::vec3 v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 2}};
  m.SetVertices(v);
  return m;
}

TEST(MeshTest, ReplacingOneSubMeshShiftsTheOnesAfterIt) {
  Mesh m = FourVertices();
  const std::uint32_t face[] = {0, 1, 2};
  const std::uint32_t wall[] = {0, 2, 3};
  m.SetTriangles(face, 0);
  m.SetTriangles(wall, 1);
  const std::uint32_t bigger[] = {0, 1, 2, 0, 2, 3};
  const auto before = m.Version();
  m.SetTriangles(bigger, 0);
  EXPECT_GT(m.Version(), before);

  ASSERT_EQ(m.SubMeshCount(), 2);
  EXPECT_EQ(ToVector(m.Triangles(0)), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(ToVector(m.Triangles(1)), (std::vector<std::uint32_t>{0, 2, 3}));
  EXPECT_EQ(m.SubMeshes()[1].IndexStart, 6u);
  EXPECT_EQ(m.Triangles().size(), 9u);

  m.SetSubMeshCount(1);
  EXPECT_EQ(m.Triangles().size(), 6u);
  EXPECT_TRUE(m.Triangles(1).empty());

  // A sub-mesh past the end grows the list with empty ones between.
  m.SetTriangles(wall, 3);
  EXPECT_EQ(m.SubMeshCount(), 4);
  EXPECT_TRUE(m.Triangles(2).empty());
  EXPECT_EQ(ToVector(m.Triangles(3)), (std::vector<std::uint32_t>{0, 2, 3}));
  EXPECT_TRUE(m.IsConsistent());
}

TEST(MeshTest, RejectsIndicesWithoutVerticesAndPartialTriangles) {
  Mesh m = FourVertices();
  const std::uint32_t outOfRange[] = {0, 1, 4};
  const std::uint32_t partial[] = {0, 1};
  EXPECT_THROW(m.SetTriangles(outOfRange), std::out_of_range);
  EXPECT_THROW(m.SetTriangles(partial), std::invalid_argument);
  EXPECT_EQ(m.SubMeshCount(), 0) << "a refused call changes nothing";
}

// The bones a skinned mesh needs drawn come from the weighted slots only: an unused slot may
// name any bone.
TEST(MeshTest, BoneWeightsCountTheBonesTheMeshNamesWithWeight) {
  Mesh m = FourVertices();
  const glm::uvec4 indices[] = {{0, 9, 0, 0}, {1, 0, 0, 0}, {4, 2, 0, 0}, {3, 3, 3, 3}};
  const glm::vec4 weights[] = {{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.25f, 0.75f, 0, 0}, {0.25f, 0.25f, 0.25f, 0.25f}};
  const auto before = m.Version();
  m.SetBoneWeights(indices, weights);
  EXPECT_GT(m.Version(), before);
  EXPECT_TRUE(m.HasBoneWeights());
  EXPECT_EQ(m.BoneCount(), 5);
  EXPECT_TRUE(m.IsConsistent());

  EXPECT_THROW(m.SetBoneWeights(std::span(indices).first(2), weights), std::invalid_argument);
  EXPECT_EQ(m.BoneCount(), 5) << "a refused call changes nothing";
  // Fewer bone entries than vertices is a mesh that cannot be drawn.
  m.SetBoneWeights(std::span(indices).first(3), std::span(weights).first(3));
  EXPECT_FALSE(m.IsConsistent());
  m.Clear();
  EXPECT_FALSE(m.HasBoneWeights());
  EXPECT_EQ(m.BoneCount(), 0);
}

// A renderer keys its GPU copies by a mesh's address and version, so a version must never come
// back: not for a mesh built in the storage of a freed one by the same calls, nor for a copy or a
// move (either side), nor after any edit.
TEST(MeshTest, NoTwoMeshesOrContentsEverShareAVersion) {
  std::set<std::uint64_t> seen;
  const auto fresh = [&](const Mesh& m) { return m.Version() != 0 && seen.insert(m.Version()).second; };
  std::optional<Mesh> slot;
  for (int i = 0; i < 3; ++i) {
    slot.emplace(FourVertices());
    EXPECT_TRUE(fresh(*slot)) << "mesh " << i << " built where the last one stood";
    slot.reset();
  }
  Mesh original = FourVertices();
  ASSERT_TRUE(fresh(original));
  Mesh copy = original;
  EXPECT_TRUE(fresh(copy));
  EXPECT_EQ(copy.Vertices(), original.Vertices());
  Mesh assigned;
  ASSERT_TRUE(fresh(assigned));
  assigned = original;
  EXPECT_TRUE(fresh(assigned));
  const std::uint64_t before = original.Version();
  Mesh moved = std::move(original);
  EXPECT_TRUE(fresh(moved));
  EXPECT_NE(original.Version(), before) << "the moved-from mesh lost its lists";  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(fresh(original));
  moved = std::move(copy);
  EXPECT_TRUE(fresh(moved));
  EXPECT_TRUE(fresh(copy));  // NOLINT(bugprone-use-after-move)
  moved.RecalculateNormals();
  EXPECT_TRUE(fresh(moved));
}

TEST(MeshTest, BoundsFollowTheVerticesAndNormalsTheWinding) {
  Mesh m = FourVertices();
  EXPECT_EQ(m.GetBounds().Min(), glm::vec3(0, 0, 0));
  EXPECT_EQ(m.GetBounds().Max(), glm::vec3(1, 1, 2));

  // Every face of the cube winds counter-clockwise seen from outside: its geometric normal, the
  // stored normal and the direction from the centre agree.
  Mesh cube = Mesh::Cube(2.0f);
  ASSERT_EQ(cube.VertexCount(), 24);
  auto tris = cube.Triangles();
  for (size_t t = 0; t < tris.size(); t += 3) {
    const glm::vec3 a = cube.Vertices()[tris[t]], b = cube.Vertices()[tris[t + 1]],
                    c = cube.Vertices()[tris[t + 2]];
    const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    EXPECT_GT(glm::dot(n, cube.Normals()[tris[t]]), 0.99f) << "triangle " << t / 3;
    EXPECT_GT(glm::dot(n, (a + b + c) / 3.0f), 0.0f) << "triangle " << t / 3;
  }
  const std::vector<glm::vec3> stored = cube.Normals();
  cube.RecalculateNormals();
  // Smooth normals of a cube with split faces are the face normals again.
  for (size_t i = 0; i < stored.size(); ++i) EXPECT_NEAR(glm::dot(stored[i], cube.Normals()[i]), 1.0f, 1e-5f);
}

TEST(MeshFilterTest, GetMeshCopiesASharedMeshAndLeavesItAlone) {
  testing_support::TestWorld world;
  Mesh shared = FourVertices();
  auto& a = world.GetScene().CreateObject("a").AddComponent<engine::MeshFilter>();
  auto& b = world.GetScene().CreateObject("b").AddComponent<engine::MeshFilter>();
  a.SetSharedMesh(&shared);
  b.SetSharedMesh(&shared);
  EXPECT_FALSE(a.OwnsMesh());

  Mesh& own = a.GetMesh();
  EXPECT_TRUE(a.OwnsMesh());
  EXPECT_NE(&own, &shared);
  EXPECT_EQ(a.SharedMesh(), &own);
  EXPECT_EQ(&a.GetMesh(), &own);
  const glm::vec3 moved[] = {{5, 5, 5}};
  own.SetVertices(moved);
  EXPECT_EQ(shared.VertexCount(), 4);
  EXPECT_EQ(b.SharedMesh(), &shared);

  // A filter with no mesh gets an empty one of its own.
  auto& c = world.GetScene().CreateObject("c").AddComponent<engine::MeshFilter>();
  EXPECT_EQ(c.SharedMesh(), nullptr);
  EXPECT_EQ(c.GetMesh().VertexCount(), 0);
}

}  // namespace
