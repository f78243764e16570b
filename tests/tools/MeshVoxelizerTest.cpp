#include <gtest/gtest.h>

#include <algorithm>

#include "tools/MeshVoxelizer.h"
#include "tools/PreparedVoxelModel.h"
#include "tools/VoxelPartBuilder.h"
#include "tools/VoxelPropMeshes.h"

namespace {

using tools::VoxelizeMesh;
using tools::VoxelSourceMesh;

TEST(MeshVoxelizerTest, TriangleBoxOverlapSeparatesOnEveryKindOfAxis) {
  const glm::vec3 c(0.0f), h(0.5f);
  struct Case {
    const char* Name;
    glm::vec3 A, B, C;
    bool Overlaps;
  };
  const Case cases[] = {
      {"inside", {-0.1f, -0.1f, 0}, {0.1f, -0.1f, 0}, {0, 0.1f, 0}, true},
      {"beside, on a box axis", {0.6f, 0, 0}, {0.9f, 0, 0}, {0.7f, 0.2f, 0}, false},
      {"spanning the box, no corner inside", {-5, -5, 0.2f}, {5, -5, 0.2f}, {0, 5, 0.2f}, true},
      {"plane misses the box", {-5, -5, 0.8f}, {5, -5, 0.8f}, {0, 5, 0.8f}, false},
      // Off the box's corner: only an edge-cross-axis separates it.
      {"past a corner, edge axis", {0.6f, 1.4f, 0}, {1.4f, 0.6f, 0}, {1.4f, 1.4f, 0.1f}, false},
      {"touching a face", {0.5f, -0.2f, -0.2f}, {0.5f, 0.2f, -0.2f}, {0.5f, 0, 0.2f}, true},
  };
  for (const Case& k : cases) EXPECT_EQ(tools::TriangleOverlapsBox(c, h, k.A, k.B, k.C), k.Overlaps) << k.Name;
}

// A box of 0.95 m on a 0.1 m grid: ten cells a side on its surface (the faces fall inside
// cells, not on their boundaries).
VoxelSourceMesh Box(bool open) {
  VoxelSourceMesh mesh;
  tools::AddSourceBox(mesh, glm::vec3(0.02f), glm::vec3(0.97f), {0.25f, 0.75f});
  // The top (+y) face is the last two triangles: without it the box has a hole.
  if (open) mesh.Indices.resize(mesh.Indices.size() - 6);
  return mesh;
}

TEST(MeshVoxelizerTest, AClosedMeshComesOutFilledAndAnOpenOneHollow) {
  const tools::VoxelizedMesh closed = VoxelizeMesh(Box(false), 0.1f);
  ASSERT_EQ(closed.Voxels.size(), 1000u) << "10 x 10 x 10 cells";
  const auto inside = std::count_if(closed.Voxels.begin(), closed.Voxels.end(), [](const tools::VoxelCell& v) { return !v.IsSurface; });
  EXPECT_EQ(inside, 8 * 8 * 8);
  for (const tools::VoxelCell& v : closed.Voxels) {
    ASSERT_FALSE(v.UVs.empty());
    EXPECT_EQ(v.UVs.front(), glm::vec2(0.25f, 0.75f)) << "inside cells take the surface's coordinates";
    EXPECT_EQ(v.Center, (glm::vec3(v.Grid) + 0.5f) * 0.1f);
  }

  const tools::VoxelizedMesh open = VoxelizeMesh(Box(true), 0.1f);
  // Five faces' cells: the bottom 100, the four walls 9 rows of 36 cells.
  EXPECT_EQ(open.Voxels.size(), 100u + 9u * 36u);
  EXPECT_TRUE(std::all_of(open.Voxels.begin(), open.Voxels.end(), [](const tools::VoxelCell& v) { return v.IsSurface; }));

  EXPECT_THROW(VoxelizeMesh(Box(false), 0.0f), std::invalid_argument);
  VoxelSourceMesh bad = Box(false);
  bad.Indices.push_back(99);
  bad.Indices.push_back(0);
  bad.Indices.push_back(1);
  EXPECT_THROW(VoxelizeMesh(bad, 0.1f), std::invalid_argument);
}

// A 4 x 4 x 2 slab cut into parts of 2: four cubes of eight voxels, two side by side on two.
TEST(VoxelPartBuilderTest, PartsKnowTheirNeighboursSupportsAndOpenFaces) {
  tools::VoxelizedMesh slab;
  slab.VoxelSize = 1.0f;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y)
      for (int z = 0; z < 2; ++z) slab.Voxels.push_back({{x, y, z}, glm::vec3(x, y, z) + 0.5f, {{0.5f, 0.5f}}, -1, true});
  tools::PreparedVoxelModel model;
  model.Name = "Slab";
  tools::GroupVoxelsIntoParts(slab, {2, false, 1}, model);
  tools::GeneratePartMeshes(model);
  ASSERT_EQ(model.Parts.size(), 4u);  // blocks (x, y): (0,0), (0,1), (1,0), (1,1)

  size_t voxels = 0;
  for (size_t p = 0; p < model.Parts.size(); ++p) {
    const tools::PreparedPart& part = model.Parts[p];
    voxels += part.Voxels.size();
    EXPECT_EQ(part.Voxels.size(), 8u);
    EXPECT_EQ(part.Neighbors.size(), 2u) << part.Name;
    for (const int n : part.Neighbors) {
      const auto& back = model.Parts[static_cast<size_t>(n)].Neighbors;
      EXPECT_NE(std::find(back.begin(), back.end(), static_cast<int>(p)), back.end()) << "neighbours are mutual";
    }
    const bool upper = part.Center.y > 2.0f;
    EXPECT_EQ(part.BottomNeighbors.size(), upper ? 1u : 0u) << part.Name;
    // A 2x2x2 cube opens 24 voxel faces, 4 of them onto each neighbour: those are inner.
    EXPECT_EQ(part.Vertices.size(), 24u * 4u);
    const auto inner = std::count_if(part.Uvs2.begin(), part.Uvs2.end(), [](const glm::vec2& m) { return m.y < 2.0f; });
    EXPECT_EQ(inner, 8 * 4) << part.Name;
    for (const glm::vec3& v : part.Vertices) EXPECT_LE(glm::length(v), std::sqrt(3.0f) + 1e-4f) << "relative to the centre";
  }
  EXPECT_EQ(voxels, slab.Voxels.size());
  for (const tools::PreparedVoxel& v : model.Voxels) EXPECT_GE(v.Part, 0);
}

TEST(VoxelPartBuilderTest, SliversJoinTheLargestPartOfTheirBoneTheyTouch) {
  tools::VoxelizedMesh row;
  row.VoxelSize = 1.0f;
  // Five voxels in a row with parts of 2: pieces of 2, 2 and 1; the single one joins its neighbour.
  for (int x = 0; x < 5; ++x) row.Voxels.push_back({{x, 0, 0}, glm::vec3(x, 0, 0) + 0.5f, {}, -1, true});
  tools::PreparedVoxelModel model;
  tools::GroupVoxelsIntoParts(row, {2, false, 2}, model);
  ASSERT_EQ(model.Parts.size(), 2u);
  EXPECT_EQ(model.Parts[0].Voxels.size(), 2u);
  EXPECT_EQ(model.Parts[1].Voxels.size(), 3u);
  EXPECT_EQ(model.Parts[1].Name, "Part001");
}

}  // namespace
